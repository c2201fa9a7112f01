// Threads and events as the module player uses them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>

#include "platform/platform.h"

namespace {

using namespace plat;

TEST(Events, AutoResetEventsWakeOneWaitManualResetStaySignalled) {
    HANDLE automatic = CreateEventA(nullptr, 0, 0, nullptr);
    HANDLE manual = CreateEventA(nullptr, 1, 1, nullptr);
    ASSERT_NE(automatic, nullptr);
    ASSERT_NE(manual, nullptr);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
    EXPECT_EQ(SetEvent(automatic), 1);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 10), WAIT_TIMEOUT);  // consumed
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // still set
    EXPECT_EQ(CloseHandle(automatic), 1);
    EXPECT_EQ(CloseHandle(manual), 1);
    EXPECT_EQ(CloseHandle(manual), 0);  // no longer a handle
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
    EXPECT_EQ(CreateEventA(nullptr, 0, 0, "shared"), nullptr);
}

TEST(Events, WaitingOnSeveralReturnsTheLowestSignalledAndConsumesOnlyIt) {
    HANDLE events[3] = {CreateEventA(nullptr, 0, 0, nullptr), CreateEventA(nullptr, 0, 0, nullptr),
                        CreateEventA(nullptr, 0, 0, nullptr)};
    SetEvent(events[2]);
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, 0, 0), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(WaitForMultipleObjects(3, events, 0, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, events, 0, 20), WAIT_TIMEOUT);
    SetEvent(events[0]);
    SetEvent(events[2]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, 1, 0), WAIT_TIMEOUT);  // all: not yet
    SetEvent(events[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, events, 1, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(3, events, 0, 0), WAIT_TIMEOUT);  // all consumed
    EXPECT_EQ(WaitForMultipleObjects(0, events, 0, 0), WAIT_FAILED);
    for (HANDLE event : events) CloseHandle(event);
}

struct Refill {
    HANDLE halves[2];
    HANDLE stop;
    std::atomic<int> served[2];
};

// The player thread's shape: wait for either half, serve it, until stopped.
DWORD RefillThread(void* parameter) {
    Refill* refill = static_cast<Refill*>(parameter);
    HANDLE waits[3] = {refill->halves[0], refill->halves[1], refill->stop};
    for (;;) {
        DWORD woke = WaitForMultipleObjects(3, waits, 0, INFINITE);
        if (woke == WAIT_OBJECT_0 + 2) return 7;
        if (woke < WAIT_OBJECT_0 + 2) ++refill->served[woke - WAIT_OBJECT_0];
    }
}

TEST(Threads, AThreadServesEventsAndItsHandleIsSignalledWhenItEnds) {
    Refill refill{{CreateEventA(nullptr, 0, 0, nullptr), CreateEventA(nullptr, 0, 0, nullptr)},
                  CreateEventA(nullptr, 0, 0, nullptr),
                  {0, 0}};
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 16384, RefillThread, &refill, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(SetThreadPriority(thread, 99), 0);  // not a priority
    SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);  // may be refused without privilege
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    for (int i = 0; i < 4; ++i) {
        SetEvent(refill.halves[i % 2]);
        while (refill.served[i % 2] < i / 2 + 1) SDL_Delay(1);
    }
    SetEvent(refill.stop);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);  // stays signalled
    EXPECT_EQ(refill.served[0], 2);
    EXPECT_EQ(refill.served[1], 2);
    EXPECT_EQ(CloseHandle(thread), 1);
    for (HANDLE event : {refill.halves[0], refill.halves[1], refill.stop}) CloseHandle(event);
}

DWORD WaitsForItsEvent(void* parameter) {
    WaitForSingleObject(static_cast<HANDLE>(parameter), INFINITE);
    return 0;
}

TEST(Threads, ClosingTheHandleOfARunningThreadLetsItFinish) {
    HANDLE go = CreateEventA(nullptr, 1, 0, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, WaitsForItsEvent, go, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(CloseHandle(thread), 1);
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_FAILED);  // the handle is gone
    SetEvent(go);
    SDL_Delay(50);  // the thread ends and frees itself
    CloseHandle(go);
}

TEST(Memory, BlocksAreFixedAndFreeingGivesNull) {
    void* block = GlobalAlloc(GMEM_FIXED, 176400);
    ASSERT_NE(block, nullptr);
    static_cast<uint8_t*>(block)[176399] = 1;
    EXPECT_EQ(GlobalFree(block), nullptr);
    void* empty = GlobalAlloc(GMEM_FIXED, 0);
    EXPECT_NE(empty, nullptr);
    GlobalFree(empty);
}

TEST(Clock, MillisecondsMoveForward) {
    DWORD before = timeGetTime();
    SDL_Delay(20);
    DWORD elapsed = timeGetTime() - before;
    EXPECT_GE(elapsed, 19u);
    EXPECT_LT(elapsed, 5000u);
}

}  // namespace
