// --trace: one line per notable platform call, with the virtual time, so a
// test can check the order of the program's calls.
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/emulation/trace.h"
#include "platform/headless/backend.h"

namespace headless {
namespace {

std::FILE* gTrace = nullptr;
std::mutex& gTraceLock = *new std::mutex;  // used by threads until the process ends
std::string gTraceFailure;                  // the first write error, under the lock
std::atomic<bool> gTraceFailed{false};      // gTraceFailure is set

// With the lock held: the first failure of the stream is kept.
void CheckStream() {
    if (gTraceFailure.empty() && std::ferror(gTrace))
        gTraceFailure = "--trace: cannot write " + (gConfig.tracePath == "-" ? std::string("standard error")
                                                                             : gConfig.tracePath) +
                        ": " + std::strerror(errno ? errno : EIO);
    if (!gTraceFailure.empty()) gTraceFailed.store(true, std::memory_order_release);
}

}  // namespace

bool TraceFailed() { return gTraceFailed.load(std::memory_order_acquire); }

bool OpenTrace(std::string& error) {
    if (gConfig.tracePath.empty()) return true;
    errno = 0;
    gTrace = gConfig.tracePath == "-" ? stderr : std::fopen(gConfig.tracePath.c_str(), "w");
    if (!gTrace) error = "--trace: cannot write " + gConfig.tracePath + ": " + std::strerror(errno ? errno : EIO);
    return gTrace != nullptr;
}

std::string FlushTrace() {
    std::lock_guard<std::mutex> hold(gTraceLock);
    if (gTrace) {
        errno = 0;
        std::fflush(gTrace);
        CheckStream();
    }
    return gTraceFailure;
}

void ResetTrace() {
    std::lock_guard<std::mutex> hold(gTraceLock);
    if (gTrace && gTrace != stderr) std::fclose(gTrace);
    gTrace = nullptr;
    gTraceFailure.clear();
    gTraceFailed.store(false, std::memory_order_release);
}

}  // namespace headless

// The backend's own lines and the shared rules' calls: one trace.
void emulation::TraceCall(const char* format, ...) {
    using namespace headless;
    if (!gTrace) return;
    std::lock_guard<std::mutex> hold(gTraceLock);
    errno = 0;
    const uint64_t now = NowMicros();
    std::fprintf(gTrace, "%" PRIu64 ".%03u %s", now / 1000, unsigned(now % 1000), IsCreatedThread() ? "T " : "");
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(gTrace, format, arguments);
    va_end(arguments);
    std::fputc('\n', gTrace);
    CheckStream();
}
