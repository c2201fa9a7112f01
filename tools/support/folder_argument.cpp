// The command line of the tools that write into one folder.
#include <cstdio>

#include "tools/support/tool_support.h"

namespace tools {
namespace {

const char HelpTail[] =
    "\n"
    "  -h, --help   this text, then exit\n"
    "  --version    the version, then exit\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be written, 2 a bad command line.\n";

}  // namespace

bool ReadFolderArgument(int argc, char** argv, const char* tool, const char* arg, const char* description,
                        std::string& folder, int& exitCode) {
    std::string problem;
    folder.clear();
    for (int i = 1; i < argc && problem.empty(); ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            std::printf("usage: %s %s\n%s%s", tool, arg, description, HelpTail);
            exitCode = 0;
            return false;
        }
        if (a == "--version") {
            PrintVersion(tool);
            exitCode = 0;
            return false;
        }
        problem = a.size() > 1 && a[0] == '-' ? "unknown option " + a
                  : a.empty()                 ? "an empty folder name"
                  : !folder.empty()           ? "one folder only, but got " + folder + " and " + a
                                              : "";
        if (problem.empty()) folder = a;
    }
    if (problem.empty() && folder.empty()) problem = "no folder given";
    if (problem.empty()) return true;
    std::fprintf(stderr, "%s: %s (usage: %s %s)\n", tool, problem.c_str(), tool, arg);
    exitCode = 2;
    return false;
}

}  // namespace tools
