// Every input the fuzzer ever found a fault with, kept as a named file in
// tests/fuzz/regressions/, and the fuzzer's seeds, replayed here.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/load_and_play.h"
#include "tests/fuzz/seeds.h"
#include "tests/player/player_fixture.h"

namespace {

bool Replay(const std::string& name, const std::vector<uint8_t>& bytes) {
    SCOPED_TRACE(name);
    bool loaded = fuzz::LoadAndPlay(bytes.data(), bytes.size());
    EXPECT_TRUE(headless::LiveCounts().globalBlocks == 0) << "everything released";
    return loaded;
}

}  // namespace

TEST_F(PlayerTest, FuzzRegressionsPlaySafely) {
    namespace fs = std::filesystem;
    int replayed = 0;
    for (const auto& entry : fs::directory_iterator(VEXMOOR_FUZZ_REGRESSIONS_DIR)) {
        if (entry.path().filename() == "README.md") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Replay(entry.path().string(), bytes);
        ++replayed;
    }
    RecordProperty("replayed", replayed);
}

TEST_F(PlayerTest, FuzzSeedsPlaySafely) {
    const std::vector<fuzz::Seed> seeds = fuzz::SeedInputs();
    ASSERT_EQ(seeds.size(), 32u);
    for (const fuzz::Seed& seed : seeds) EXPECT_TRUE(Replay(seed.first, seed.second)) << seed.first << " loads";
}
