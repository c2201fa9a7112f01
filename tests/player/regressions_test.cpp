// Every input the fuzzer ever found a fault with, kept as a named file in
// tests/fuzz/regressions/, the fixed seed files in tests/fuzz/corpus/ and
// the generated seeds, replayed here.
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

TEST_F(PlayerTest, FuzzRegressionsAndSeedFilesPlaySafely) {
    namespace fs = std::filesystem;
    int replayed = 0;
    for (const char* dir : {VEXMOOR_FUZZ_REGRESSIONS_DIR, VEXMOOR_FUZZ_CORPUS_DIR}) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".md") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Replay(entry.path().string(), bytes);
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}

TEST_F(PlayerTest, FuzzSeedsPlaySafely) {
    const std::vector<fuzz::Seed> seeds = fuzz::SeedInputs();
    ASSERT_EQ(seeds.size(), 64u);
    for (const fuzz::Seed& seed : seeds) EXPECT_TRUE(Replay(seed.first, seed.second)) << seed.first << " loads";
}
