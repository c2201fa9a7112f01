// The trace the backend hands its trace hook: each line whole, with the
// virtual time in front, however long the call's own text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"

namespace {

std::vector<std::string> gLines;

void KeepLine(const char* line, size_t length) { gLines.emplace_back(line, length); }

std::vector<std::string> LinesOfWindow(const std::string& className) {
    gLines.clear();
    headless::Config config;
    config.outputs.traceLine = KeepLine;
    headless::Configure(config);
    plat::WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = plat::DefWindowProcA;
    windowClass.lpszClassName = className.c_str();
    EXPECT_NE(plat::RegisterClassA(&windowClass), 0);
    headless::Configure(headless::Config{});
    return gLines;
}

TEST(Trace, EachLineHasTheVirtualTimeInFront) {
    const std::vector<std::string> lines = LinesOfWindow("short");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "60000.000 RegisterClassA \"short\" style 0");
}

// Class names of 476 to 478 bytes make lines of 511 to 513: around what the
// backend formats without the heap.
TEST(Trace, ALongLineArrivesWhole) {
    for (size_t length : {size_t(400), size_t(476), size_t(477), size_t(478), size_t(5000)}) {
        const std::string name(length, 'n');
        const std::vector<std::string> lines = LinesOfWindow(name);
        ASSERT_EQ(lines.size(), 1u) << length;
        EXPECT_EQ(lines[0], "60000.000 RegisterClassA \"" + name + "\" style 0") << length;
    }
}

}  // namespace
