// Loading in stages: parsing alone calls nothing but GlobalAlloc (no window,
// no sound device), and LoadModule makes the same blocks with the sound
// output opened between the instrument block and the sample block.
#include <algorithm>
#include <sstream>
#include <string>

#include "tests/player/player_fixture.h"

namespace {

xm::Module Tune() {
    xm::Module m;
    m.patterns.resize(1);
    m.instruments.push_back(xm::SimpleInstrument({0, 40, -40, 20}));
    m.Set(0, 0, 0, {49, 1, 0, 0, 0});
    return m;
}

// The backend's trace lines, each ended by a newline.
std::string gTrace;

void KeepTraceLine(const char* line, size_t length) {
    gTrace.append(line, length);
    gTrace += '\n';
}

// The platform calls the trace names, in order, from the first call named
// `from` on (all of them for an empty from).
std::vector<std::string> CallsIn(const std::string& trace, const std::string& from) {
    std::istringstream in(trace);
    std::vector<std::string> calls;
    std::string line;
    bool taking = from.empty();
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string time, name;
        words >> time >> name;
        if (name == "T") words >> name;
        if (name == from) taking = true;
        if (taking && name != from) calls.push_back(name);
    }
    return calls;
}

struct StageCase {
    const char* what;
    bool withOutput;
    bool soundDevice;
    uint32_t result;
    std::vector<std::string> calls;  // after the test's own window, to FreeModule's end
};

const std::vector<std::string> Blocks = {"GlobalAlloc", "GlobalAlloc", "GlobalAlloc"};
const std::vector<std::string> Output = {
    "DirectSoundCreate", "IDirectSound_SetCooperativeLevel", "IDirectSound_CreateSoundBuffer",
    "IDirectSoundBuffer_SetFormat", "IDirectSound_CreateSoundBuffer", "CreateEventA", "CreateEventA",
    "CreateEventA", "IDirectSoundBuffer_QueryInterface", "IDirectSoundNotify_SetNotificationPositions"};
// FreeModule: the objects in reverse order of making (not traced: the events
// and GlobalFree).
const std::vector<std::string> OutputReleased = {"IDirectSoundNotify_Release", "IDirectSoundBuffer_Release",
                                                 "IDirectSoundBuffer_Release", "IDirectSound_Release"};

std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const StageCase StageCases[] = {
    {"parsing alone", false, true, PlayerOk, Joined({Blocks, {"GlobalAlloc"}})},
    {"parsing alone without a sound device", false, false, PlayerOk, Joined({Blocks, {"GlobalAlloc"}})},
    {"LoadModule", true, true, PlayerOk, Joined({Blocks, Output, {"GlobalAlloc"}, OutputReleased})},
    {"LoadModule without a sound device", true, false, NoSoundDevice, Joined({Blocks, {"DirectSoundCreate"}})},
};

}  // namespace

TEST_F(PlayerTest, ParsingAloneNeedsNoWindowNorSoundDevice) {
    for (const StageCase& c : StageCases) {
        SCOPED_TRACE(c.what);
        gTrace.clear();
        headless::Config config;
        config.outputs.traceLine = KeepTraceLine;
        config.noSoundDevice = !c.soundDevice;
        headless::Configure(config);
        uint32_t result = c.withOutput ? LoadWithOutput(Tune()) : Load(Tune());
        EXPECT_EQ(result, c.result) << message;
        if (result == PlayerOk) {
            render::Begin();
            std::vector<uint8_t> pcm;
            render::Render(44100, pcm);
            EXPECT_NE(std::count(pcm.begin(), pcm.end(), 0), ptrdiff_t(pcm.size())) << "not silence";
        }
        headless::Counts live = headless::LiveCounts();
        EXPECT_EQ(live.directSound, c.withOutput && result == PlayerOk ? 1u : 0u);
        FreeModule();
        EXPECT_EQ(headless::LiveCounts().globalBlocks, 0u);
        headless::Configure(headless::Config{});  // the trace ends
        EXPECT_EQ(CallsIn(gTrace, c.withOutput ? "CreateWindowExA" : ""), c.calls);
    }
}

TEST_F(PlayerTest, StartPlaybackRefusesAModuleWithoutOutput) {
    ASSERT_EQ(Load(Tune()), 0u) << message;
    EXPECT_FALSE(PlayerFlags & NotLoaded);
    EXPECT_EQ(StartPlayback(), NothingToStart);
    EXPECT_EQ(headless::LiveCounts().threads, 0u);
}
