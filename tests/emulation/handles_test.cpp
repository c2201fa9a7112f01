// Handles of freed objects never find a later object, even one made at the
// same address, and walks keep the order of making.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/emulation/handles.h"

namespace {

struct Thing {
    int value;
};

TEST(Handles, AFreedHandleFindsNothingEvenWhenItsMemoryIsUsedAgain) {
    emulation::HandleTable<Thing> table;
    Thing* first = table.Add(std::make_unique<Thing>(Thing{1}));
    const Thing* address = table.Find(first);
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(table.Find(first)->value, 1);
    table.Free(first);
    EXPECT_EQ(table.Find(first), nullptr);
    // Many new objects: the allocator hands the old address out again, the
    // table never hands out the old handle.
    std::vector<Thing*> handles;
    for (int i = 0; i < 64; ++i) handles.push_back(table.Add(std::make_unique<Thing>(Thing{i})));
    for (Thing* handle : handles) EXPECT_NE(handle, first);
    EXPECT_EQ(table.Find(first), nullptr);
    EXPECT_EQ(table.Find(nullptr), nullptr);
    EXPECT_EQ(table.Find(address), nullptr) << "an object's address is not a handle";
    EXPECT_EQ(table.Count(), 64u);
    table.Clear();
    EXPECT_EQ(table.Find(handles[0]), nullptr);
}

TEST(Handles, WalksGoInTheOrderOfMakingAndFreeIfKeepsTheRest) {
    emulation::HandleTable<Thing> table;
    for (int i = 0; i < 6; ++i) table.Add(std::make_unique<Thing>(Thing{i}));
    table.FreeIf([](const Thing& t) { return t.value % 2 == 1; });
    std::vector<int> seen;
    table.ForEach([&](Thing* handle, const Thing& t) {
        EXPECT_EQ(table.HandleOf(&t), handle);
        seen.push_back(t.value);
    });
    EXPECT_EQ(seen, (std::vector<int>{0, 2, 4}));
}

}  // namespace
