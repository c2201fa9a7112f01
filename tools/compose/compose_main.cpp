// vexmoor-compose: turns the text score in assets/music into the module
// file and its C++ embedding.
//   vexmoor-compose SCORE_DIR [--xm OUT.xm] [--cpp OUT.cpp] [--info]
#include <cstdio>

#include "tools/support/tool_support.h"
#include "tools/compose/song_facts.h"
#include "tools/compose/score_module.h"

namespace {

// What the command line asks for.
struct Request {
    std::string xmPath, cppPath;
    bool info = false;
    tools::Stop stop = tools::Stop::None;
};

const std::vector<tools::Option<Request>> Options = tools::WithHelpAndVersion<Request>({
    {"--xm", nullptr, tools::ValueKind::File, "FILE", false, "write the module",
     [](Request& r, const std::string& v, std::string&) { return r.xmPath = v, true; }},
    {"--cpp", nullptr, tools::ValueKind::File, "FILE", false, "write the module as C++ source",
     [](Request& r, const std::string& v, std::string&) { return r.cppPath = v, true; }},
    {"--info", nullptr, tools::ValueKind::None, nullptr, false,
     "print its size, loop length, notes and effects, and each\n"
     "instrument's sample: its peak and its mean over what it plays",
     [](Request& r, const std::string&, std::string&) { return r.info = true; }},
});

std::string HelpText() {
    return "usage: vexmoor-compose SCORE_DIR [--xm OUT.xm] [--cpp OUT.cpp] [--info]\n"
           "Builds the module from the text score in SCORE_DIR.\n"
           "\n" +
           tools::OptionsHelp(Options, 15) +
           "\n"
           "Exit status: 0 done, 1 the score could not be read or a file not written, 2 a bad command line.\n";
}

// Returns the exit status for a bad command line, so main can report and leave in one statement.
int Usage(const std::string& reason) {
    std::fprintf(stderr, "vexmoor-compose: %s (--help lists the options)\n", reason.c_str());
    return 2;
}

// One line per instrument: the mean over what the sample plays (its loop, or
// all of a one-shot) is what a held note leaves as DC in the mix.
void PrintInstruments(const compose::Score& score, const std::vector<compose::SynthSample>& samples) {
    // samples runs parallel to score.instruments: the same index i is used for both, so an
    // instrument without a sample must not shift the ones after it.
    std::printf("instruments:\n");
    for (size_t i = 0; i < score.instruments.size(); ++i) {
        const compose::Instrument& ins = score.instruments[i];
        // Numbers start at 1 and are in hexadecimal, so the tenth instrument prints as 0A.
        std::printf("  %02zX %-22s", i + 1, ("\"" + ins.name + "\"").c_str());
        if (!ins.hasSample) {
            std::printf(" no sample\n");
            continue;
        }
        const compose::SynthSample& s = samples[i];
        const compose::PlayedLevels l = compose::MeasurePlayed(s);
        const unsigned played = s.loops ? s.loopLength : static_cast<unsigned>(s.data.size());
        // The percentage sets the mean against the peak: mean 0.5 with peak 100 prints +0.50%. A
        // silent sample has peak 0 and prints 0 instead of dividing by it.
        std::printf(" %-8s %4zu bytes, %s %4u, peak %3d, mean %+.3f (%+.2f%% of peak)\n", ins.recipe.kind.c_str(),
                    s.data.size(), s.loops ? "loop" : "plays", played, l.peak, l.mean,
                    l.peak ? 100.0 * l.mean / l.peak : 0.0);
    }
}

void PrintInfo(const compose::Score& score, const compose::SongFacts& f, size_t size) {
    std::printf("size %zu bytes\nloop %llu rows, %llu ticks, %.2f s\n", size,
                static_cast<unsigned long long>(f.loopRows), static_cast<unsigned long long>(f.loopTicks),
                f.loopSeconds);
    std::printf("packed patterns:");
    for (const compose::Pattern& p : score.patterns) std::printf(" %zu", compose::PackedPatternSize(p, score.channels));
    std::printf("\ndistinct notes %zu:", f.notes.size());
    static const char* const names[] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
    for (int n : f.notes) std::printf(" %s%d", names[(n - 1) % 12], (n - 1) / 12);
    std::printf("\neffects:");
    for (const std::string& e : f.effects) std::printf(" [%s]", e.c_str());
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Request request;
    std::string scoreDir, reason;
    if (!tools::ReadOperandAndOptions(argc, argv, Options, "score folder", request, scoreDir, reason)) return Usage(reason);
    if (request.stop == tools::Stop::Help) return std::fputs(HelpText().c_str(), stdout), 0;
    if (request.stop == tools::Stop::Version) return tools::PrintVersion("vexmoor-compose"), 0;
    const std::string& xmPath = request.xmPath;
    const std::string& cppPath = request.cppPath;
    const bool info = request.info;
    compose::Score score;
    std::string error;
    std::vector<uint8_t> image;
    std::vector<compose::SynthSample> samples;
    if (!compose::ReadScore(scoreDir, score, error) || !compose::BuildModule(score, image, error, &samples)) {
        std::fprintf(stderr, "vexmoor-compose: %s\n", error.c_str());
        return 1;
    }
    const std::string source = cppPath.empty() ? std::string() : compose::ModuleSource(image);
    if ((!xmPath.empty() && !tools::WriteWholeFile(xmPath, image.data(), image.size(), error)) ||
        (!cppPath.empty() && !tools::WriteWholeFile(cppPath, source.data(), source.size(), error))) {
        std::fprintf(stderr, "vexmoor-compose: %s\n", error.c_str());
        return 1;
    }
    if (info) {
        compose::SongFacts facts;
        if (!compose::Survey(score, image, facts, error)) {
            std::fprintf(stderr, "vexmoor-compose: the player refuses the module: %s\n", error.c_str());
            return 1;
        }
        PrintInfo(score, facts, image.size());
        PrintInstruments(score, samples);
    }
    return 0;
}
