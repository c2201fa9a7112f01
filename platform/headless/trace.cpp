// --trace: one line per notable platform call, with the virtual time, so a
// test can check the order of the program's calls.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/headless/backend.h"

namespace headless {
namespace {

std::FILE* gTrace = nullptr;
std::mutex& gTraceLock = *new std::mutex;  // used by threads until the process ends

}  // namespace

bool Tracing() { return gTrace != nullptr; }

bool OpenTrace(std::string& error) {
    if (gConfig.tracePath.empty()) return true;
    gTrace = gConfig.tracePath == "-" ? stderr : std::fopen(gConfig.tracePath.c_str(), "w");
    if (!gTrace) error = "--trace: cannot write " + gConfig.tracePath;
    return gTrace != nullptr;
}

void Trace(const char* format, ...) {
    if (!gTrace) return;
    std::lock_guard<std::mutex> hold(gTraceLock);
    const uint64_t now = NowMicros();
    std::fprintf(gTrace, "%" PRIu64 ".%03u %s", now / 1000, unsigned(now % 1000), IsCreatedThread() ? "T " : "");
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(gTrace, format, arguments);
    va_end(arguments);
    std::fputc('\n', gTrace);
}

void FlushTrace() {
    std::lock_guard<std::mutex> hold(gTraceLock);
    if (gTrace) std::fflush(gTrace);
}

void ResetTrace() {
    std::lock_guard<std::mutex> hold(gTraceLock);
    if (gTrace && gTrace != stderr) std::fclose(gTrace);
    gTrace = nullptr;
}

}  // namespace headless
