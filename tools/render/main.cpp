// vexmoor-render: an XM module to a WAV file with the intro's own player,
// exactly what the player streams: no dithering, no normalisation. The
// length is measured before the first sample is mixed, so the header is
// exact even on a pipe, and the output is written a block at a time.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tools/support/output_file.h"
#include "player/mix_levels.h"
#include "player/records.h"
#include "tools/render/input_file.h"
#include "tools/render/load_report.h"
#include "tools/render/mix_threads.h"
#include "tools/render/options.h"
#include "tools/render/session.h"
#include "tools/render/song_end.h"

namespace {

constexpr uint32_t BlockFrames = 16384;
// Trace lines are written a block at a time.
constexpr size_t TraceBlockBytes = 1 << 16;

// XM header fields the tool reports as they stand in the file.
constexpr size_t PatternsOffset = 70;

int Fail(const std::string& message) {
    std::fprintf(stderr, "vexmoor-render: %s\n", message.c_str());
    return 1;
}
int Usage(const std::string& message) {
    std::fprintf(stderr, "vexmoor-render: %s\n", message.c_str());
    return 2;
}

// Memory runs out only where a module or its stream is huge: one line, and
// the temporaries go as they do on a signal.
void MemoryRanOut() {
    tools::RemoveOpenTemporaries();
    static const char line[] = "vexmoor-render: out of memory\n";
    ssize_t ignored = write(STDERR_FILENO, line, sizeof line - 1);
    (void)ignored;
    _exit(1);
}
void Warn(const render::Request& request, const std::string& message) {
    if (!request.quiet) std::fprintf(stderr, "vexmoor-render: warning: %s\n", message.c_str());
}
void Note(const render::Request& request, const std::string& message) {
    if (!request.quiet) std::fprintf(stderr, "vexmoor-render: %s\n", message.c_str());
}

std::string Seconds(uint64_t frames, uint32_t rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", double(frames) / rate);
    return text;
}

struct Plan {
    uint64_t frames = 0;     // what will be written
    bool songEnded = false;  // the passes ended within the cap
    bool capIsLimit = false; // the cap is the tool's limit, not --seconds
    bool tooLong = false;    // the passes would not fit in one WAV file
    char name[21] = {};
    render::ModuleFacts facts{};  // as loaded, before any tick
    LoadReport report;            // what loading passed over
};

// Loads the module and measures what the request will write; the module
// stays loaded for the rendering.
bool MakePlan(const render::ModuleImage& image, const std::string& what, const render::Request& request,
              Plan& plan, std::string& error) {
    std::string reason;
    if (render::Load(image.data, image.size, request.settings, reason, plan.name) != 0) {
        error = "cannot load " + what + ": " + reason;
        return false;
    }
    plan.facts = render::Facts();
    plan.report = LastLoadReport;
    const uint64_t perFrame = render::BytesPerFrame();
    const uint64_t wavFrames = render::MaxWavDataBytes / perFrame;
    if (request.seconds >= 0) {
        // --seconds was checked against one WAV file with the command line.
        const uint64_t cap = std::min<uint64_t>(uint64_t(std::llround(request.seconds * request.settings.rate)),
                                                wavFrames);
        plan.frames = render::MeasureFrames(request.loops, cap, plan.songEnded);
    } else {
        // Each pass is cut at the hour; passes that end but add up to more
        // than one WAV file holds are refused (one frame past it shows that).
        plan.capIsLimit = true;
        const uint64_t passCap = uint64_t(render::SongLimitSeconds * request.settings.rate);
        plan.frames = render::MeasureFrames(request.loops, wavFrames + 1, plan.songEnded, passCap);
        plan.tooLong = plan.frames > wavFrames;
    }
    return true;
}

// plan is for one pass without a cut.
void PrintInfo(const render::ModuleImage& image, const render::Request& request, const Plan& plan) {
    const render::ModuleFacts& facts = plan.facts;
    // A module that loaded holds its whole header; the read stays bounded all the same.
    const uint32_t patterns = image.size > PatternsOffset + 1
                                  ? image.data[PatternsOffset] | uint32_t(image.data[PatternsOffset + 1]) << 8
                                  : 0;
    std::printf("name         %s\n", plan.name);
    std::printf("channels     %u\n", facts.channels);
    std::printf("patterns     %u\n", patterns);
    std::printf("instruments  %u\n", facts.instruments);
    std::printf("orders       %u (restart at %u)\n", facts.orders, facts.restart);
    std::printf("speed        %u\n", facts.speed);
    std::printf("tempo        %u\n", facts.tempo);
    std::printf("length       %s s%s\n", Seconds(plan.frames, request.settings.rate).c_str(),
                plan.songEnded ? " (one pass)" : " or more (the pass had not ended at the limit)");
    const std::string dropped = render::DroppedCommandsText(plan.report);
    std::printf("not played   %s\n", dropped.empty() ? "none" : dropped.c_str());
    const std::string cut = render::CutShortText(plan.report);
    if (!cut.empty()) std::printf("cut short    %s (past the end of the file)\n", cut.c_str());
}

// The largest --amp whose mix stays inside full scale, from the extreme
// 16-bit outputs at --amp 1 (the mix is linear in it): the sum at --amp A is
// A times the sum at 1, and 16-bit and 8-bit output clip at the same sum.
// Output q at --amp 1 means a sum below 1024 (q + 1) when q >= 0, and
// at least 1024 q when q < 0; full scale is a sum of 1024 x 32768.
uint32_t AmpFromOutputs(int32_t high, int32_t low) {
    uint64_t a = 32768 / (uint64_t(high) + 1);
    if (low < 0) a = std::min<uint64_t>(a, 32768 / uint64_t(-int64_t(low)));
    return uint32_t(a);
}

// The same from a pass at --amp 1.
uint32_t AmpWithoutClipping(const render::ModuleImage& image, const render::Request& request, uint64_t frames) {
    render::Settings unit = request.settings;
    unit.amplification = 1;
    unit.eightBit = false;
    std::string reason;
    if (render::Load(image.data, image.size, unit, reason) != 0) return 0;
    render::Begin();
    static uint8_t block[BlockFrames * 4];
    int32_t high = 0, low = 0;
    const uint32_t perFrame = render::BytesPerFrame();
    for (uint64_t done = 0; done < frames;) {
        uint32_t piece = uint32_t(std::min<uint64_t>(BlockFrames, frames - done));
        render::Mix(block, piece);
        for (uint32_t i = 0; i + 1 < piece * perFrame; i += 2) {
            int32_t v = int16_t(uint16_t(block[i] | block[i + 1] << 8));
            if (v > high) high = v;
            if (v < low) low = v;
        }
        done += piece;
    }
    render::End();
    return AmpFromOutputs(high, low);
}

// The same from the levels of the pass at the request's --amp, when that
// mix cannot have wrapped: each voice adds at most 32769 x 64 x --amp (an
// interpolated frame lies within one of its two frames), so below 2^31 in
// all the sum at --amp A is exactly A times the sum at 1. Returns false
// when a pass at --amp 1 is needed.
bool AmpFromLevels(const MixLevels& levels, uint32_t channels, uint32_t amp, uint32_t& result) {
    constexpr uint64_t VoiceReach = 32769ull * 64;
    if (amp == 0 || uint64_t(channels) * VoiceReach * amp > uint64_t(INT32_MAX)) return false;
    // The 16-bit output at --amp 1 of the extreme sums (the conversion
    // floors, then clips), widened by 0 as the pass's extremes start there.
    auto output = [](int32_t sum) {
        int32_t q = sum >> 10;
        return q < -32768 ? -32768 : q > 32767 ? 32767 : q;
    };
    result = AmpFromOutputs(std::max(0, output(levels.high / int32_t(amp))),
                            std::min(0, output(levels.low / int32_t(amp))));
    return true;
}

// The trace, a block at a time; the first write error stops it and is
// reported at the end.
struct TraceOut {
    tools::OutputFile file;
    std::string pending;
    std::string error;
    bool Flush() {
        if (error.empty() && !pending.empty()) file.Write(pending.data(), pending.size(), error);
        pending.clear();
        return error.empty();
    }
    void Add(const std::string& line) {
        if (!error.empty()) return;
        pending += line;
        pending += '\n';
        if (pending.size() >= TraceBlockBytes) Flush();
    }
};

// Whether two existing paths name one file (through links), before any is
// opened: the module must not be the output being written, nor the WAV the
// trace. Outputs that do not exist yet are compared once opened.
bool SameFile(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-") return false;
    if (a == b) return true;
    struct stat x {}, y {};
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The tick lasts SamplesPerTick whole frames: rate x 5 / (2 x BPM) cut
// down, at least 1. Where that is more than 1 % off the tick the tempo
// asks, the song plays that much too fast (or, below one frame, too slow).
constexpr uint64_t TempoTolerance = 100;  // 1 part in 100
bool TempoKept(uint64_t rate, uint64_t bpm) {
    const uint64_t wanted = rate * 5;  // in 1 / (2 x BPM) frames
    const uint64_t played = std::max<uint64_t>(1, wanted / (2 * bpm)) * 2 * bpm;
    const uint64_t off = played > wanted ? played - wanted : wanted - played;
    return off * TempoTolerance <= wanted;
}
// "" when the tempo holds at this rate; else the warning, with the lowest
// rate from which on every rate keeps it.
std::string TempoWarning(uint32_t rate, uint32_t bpm) {
    if (bpm == 0 || TempoKept(rate, bpm)) return "";
    // From TempoTolerance frames a tick on, the cut is always within the
    // tolerance; below, it holds down to the first rate it does not.
    uint64_t lowest = (TempoTolerance * 2 * bpm + 4) / 5;
    while (lowest > render::MinRate && TempoKept(lowest - 1, bpm)) --lowest;
    const double wanted = rate * 5.0 / (2.0 * bpm);
    const uint64_t played = std::max<uint64_t>(1, uint64_t(rate) * 5 / (2 * bpm));
    const double percent = std::fabs(wanted / double(played) - 1) * 100;
    char text[240];
    std::snprintf(text, sizeof text,
                  "at --rate %u a tick of the song's tempo (BPM %u) lasts %.2f frames, played as %llu: the song "
                  "plays %.0f%% too %s; --rate %llu or more keeps its tempo",
                  rate, bpm, wanted, (unsigned long long)played, percent, double(played) < wanted ? "fast" : "slow",
                  (unsigned long long)lowest);
    return text;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    render::Request request;
    std::string error;
    switch (render::ParseCommandLine(argc, argv, request, error)) {
        case render::Parsed::Help: std::fputs(render::HelpText, stdout); return 0;
        case render::Parsed::Version: std::fputs(render::VersionText, stdout); return 0;
        case render::Parsed::Usage: return Usage(error);
        case render::Parsed::Run: break;
    }
    if (!request.info && SameFile(request.modulePath, request.outPath))
        return Usage("-o " + request.outPath + " is the module itself");
    if (!request.tracePath.empty() && SameFile(request.modulePath, request.tracePath))
        return Usage("--trace " + request.tracePath + " is the module itself");
    if (!request.tracePath.empty() && !request.info && SameFile(request.outPath, request.tracePath))
        return Usage("-o and --trace name the same file: " + request.outPath);
    std::set_new_handler(MemoryRanOut);
    tools::RemoveTemporariesOnSignals();
    const std::string what = request.modulePath == "-" ? "standard input" : request.modulePath;
    render::ModuleImage image;
    if (!render::ReadModuleFile(request.modulePath, image, error)) return Fail(error);

    Plan plan;
    if (request.info) {
        render::Request once = request;
        once.loops = 1;
        once.seconds = -1;
        if (!MakePlan(image, what, once, plan, error)) return Fail(error);
        PrintInfo(image, request, plan);
        return 0;
    }
    if (!MakePlan(image, what, request, plan, error)) return Fail(error);
    if (plan.tooLong)
        return Usage("--loops " + std::to_string(request.loops) +
                     " is too long for one WAV file at this rate and format: the passes run past " +
                     std::to_string(render::MaxWavDataBytes / render::BytesPerFrame() / request.settings.rate) +
                     " s, the most one file holds");

    const std::string tempo = TempoWarning(request.settings.rate, plan.facts.tempo);
    if (!tempo.empty()) Warn(request, tempo);

    tools::OutputFile out;
    if (!out.Open(request.outPath, error)) return Fail(error);
    TraceOut trace;
    const bool tracing = !request.tracePath.empty();
    if (tracing && !trace.file.Open(request.tracePath, error)) {
        out.Abandon();
        return Fail(error);
    }
    // What the paths are now that both are open: a new file named twice
    // (new.wav and ./new.wav) or one stream by two names (- and
    // /proc/self/fd/1).
    if (tracing && out.SameAs(trace.file)) {
        out.Abandon();
        trace.file.Abandon();
        return Usage("-o and --trace name the same file: " + request.outPath);
    }
    auto abandon = [&](const std::string& message) {
        out.Abandon();
        trace.file.Abandon();
        return Fail(message);
    };
    render::Begin(tracing ? std::function<void()>([&trace] { trace.Add(render::TraceLine()); })
                          : std::function<void()>());

    const uint32_t perFrame = render::BytesPerFrame();
    std::vector<uint8_t> header = render::WavHeader(request.settings, uint32_t(plan.frames * perFrame));
    bool ok = out.Write(header.data(), header.size(), error);
    static uint8_t block[BlockFrames * 4];
    const bool progress = isatty(STDERR_FILENO);
    const auto started = std::chrono::steady_clock::now();
    // The mixer counts the full-scale samples (what clipping leaves) and
    // keeps the extremes of the mix.
    MixLevels levels;
    uint32_t shownPercent = 101;
    // More than a block: this thread runs the song and records the blocks'
    // voices, and mixes with the workers while it waits (threads in all).
    const uint32_t threads =
        request.threads ? request.threads : std::min(render::UsableCpus(), render::DefaultMixThreadsCap);
    const bool threaded = ok && threads > 1 && plan.frames > BlockFrames &&
                          render::StartMixThreads(threads, plan.frames, &levels);
    for (uint64_t done = 0; ok && done < plan.frames;) {
        uint32_t piece = uint32_t(std::min<uint64_t>(BlockFrames, plan.frames - done));
        const uint8_t* bytes = block;
        if (threaded) {
            bytes = render::NextMixedBlock(piece);
            if (!bytes) {
                // The plan's frames were handed to the threads: a missing block
                // is a fault, never a short file reported as written.
                error = "the mixing threads ended before the song's end";
                ok = false;
                break;
            }
        } else {
            render::Mix(block, piece, &levels);
        }
        ok = out.Write(bytes, size_t(piece) * perFrame, error) && trace.error.empty();
        if (!trace.error.empty()) error = trace.error;
        done += piece;
        uint32_t percent = uint32_t(done * 100 / plan.frames);
        if (progress && percent != shownPercent) {
            shownPercent = percent;
            // The clock's own resolution at the least: a first block can take no measurable time.
            double elapsed = std::max(1e-6, SecondsSince(started));
            std::fprintf(stderr, "\rvexmoor-render: %3u%%  %.0f of %.0f s  %.0fx real time", percent,
                         double(done) / request.settings.rate, double(plan.frames) / request.settings.rate,
                         double(done) / request.settings.rate / elapsed);
        }
    }
    if (progress && plan.frames > 0) std::fputc('\n', stderr);
    if (threaded) render::StopMixThreads();
    const uint64_t fullScale = levels.fullScale;
    const uint32_t channels = Song.ChannelCount;
    render::End();
    // Both files are closed before either is renamed: a failure keeps both
    // old files as they were.
    if (ok && !trace.Flush()) {
        error = trace.error;
        ok = false;
    }
    ok = ok && out.Close(error) && trace.file.Close(error) && out.Commit(error) && trace.file.Commit(error);
    if (!ok) return abandon(error);

    const std::string dropped = render::DroppedCommandsText(plan.report);
    if (!dropped.empty()) Warn(request, "commands the player does not play: " + dropped);
    const std::string cut = render::CutShortText(plan.report);
    if (!cut.empty())
        Warn(request, what + " is cut short: " + cut + " run past the end of the file (played as silence)");
    if (plan.capIsLimit && !plan.songEnded && plan.frames > 0) {
        const uint64_t passCap = uint64_t(render::SongLimitSeconds * request.settings.rate);
        const std::string after = Seconds(passCap, request.settings.rate) + " s: cut there";
        if (plan.frames == passCap)
            Note(request, "the song had not come back to a position it played after " + after);
        else
            Note(request, "a later pass of the song had not come back to a position it played after " + after +
                              ", at " + Seconds(plan.frames, request.settings.rate) + " s");
    }
    if (fullScale > 0) {
        uint32_t amp;
        if (!AmpFromLevels(levels, channels, request.settings.amplification, amp))
            amp = AmpWithoutClipping(image, request, plan.frames);
        if (amp < request.settings.amplification)
            Warn(request, std::to_string(fullScale) + " output samples clipped; --amp " + std::to_string(amp) +
                              " avoids it");
    }
    return 0;
}
