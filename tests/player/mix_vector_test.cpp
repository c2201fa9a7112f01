// The mixer's fast paths against its plain loops: the AVX2 and AVX-512 blocks,
// interpolated and nearest, give the plain loops' bytes and
// end state, and silent voices move on exactly as a mixed voice does (same
// position, fraction, loop and end state per chunk).
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "bench/modules/bench_modules.h"
#include "player/mix_vector.h"
#include "player/records.h"
#include "tests/player/player_fixture.h"

namespace {

xm::Module Quiet(uint16_t channels) {
    xm::Module m;
    m.channels = channels;
    m.patterns.resize(1);
    return m;
}

// The vector paths this CPU runs: the AVX2 blocks alone, and with the
// AVX-512 ones before them.
std::vector<uint8_t> VectorPaths() {
    std::vector<uint8_t> paths;
    if (VectorMixAvailable()) paths.push_back(MixPathVector);
    if (WideMixAvailable()) paths.push_back(MixPathWide);
    return paths;
}

// A voice over made-up data; the last value is the guard sample.
struct VoiceCase {
    const char* name;
    uint32_t length;      // frames before the guard
    bool sixteenBit;      // full-range values, else 8-bit ones scaled as the loader does
    bool loops;
    uint32_t loopFrames;  // a ping-pong loop is unrolled: a forward loop of twice the frames
    uint32_t stepInt, stepFrac;
    uint32_t positionFrac;
    uint32_t at;          // start frame
    uint32_t gain;
};

const VoiceCase Cases[] = {
    {"step just below 1, forward loop", 1001, true, true, 37, 0, 0xFFFFFFFFu, 0x12345679u, 3, 7},
    {"step just below 1, even", 999, false, true, 999, 0, 0xFFFFFFFEu, 0, 0, 448},
    {"step just above 1/2, one-shot", 777, true, false, 0, 0, 0x80000001u, 0xFFFFFFFFu, 10, 64},
    {"slow, one-shot ends inside a block", 45, true, false, 0, 0, 0x01234567u, 5, 40, 3},
    {"slow, 8-bit, unrolled ping-pong loop", 300, false, true, 200, 0, 0x10000001u, 0, 0, 7 * 64},
    {"odd step, short loop ends inside blocks", 13, true, true, 5, 0, 0x9E3779B9u, 0x80000000u, 2, 5},
    {"step 0", 20, true, true, 20, 0, 0, 0xFFFFFFFFu, 19, 9},
    {"huge gain wraps", 511, true, true, 511, 0, 0x7FFFFFFFu, 0, 0, 0x7FFFFFFFu},
    {"loop of eight frames, the whole sample, wraps in every block", 8, true, true, 8, 0, 0xF0000001u, 0, 0, 13},
    {"8-bit loop of nine from frame 0, starts on the last frame", 9, false, true, 9, 0, 0xE1234567u, 7, 8, 5},
    {"unrolled ping-pong loop, fast, starts on the last frame", 70, true, true, 58, 0, 0xFFFF0000u, 1, 69, 21},
    {"8-bit unrolled ping-pong loop, wraps inside blocks", 130, false, true, 118, 0, 0xC0000003u, 0, 120, 64},
    {"loop of seven: wraps stay in the plain loop", 30, true, true, 7, 0, 0xFEDCBA98u, 0x10u, 28, 3},
    {"step 0.73, loop of twelve entered from before it, read from its repeats", 40, true, true, 12, 0, 0xBA5E353Fu,
     0x9E3779B9u, 20, 11},
    {"step just below 1, loop of 31: the longest repeated, in four pieces", 50, false, true, 31, 0, 0xFFFFFFFDu, 0, 49,
     6},
    {"8-bit, slow, loop of 32: read across its end", 32, false, true, 32, 0, 0x0ABCDEF1u, 0xFFFFFFFFu, 31, 9},
    {"nearest, step above 1", 257, true, true, 100, 1, 0x51EB851Fu, 17, 0, 11},
    {"nearest, step longer than the loop", 64, false, true, 3, 9, 0x00000003u, 0, 60, 2},
    {"nearest, step of one frame, one-shot ends inside a block", 700, true, false, 0, 1, 0, 0x80000000u, 5, 9},
    {"nearest, fast, 8-bit, long loop", 3000, false, true, 2500, 3, 0xA5A5A5A5u, 7, 0, 64},
    {"nearest, huge gain wraps, blocks read up to the last frame", 400, true, true, 400, 1, 0x0F0F0F0Fu, 0xFFFFFFFFu, 0, 0x7FFFFFFFu},
    {"nearest, step just above 1, loop end inside the window", 120, true, true, 90, 1, 0x00000001u, 0xFFFFFFFFu, 70, 17},
    {"nearest, step just below 2, loop end inside the window", 200, false, true, 150, 1, 0xFFFFFFFFu, 0x7FFFFFFFu, 150, 33},
    {"nearest, step just above 2, long loop", 900, true, true, 800, 2, 0x00000001u, 0x80000000u, 3, 64},
    {"nearest, step just below 2, one-shot, the window reaches the guard", 64, true, false, 0, 1, 0xFFFFFFFEu, 0, 0, 5},
    {"nearest, step 1.5, unrolled ping-pong loop turns inside blocks", 90, false, true, 60, 1, 0x80000000u, 0x1234u, 10, 448},
    {"nearest, step just above 1, loop of sixteen, wraps every block", 16, true, true, 16, 1, 0x00000003u, 0, 0, 9},
    {"nearest, step just below 4, one-shot, the 32-frame window reaches the guard", 96, true, false, 0, 3, 0xFFFFFFFFu, 0, 0, 5},
    {"nearest, step 2.6, loop end inside the 32-frame window", 300, false, true, 200, 2, 0x9999999Au, 0x10u, 230, 21},
    {"nearest, step of four frames, the gather's first", 400, true, true, 333, 4, 0, 0xFFFFFFFFu, 1, 7},
    {"nearest, step just below 8, one-shot, the 64-frame window reaches the guard", 192, true, false, 0, 7, 0xFFFFFFFFu,
     0, 0, 5},
    {"nearest, step 6.1, loop end inside the 64-frame window", 700, false, true, 500, 6, 0x1999999Au, 0x10u, 230, 21},
    {"nearest, step of eight frames, past the windows", 900, true, true, 777, 8, 0, 0x80000000u, 2, 9},
    {"nearest, step 5.3, one-shot ends inside a block", 500, true, false, 0, 5, 0x4CCCCCCDu, 0x80000000u, 3, 64},
};

std::vector<int16_t> Data(const VoiceCase& c, uint32_t seed) {
    std::vector<int16_t> data(c.length + 1);
    uint32_t state = seed;
    for (int16_t& v : data) {
        state = state * 1664525u + 1013904223u;
        v = c.sixteenBit ? int16_t(state >> 16) : int16_t(int8_t(state >> 24) * 256);
    }
    // The guard repeats the loop's first frame, as the loader writes it.
    data[c.length] = c.loops ? data[c.length - c.loopFrames] : 0;
    return data;
}

struct Placed {
    std::vector<int16_t> data;
    SampleRecord record{};
};

void Place(Channel& channel, Placed& voice, const VoiceCase& c, uint32_t gain) {
    voice.record.start = voice.data.data();
    voice.record.end = voice.data.data() + c.length;
    voice.record.sampleFlags = c.loops ? SampleLoops : 0;
    voice.record.loopLength = c.loops ? c.loopFrames * 2 : 0;
    channel.sample = &voice.record;
    channel.position = voice.data.data() + c.at;
    channel.positionFrac = c.positionFrac;
    channel.stepInt = c.stepInt;
    channel.stepFrac = c.stepFrac;
    channel.leftGain = gain;
    channel.rightGain = gain == 0 ? 0 : gain + 3;
    channel.channelFlags = Active;
}

// One voice state after a chunk: frame offset, fraction, flags.
struct State {
    int64_t frame;
    uint32_t frac;
    uint8_t flags;
    bool operator==(const State& o) const { return frame == o.frame && frac == o.frac && flags == o.flags; }
};

// Mixes two voices of the case (the first stores, the second adds) in
// pieces of odd sizes, all before the next tick (the voices have no
// instrument for it); returns the bytes and the states after each piece.
struct Outcome {
    std::vector<uint8_t> bytes;
    std::vector<State> states;
};

class MixPathTest : public PlayerTest {
protected:
    void TearDown() override {
        MixPath = MixPathUnchosen;
        PlayerTest::TearDown();
    }
    Outcome Mix(const VoiceCase& c, uint8_t path, bool stereo, uint32_t gain0, uint32_t gain1) {
        MixPath = path;
        // The AVX-512 gather runs, whatever the start-up race chose.
        WideGatherFaster[0] = WideGatherFaster[1] = true;
        render::Settings settings;
        settings.stereo = stereo;
        Start(Quiet(2), settings);
        EXPECT_GE(Song.SamplesPerTick, 856u) << "the pieces below must end before the next tick";
        Placed a{Data(c, 1), {}};
        Placed b{Data(c, 2), {}};
        Place(Channels[0], a, c, gain0);
        Place(Channels[1], b, c, gain1);
        Channels[1].positionFrac ^= 0x00010001u;
        Outcome o;
        for (uint32_t piece : {1u, 7u, 8u, 9u, 31u, 300u, 500u}) {  // within the first tick
            std::vector<uint8_t> bytes(piece * (stereo ? 4 : 2));
            MixFrames(bytes.data(), piece);
            o.bytes.insert(o.bytes.end(), bytes.begin(), bytes.end());
            for (const Placed* p : {&a, &b}) {
                const Channel& ch = Channels[p == &a ? 0 : 1];
                o.states.push_back({ch.position - p->data.data(), ch.positionFrac, ch.channelFlags});
            }
        }
        render::End();
        return o;
    }
};

TEST_F(MixPathTest, VectorBlocksGiveThePlainLoopsBytes) {
    if (!VectorMixAvailable()) GTEST_SKIP() << "no AVX2 here (or not in this build): only the plain loops run";
    for (const VoiceCase& c : Cases) {
        for (bool stereo : {false, true}) {
            const Outcome plain = Mix(c, MixPathPlain, stereo, c.gain, c.gain + 1);
            for (uint8_t path : VectorPaths()) {
                const Outcome vector = Mix(c, path, stereo, c.gain, c.gain + 1);
                EXPECT_EQ(plain.bytes, vector.bytes) << c.name << (stereo ? " stereo" : " mono") << " path " << int(path);
                EXPECT_TRUE(plain.states == vector.states)
                    << c.name << (stereo ? " stereo" : " mono") << " path " << int(path);
            }
        }
    }
}

// Many made-up voices: lengths, loops, steps around the block forms' edges
// (just below and above one, two, four and eight frames, and slow ones) and start places
// drawn from a fixed sequence.
TEST_F(MixPathTest, DrawnVoicesGiveThePlainLoopsBytes) {
    if (!VectorMixAvailable()) GTEST_SKIP() << "no AVX2 here (or not in this build): only the plain loops run";
    const uint64_t steps[] = {0x0FFFFFFFFull, 0x100000001ull, 0x1FFFFFFFFull, 0x200000001ull, 0x180000000ull,
                              0x0C0000000ull, 0x012345678ull, 0x0FFFFFFF0ull, 0x27FFFFFFFull, 0x100000000ull,
                              0x3FFFFFFFFull, 0x400000000ull, 0x400000001ull, 0x2C0000000ull,
                              0x7FFFFFFFFull, 0x800000000ull, 0x5C0000000ull};
    constexpr uint32_t StepCount = sizeof(steps) / sizeof(steps[0]);
    uint32_t state = 12345;
    auto draw = [&state](uint32_t below) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % below;
    };
    for (int i = 0; i < 400; ++i) {
        VoiceCase c{"drawn", 0, true, false, 0, 0, 0, 0, 0, 0};
        c.length = 1 + draw(i % 2 ? 40 : 2000);
        c.sixteenBit = draw(2) == 0;
        c.loops = draw(3) != 0;
        c.loopFrames = c.loops ? 1 + draw(c.length) : 0;
        const uint64_t step = steps[draw(StepCount)] + (draw(2) ? draw(4096) : 0);
        c.stepInt = uint32_t(step >> 32);
        c.stepFrac = uint32_t(step);
        c.positionFrac = draw(1u << 24) << 8 | draw(256);
        c.at = draw(2) ? draw(c.length) : c.length - 1 - draw(std::min(c.length, 40u));
        c.gain = 1 + draw(448);
        for (bool stereo : {false, true}) {
            const Outcome plain = Mix(c, MixPathPlain, stereo, c.gain, c.gain + 1);
            for (uint8_t path : VectorPaths()) {
                const Outcome vector = Mix(c, path, stereo, c.gain, c.gain + 1);
                const bool same = plain.bytes == vector.bytes && plain.states == vector.states;
                EXPECT_TRUE(same) << "drawn voice " << i << ": length " << c.length << " loop " << c.loopFrames
                                  << " step " << std::hex << step << " frac " << c.positionFrac << std::dec
                                  << " at " << c.at << (stereo ? " stereo" : " mono") << " path " << int(path);
            }
        }
    }
}

// Voices mixed several a pass: interpolated voices whose chunk lies
// inside their sample are summed in registers in groups (of two with
// AVX2, four with AVX-512, one group per read), the rest each on its own;
// any order of wrapping sums gives the plain loops' bytes, and each voice
// is left where the plain loop leaves it. Per case, the voices' steps
// (32.32), one per channel; every fourth voice starts near its one-shot
// sample's end (it stays out of the groups and ends), the first is silent
// on the left in stereo.
struct GroupCase {
    const char* name;
    std::vector<uint64_t> steps;
};

const GroupCase GroupCases[] = {
    {"five voices of one-window steps", {0x0BA5E353Full, 0x012345678ull, 0x080000000ull, 0x0C0000000ull, 0x040000000ull}},
    {"steps on both sides of 6/7 and 14/15", {0x0DB6DB6DAull, 0x0DB6DB6DCull, 0x0EEEEEEEEull, 0x0EEEEEEF0ull, 0x0FFFFFFFEull,
                                              0x0FFFFFFFFull, 0x0B0000001ull}},
    {"nine voices, some nearest, some of step 0",
     {0x000000000ull, 0x0BA5E353Full, 0x15F5C28F5ull, 0x0FFFFFFF0ull, 0x001000001ull, 0x100000000ull, 0x0C0000003ull,
      0x000000001ull, 0x07FFFFFFFull}},
};

TEST_F(MixPathTest, VoicesMixedSeveralAPassGiveThePlainLoopsBytes) {
    if (!VectorMixAvailable()) GTEST_SKIP() << "no AVX2 here (or not in this build): only the plain loops run";
    for (const GroupCase& g : GroupCases) {
        const uint32_t count = static_cast<uint32_t>(g.steps.size());
        for (bool stereo : {false, true}) {
            std::vector<uint8_t> expected;
            std::vector<uint8_t> paths = VectorPaths();
            paths.insert(paths.begin(), MixPathPlain);
            for (uint8_t path : paths) {
                MixPath = path;
                WideGatherFaster[0] = WideGatherFaster[1] = true;
                render::Settings settings;
                settings.stereo = stereo;
                Start(Quiet(static_cast<uint16_t>(count)), settings);
                std::vector<Placed> voices(count);
                for (uint32_t v = 0; v < count; ++v) {
                    const bool ends = v % 4 == 3;
                    VoiceCase c{"group", ends ? 600u : 4000u, v % 2 == 0, false, 0, uint32_t(g.steps[v] >> 32),
                                uint32_t(g.steps[v]), 0x9E3779B9u * v, ends ? 560u : 7 * v, 5 + 61 * v};
                    voices[v].data = Data(c, 7 + v);
                    Place(Channels[v], voices[v], c, c.gain);
                    if (v == 0 && stereo) Channels[v].leftGain = 0;
                }
                std::vector<uint8_t> bytes;
                for (uint32_t piece : {1u, 15u, 16u, 17u, 33u, 300u, 430u}) {  // within the first tick
                    std::vector<uint8_t> out(piece * (stereo ? 4 : 2));
                    MixFrames(out.data(), piece);
                    bytes.insert(bytes.end(), out.begin(), out.end());
                    for (uint32_t v = 0; v < count; ++v) {
                        const Channel& ch = Channels[v];
                        const int64_t frame = ch.position - voices[v].data.data();
                        for (int k = 0; k < 8; ++k) bytes.push_back(uint8_t(uint64_t(frame) >> (8 * k)));
                        for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(ch.positionFrac >> (8 * k)));
                        bytes.push_back(ch.channelFlags);
                    }
                }
                render::End();
                if (path == MixPathPlain) expected = bytes;
                else EXPECT_TRUE(bytes == expected) << g.name << (stereo ? " stereo" : " mono") << " path " << int(path);
            }
        }
    }
}

TEST_F(MixPathTest, SilentVoicesMoveOnAsMixedOnes) {
    for (const VoiceCase& c : Cases) {
        for (bool stereo : {false, true}) {
            std::vector<uint8_t> paths = VectorPaths();
            paths.push_back(MixPathPlain);
            for (uint8_t path : paths) {
                // Voice 0 silent; voice 1 audible: its output alone is heard,
                // as if voice 0 were mixed at gain 0.
                const Outcome silent = Mix(c, path, stereo, 0, c.gain);
                const Outcome heard = Mix(c, path, stereo, 1, c.gain);
                ASSERT_EQ(silent.states.size(), heard.states.size());
                EXPECT_TRUE(silent.states == heard.states) << c.name << (stereo ? " stereo" : " mono");
            }
        }
    }
}

// The environment's switches: VEXMOOR_MIX=avx2 keeps the AVX2 blocks alone
// (on a CPU with AVX-512 too), VEXMOOR_PLAIN_MIX=1 the plain loops.
TEST(MixPathChoice, SwitchesPickThePath) {
    if (!VectorMixAvailable()) GTEST_SKIP() << "no AVX2 here (or not in this build)";
    // The run's own settings put back after.
    std::vector<std::pair<const char*, std::string>> saved;
    for (const char* name : {"VEXMOOR_MIX", "VEXMOOR_PLAIN_MIX"}) {
        if (const char* value = std::getenv(name)) saved.push_back({name, value});
        unsetenv(name);
    }
    const uint8_t own = WideMixAvailable() ? MixPathWide : MixPathVector;
    EXPECT_EQ(ChooseMixPath(), own);
    setenv("VEXMOOR_MIX", "avx2", 1);
    EXPECT_EQ(ChooseMixPath(), MixPathVector);
    setenv("VEXMOOR_PLAIN_MIX", "1", 1);
    EXPECT_EQ(ChooseMixPath(), MixPathPlain);
    unsetenv("VEXMOOR_MIX");
    EXPECT_EQ(ChooseMixPath(), MixPathPlain);
    unsetenv("VEXMOOR_PLAIN_MIX");
    setenv("VEXMOOR_MIX", "avx", 1);  // no such path: the CPU's own choice
    EXPECT_EQ(ChooseMixPath(), own);
    unsetenv("VEXMOOR_MIX");
    for (const auto& [name, value] : saved) setenv(name, value.c_str(), 1);
}

// A whole module: the benchmark module renders the same bytes both ways, in
// every output kind.
TEST_F(MixPathTest, WholeModuleRendersTheSameBothWays) {
    if (!VectorMixAvailable()) GTEST_SKIP() << "no AVX2 here (or not in this build)";
    const std::vector<uint8_t> module = benchmod::Make(16).Build();
    for (int kind = 0; kind < 4; ++kind) {
        render::Settings settings;
        settings.stereo = kind & 1;
        settings.eightBit = kind & 2;
        settings.rate = kind == 3 ? 8000 : 44100 + 51900 * (kind & 1);
        std::vector<uint8_t> paths = VectorPaths();
        paths.insert(paths.begin(), MixPathPlain);
        std::vector<std::vector<uint8_t>> outputs(paths.size());
        for (size_t i = 0; i < paths.size(); ++i) {
            MixPath = paths[i];
            std::string error;
            ASSERT_EQ(render::Load(module, settings, error), 0u) << error;
            render::Begin();
            render::Render(settings.rate * 20, outputs[i]);
            render::End();
        }
        for (size_t i = 1; i < paths.size(); ++i)
            EXPECT_TRUE(outputs[0] == outputs[i]) << "kind " << kind << " path " << int(paths[i]);
    }
}

}  // namespace

namespace {

// The block conversions against the formula: floored shift, clip, and for
// 8 bits the unsigned bias; values around every clip edge and rounding; and
// the level watch they run in the same pass.
TEST(MixConversion, BlocksClipAndFloorAsThePlainConversion) {
#if VEXMOOR_VECTOR_MIX
    if (!VectorMixAvailable()) GTEST_SKIP() << "no AVX2 here";
    std::vector<int32_t> values = {INT32_MIN, INT32_MAX, 0, -1, 1, -1024, -1025, 1023, 1024};
    for (int32_t edge : {32767 * 1024, -32768 * 1024, 127 * (1 << 18), -128 * (1 << 18)})
        for (int32_t d = -2; d <= 2; ++d) values.push_back(edge + d);
    uint32_t state = 99;
    while (values.size() < 96 + 5) {
        state = state * 1664525u + 1013904223u;
        values.push_back(int32_t(state) >> (state % 13));
    }
    const uint32_t count = uint32_t(values.size());
    std::vector<uint8_t> out16(2 * count), out8(count);
    MixLevels watched16, watched8;
    const uint32_t done16 = Convert16Avx2(values.data(), count, out16.data(), &watched16);
    const uint32_t done8 = Convert8Avx2(values.data(), count, out8.data(), &watched8);
    EXPECT_EQ(done16, count / 16 * 16);
    EXPECT_EQ(done8, count / 32 * 32);
    // Without the watch the bytes are the same.
    std::vector<uint8_t> unwatched16(2 * count), unwatched8(count);
    EXPECT_EQ(Convert16Avx2(values.data(), count, unwatched16.data(), nullptr), done16);
    EXPECT_EQ(Convert8Avx2(values.data(), count, unwatched8.data(), nullptr), done8);
    EXPECT_TRUE(std::equal(out16.begin(), out16.begin() + 2 * done16, unwatched16.begin()));
    EXPECT_TRUE(std::equal(out8.begin(), out8.begin() + done8, unwatched8.begin()));
    // The watch's levels: the extremes of the values converted, and those
    // that convert to either end of the format.
    for (const auto& [watched, done, top] : {std::tuple{&watched16, done16, FullScale16},
                                             std::tuple{&watched8, done8, FullScale8}}) {
        MixLevels expected;
        for (uint32_t i = 0; i < done; ++i) {
            expected.high = std::max(expected.high, values[i]);
            expected.low = std::min(expected.low, values[i]);
            expected.fullScale += values[i] >= top || values[i] < -top;
        }
        EXPECT_EQ(watched->high, expected.high);
        EXPECT_EQ(watched->low, expected.low);
        EXPECT_EQ(watched->fullScale, expected.fullScale) << "full scale " << top;
    }
    for (uint32_t i = 0; i < done16; ++i) {
        int32_t v = std::min(std::max(values[i] >> 10, -32768), 32767);
        EXPECT_EQ(int16_t(out16[2 * i] | out16[2 * i + 1] << 8), v) << values[i];
    }
    for (uint32_t i = 0; i < done8; ++i) {
        int32_t v = std::min(std::max(values[i] >> 18, -128), 127);
        EXPECT_EQ(out8[i], uint8_t(uint8_t(v) ^ 0x80)) << values[i];
    }
#else
    GTEST_SKIP() << "no vector conversion in this build";
#endif
}

}  // namespace
