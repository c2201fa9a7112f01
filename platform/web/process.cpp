// The process on the page: its command line from the page's address, and
// its end, which the page is told of.
//
// The address's query names the program's own options: h (help), nos (no
// sound), nok (no keys or mouse), each becoming "-h", "-nos", "-nok" on the
// command line in the order given, so the program takes the first as it
// does on Windows. refuse=WxHxB[,WxHxB] has the display turn
// those modes down (for tests). Anything else is ignored.
#include <emscripten.h>

#include <cstdio>
#include <cstring>

#include "platform/emulation/window_manager.h"
#include "platform/web/backend.h"

namespace webhost {

PageOptions Options;

namespace {

constexpr size_t QueryBytes = 512;

struct ProgramOption {
    const char* key;
    const char* argument;
};
constexpr ProgramOption ProgramOptions[] = {
    {"h", " -h"},
    {"nos", " -nos"},
    {"nok", " -nok"},
};

bool Is(const char* begin, const char* end, const char* word) {
    size_t length = std::strlen(word);
    return static_cast<size_t>(end - begin) == length && std::memcmp(begin, word, length) == 0;
}

void TakeRefusedModes(const char* begin, const char* end) {
    while (begin < end) {
        const char* comma = begin;
        while (comma < end && *comma != ',') ++comma;
        emulation::DisplayMode mode;
        if (emulation::ParseMode(begin, comma, mode)) emulation::RefuseMode(mode);
        begin = comma + 1;
    }
}

void AppendArgument(const char* argument) {
    size_t used = std::strlen(Options.commandLine);
    size_t length = std::strlen(argument);
    if (used + length + 1 > sizeof(Options.commandLine)) return;
    std::memcpy(Options.commandLine + used, argument, length + 1);
}

}  // namespace

}  // namespace webhost

// The page may give the options itself (a visitor's "Start without sound"
// puts nos first); otherwise they are the address's.
EM_JS(void, WebReadQuery, (char* out, int size), {
    var query = typeof Module["query"] === "string" ? Module["query"] : String(location.search || "").slice(1);
    stringToUTF8(query, out, size);
});

EM_JS(void, WebReportEnd, (unsigned code, double latencyMs), {
    if (Module["onProgramEnd"]) Module["onProgramEnd"](code, latencyMs);
});

namespace webhost {

void ReadPageOptions() {
    char query[QueryBytes];
    WebReadQuery(query, sizeof(query));
    const char* at = query;
    const char* end = query + std::strlen(query);
    while (at < end) {
        const char* amp = at;
        while (amp < end && *amp != '&') ++amp;
        const char* equals = at;
        while (equals < amp && *equals != '=') ++equals;
        for (const ProgramOption& option : ProgramOptions) {
            if (Is(at, equals, option.key)) AppendArgument(option.argument);
        }
        if (Is(at, equals, "refuse") && equals < amp) TakeRefusedModes(equals + 1, amp);
        at = amp + 1;
    }
}

}  // namespace webhost

namespace plat {

const char* GetCommandLineA() { return webhost::Options.commandLine; }

void ExitProcess(UINT exitCode) {
    std::fflush(stdout);
    double latency = webhost::SoundLatencyMs();
    webhost::SoundShutDown();
    webhost::StopInput();
    WebReportEnd(exitCode, latency);
    webhost::Park();
}

}  // namespace plat

// The page's own ways in: a tap, a two-finger tap and the page's Close button
// (with -nok, where Alt-F4 would close the browser instead) arrive as the
// messages the keyboard and mouse would have posted.
extern "C" EMSCRIPTEN_KEEPALIVE void WebPageInput(unsigned message, unsigned wParam, unsigned lParam) {
    emulation::PostToInputWindow(message, wParam, static_cast<plat::LPARAM>(lParam));
}
