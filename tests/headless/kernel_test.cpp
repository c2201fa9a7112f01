// Kernel objects: memory blocks, events, waits in virtual time, threads,
// fault injection by name and the live counts.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "fixture.h"

namespace {

using namespace plat;

// A rule is a step index and a call number: calls count from 1, and 0 fails every call of that
// step.
headless::Config Failing(std::vector<headless::FailRule> rules) {
    headless::Config config;
    config.failures = std::move(rules);
    return config;
}

// Rules name a step by its index in FaultStepNames, so tests look it up here. An unknown name
// fails the test, but 0 is still returned, which is itself a usable index.
uint32_t Step(const char* name) {
    const auto& names = headless::FaultStepNames();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name) return uint32_t(i);
    }
    ADD_FAILURE() << name;
    return 0;
}

TEST(Kernel, GlobalAllocCountsBlocksAndFillsThemUnlessAskedToZero) {
    headless::Configure(headless::Config{});
    uint8_t* a = static_cast<uint8_t*>(GlobalAlloc(GMEM_FIXED, 16));
    uint8_t* b = static_cast<uint8_t*>(GlobalAlloc(0x40, 16));  // GMEM_ZEROINIT
    ASSERT_TRUE(a && b);
    // The last byte is enough to show that the fill reaches the end of the block. Code that
    // wrongly counts on zeroed memory would read 0xA5 here.
    EXPECT_EQ(a[15], 0xA5);
    EXPECT_EQ(b[15], 0);
    EXPECT_EQ(headless::LiveCounts().globalBlocks, 2u);
    EXPECT_EQ(GlobalFree(a), nullptr);
    int notOurs = 0;
    EXPECT_EQ(GlobalFree(&notOurs), &notOurs) << "failure returns the block";
    EXPECT_EQ(GlobalFree(a), a) << "freed twice";
    EXPECT_EQ(GlobalFree(b), nullptr);
    // Had the foreign pointer or the second free of a lowered the count, this would not come out
    // at 0.
    EXPECT_EQ(headless::LiveCounts().globalBlocks, 0u);
}

TEST(Kernel, CountedFaultsHitOnlyTheirCall) {
    // Each step has its own count: the second GlobalAlloc fails and the third works again, and the
    // allocations do not use up CreateEvent's calls.
    headless::Configure(Failing({{Step("GlobalAlloc"), 2}, {Step("CreateEvent"), 2}}));
    void* first = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 8), nullptr);
    void* third = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_NE(third, nullptr);
    HANDLE event0 = CreateEventA(nullptr, 0, 0, nullptr);
    EXPECT_NE(event0, nullptr);
    EXPECT_EQ(CreateEventA(nullptr, 0, 0, nullptr), nullptr) << "CreateEvent.1";
    GlobalFree(first);
    GlobalFree(third);
    CloseHandle(event0);
    const headless::Counts counts = headless::LiveCounts();
    EXPECT_EQ(counts.globalBlocks + counts.events, 0u);
}

TEST(Kernel, EveryCallFaultAndCreateThread) {
    headless::Configure(Failing({{Step("CreateThread"), 0}}));
    auto routine = [](void*) -> DWORD { return 0; };
    EXPECT_EQ(CreateThread(nullptr, 16384, routine, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(CreateThread(nullptr, 16384, routine, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(headless::LiveCounts().threads, 0u);
}

TEST(Kernel, AMainThreadTimeOutPassesInVirtualTime) {
    headless::Configure(headless::Config{});
    HANDLE event = CreateEventA(nullptr, 0, 0, nullptr);
    const uint64_t start = headless::NowMicros();
    EXPECT_EQ(WaitForSingleObject(event, 250), WAIT_TIMEOUT);
    // 250 ms are 250000 microseconds, and the clock must land there exactly, however long the test
    // really takes.
    EXPECT_EQ(headless::NowMicros(), start + 250000);
    CloseHandle(event);
}

std::atomic<uint64_t> gWokeAt{0};
// The thread routine reads this global, so it is created before the thread and closed after the
// thread has ended.
HANDLE gNeverSet = nullptr;

DWORD WaitsWithTimeOut(void*) {
    const DWORD result = WaitForSingleObject(gNeverSet, 100);
    gWokeAt = headless::NowMicros();
    return result;
}

TEST(Kernel, ACreatedThreadsTimeOutAlsoPassesInVirtualTime) {
    headless::Configure(headless::Config{});
    gNeverSet = CreateEventA(nullptr, 0, 0, nullptr);
    const uint64_t start = headless::NowMicros();
    HANDLE thread = CreateThread(nullptr, 0, WaitsWithTimeOut, nullptr, 0, nullptr);
    EXPECT_EQ(headless::LiveCounts().threads, 1u);
    // The main thread's endless wait lets virtual time run on to the other thread's deadline, 100
    // ms after start, which is what gWokeAt records.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(gWokeAt.load(), start + 100000);
    EXPECT_EQ(headless::LiveCounts().threads, 1u) << "ended, but the handle is open";
    CloseHandle(thread);
    CloseHandle(gNeverSet);
    EXPECT_EQ(headless::LiveCounts().threads, 0u);
}

TEST(Kernel, AWaitNothingCanSatisfyEndsTheRun) {
    // In this style the test binary is started anew for the death test, which is the sturdier
    // choice when threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            headless::Configure(headless::Config{});
            WaitForSingleObject(CreateEventA(nullptr, 0, 0, nullptr), INFINITE);
        },
        testing::ExitedWithCode(headless::ExitStuck), "nothing will signal");
}

// Stays true, so Spins loops for good. Reading an atomic also keeps the loop well defined, as the
// compiler may otherwise assume that a loop without side effects ends.
std::atomic<bool> gSpin{true};
DWORD Spins(void*) {
    while (gSpin) {
    }
    return 0;
}

TEST(Kernel, AThreadThatNeverWaitsIsCaughtByTheWatchdog) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // AdvanceMicros cannot finish until the new thread is back at a wait, which Spins does not
    // reach, so the one-second watchdog has to end the process.
    EXPECT_EXIT(
        {
            headless::Config config;
            config.watchdogSeconds = 1;
            headless::Configure(config);
            CreateThread(nullptr, 0, Spins, nullptr, 0, nullptr);
            headless::AdvanceMicros(1000);
        },
        testing::ExitedWithCode(headless::ExitStuck), "did not come back to a wait");
}

TEST(Kernel, ExitProcessEndsWithTheCodeAndReportsCounts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The four-byte block is left allocated on purpose, so the report at exit must show a count of
    // 1 beside two zeros.
    EXPECT_EXIT(
        {
            headless::Config config;
            config.counts = true;
            headless::Configure(config);
            GlobalAlloc(GMEM_FIXED, 4);
            ExitProcess(7);
        },
        testing::ExitedWithCode(7), "live: GlobalAlloc 1, events 0, threads 0");
}

}  // namespace
