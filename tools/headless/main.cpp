// The vexmoor-headless executable: options, the output files, then the
// program itself.
#include <cstdio>
#include <string>

#include "tools/headless/dump_assets.h"
#include "tools/headless/options.h"
#include "tools/headless/outputs.h"
#include "tools/support/tool_support.h"
#include "shell/entry.h"
#include "tools/support/output_file.h"

int main(int argc, char** argv) {
    // A closed pipe and the file-size limit are write errors, reported as
    // such, instead of a silent death; a signal that ends the run removes
    // the outputs not yet in place.
    tools::RemoveTemporariesOnSignals();
    headless::Options options;
    std::string error;
    switch (headless::ParseOptions(argc, argv, options, error)) {
    case headless::ParseResult::Error:
        std::fprintf(stderr, "vexmoor-headless: %s\n", error.c_str());
        return headless::ExitBadOptions;
    case headless::ParseResult::Help:
        std::fputs(headless::HelpText().c_str(), stdout);
        return 0;
    case headless::ParseResult::Version:
        tools::PrintVersion("vexmoor-headless");
        return 0;
    case headless::ParseResult::DumpAssets:
        if (!headless::DumpAssets(options.dumpDir, error)) {
            std::fprintf(stderr, "vexmoor-headless: --dump-assets: %s\n", error.c_str());
            return 1;
        }
        return 0;
    case headless::ParseResult::Run: break;
    }
    options.config.keepPlayedSound = false;
    if (!headless::OpenOutputs(options.outputs, options.config.outputs, error)) {
        std::fprintf(stderr, "vexmoor-headless: %s\n", error.c_str());
        return headless::ExitBadOptions;
    }
    headless::Configure(options.config);
    ProgramEntry();
}
