// Every input the fuzzer ever found a fault with, kept as a named file in
// tests/fuzz/regressions/ and the seed corpus, replayed here.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/fuzz/load_and_play.h"
#include "tests/player/player_fixture.h"

TEST_F(PlayerTest, FuzzRegressionsAndSeedsPlaySafely) {
    namespace fs = std::filesystem;
    int replayed = 0;
    for (const char* dir : {VEXMOOR_FUZZ_REGRESSIONS_DIR, VEXMOOR_FUZZ_CORPUS_DIR}) {
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            fuzz::LoadAndPlay(bytes.data(), bytes.size());
            EXPECT_TRUE(headless::LiveCounts().globalBlocks == 0) << "everything released";
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0);
}
