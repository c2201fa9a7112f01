// The runner's path comes from the build (VEXMOOR_HEADLESS).
#include "tests/support/child.h"

namespace support {

ChildResult RunHeadless(const std::vector<std::string>& arguments, int timeoutSeconds, const OutputSink& sink) {
    std::vector<std::string> argv{VEXMOOR_HEADLESS};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return RunChild(argv, timeoutSeconds, sink);
}

}  // namespace support
