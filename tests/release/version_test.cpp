// The version in one place: the status line starts with the project's
// number, and every program's --version prints the build's version.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "packaging/version.h"
#include "shell/overlay.h"

namespace {

std::string Output(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return text;
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
    EXPECT_EQ(pclose(pipe), 0) << command;
    return text;
}

TEST(ReleaseVersion, StatusLineCarriesTheReleaseNumber) {
    const std::string number = VEXMOOR_RELEASE_NUMBER;
    EXPECT_EQ(std::string(StatusLine, 6), " V" + number + " ");
    // The build's version begins with that number: a release is "1.8", a
    // build between releases "1.8+git...".
    const std::string version = VEXMOOR_VERSION;
    ASSERT_GE(version.size(), number.size());
    EXPECT_EQ(version.substr(0, number.size()), number);
    EXPECT_TRUE(version.size() == number.size() || version[number.size()] == '+' ||
                version[number.size()] == '.')
        << version;
}

TEST(ReleaseVersion, ProgramsPrintTheBuildsVersion) {
    std::string programs = VEXMOOR_VERSION_PROGRAMS;
    size_t start = 0;
    while (start <= programs.size()) {
        size_t end = programs.find(',', start);
        if (end == std::string::npos) end = programs.size();
        const std::string path = programs.substr(start, end - start);
        const std::string name = path.substr(path.rfind('/') + 1);
        EXPECT_EQ(Output("'" + path + "' --version"), name + " " VEXMOOR_VERSION "\n");
        start = end + 1;
    }
}

}  // namespace
