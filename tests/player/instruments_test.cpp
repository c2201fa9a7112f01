// Instrument and sample conversion: envelopes, keymaps, decoded data, loops
// and guard samples, and what malformed instruments become.
#include "tests/player/player_fixture.h"

namespace {

std::vector<int16_t> Data(const SampleRecord& s) {
    // The end pointer is at the guard itself, hence the + 1. The record must have data, since a
    // null start cannot be read.
    return std::vector<int16_t>(s.start, s.end + 1);  // with the guard sample
}

xm::Module WithInstrument(const xm::Instrument& inst) {
    xm::Module m;
    m.patterns.resize(1);
    m.instruments.push_back(inst);
    return m;
}

}  // namespace

TEST_F(PlayerTest, DecodesEightAndSixteenBitSamples) {
    xm::Instrument inst;
    xm::Sample eight;
    eight.values = {5, 3};  // deltas 0x05, 0xFE
    xm::Sample sixteen;
    sixteen.sixteenBit = true;
    // The steps from 1000 to -32768 and on to 32767 do not fit in 16 signed bits, so the decoder's
    // running sum has to wrap.
    sixteen.values = {1000, -32768, 32767};
    sixteen.relativeNote = -12;
    sixteen.finetune = -16;
    inst.samples = {eight, sixteen};
    ASSERT_EQ(Load(WithInstrument(inst)), 0u) << message;
    ASSERT_EQ(SampleCount, 2u);
    // 8-bit values are scaled by 256. Without a loop the guard repeats the last value.
    EXPECT_EQ(Data(Samples[0]), (std::vector<int16_t>{1280, 768, 768}));
    EXPECT_EQ(Samples[0].sampleFlags, 0);
    EXPECT_EQ(Samples[0].loopLength, 0u);
    EXPECT_EQ(Data(Samples[1]), (std::vector<int16_t>{1000, -32768, 32767, 32767}));
    EXPECT_EQ(Samples[1].pitchOffset, -12 * 128 - 16);
}

// Long samples decode in blocks (sixteen 8-bit or eight 16-bit deltas a
// step where the CPU has the vector form) and the rest one by one: lengths
// around the block edges, full-range values, against running sums here.
TEST_F(PlayerTest, LongSamplesDecodeAsRunningSums) {
    uint32_t state = 99;
    auto draw = [&state] { return (state = state * 1664525u + 1013904223u) >> 8; };
    for (uint32_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u, 1000u, 4099u}) {
        for (bool sixteenBit : {false, true}) {
            xm::Instrument inst;
            xm::Sample sample;
            sample.sixteenBit = sixteenBit;
            for (uint32_t k = 0; k < length; ++k)
                sample.values.push_back(sixteenBit ? int32_t(draw() % 65536) - 32768 : int32_t(draw() % 256) - 128);
            inst.samples = {sample};
            ASSERT_EQ(Load(WithInstrument(inst)), 0u) << message;
            ASSERT_EQ(SampleCount, 1u);
            std::vector<int16_t> expected;
            for (int32_t v : sample.values) expected.push_back(int16_t(sixteenBit ? v : v * 256));
            expected.push_back(expected.back());  // the guard
            EXPECT_EQ(Data(Samples[0]), expected) << length << (sixteenBit ? " 16-bit" : " 8-bit");
        }
    }
}

TEST_F(PlayerTest, UnrollsPingPongLoopsAndPlacesGuards) {
    // a..f = 1..6; loop start 2, length 4.
    xm::Instrument ping = xm::SimpleInstrument({1, 2, 3, 4, 5, 6, 7, 8}, 2, 2, 4);
    xm::Instrument forward = xm::SimpleInstrument({1, 2, 3, 4, 5, 6}, 1, 1, 3);
    xm::Module m = WithInstrument(ping);
    m.instruments.push_back(forward);
    ASSERT_EQ(Load(m), 0u) << message;
    const SampleRecord& p = Samples[0];
    // The turning points f and c are not doubled: the way back adds only the 4 - 2 = 2 inner
    // samples, which makes the loop 4 + 2 = 6 samples long.
    EXPECT_EQ(Data(p), (std::vector<int16_t>{256, 512, 768, 1024, 1280, 1536, 1280, 1024, 768}))
        << "kept a..f, appended e d, guard c; data after the loop is not kept";
    EXPECT_EQ(p.loopLength, 12u) << "6 samples of 2 bytes";
    EXPECT_EQ(p.sampleFlags, SampleLoops);
    // Values 5 and 6 lie after the loop of 2, 3, 4 and are dropped. loopLength counts bytes, so 3
    // samples make 6.
    const SampleRecord& f = Samples[1];
    EXPECT_EQ(Data(f), (std::vector<int16_t>{256, 512, 768, 1024, 512})) << "guard: loop start";
    EXPECT_EQ(f.loopLength, 6u);
}

TEST_F(PlayerTest, KeymapsSkipEmptySamples) {
    xm::Instrument inst;
    xm::Sample empty;
    xm::Sample one;
    one.values = {1};
    inst.samples = {empty, one, one};
    for (int k = 0; k < 96; ++k) inst.keymap[k] = uint8_t(k % 4);  // 0 empty, 1, 2, 3 none
    xm::Module m = WithInstrument(inst);
    m.instruments.push_back(xm::Instrument{});  // no samples
    ASSERT_EQ(Load(m), 0u) << message;
    EXPECT_EQ(SampleCount, 2u);
    EXPECT_EQ(InstrumentCount, 2u);
    // Records are numbered over the samples that hold data: sample 1 becomes record 0, sample 2
    // becomes record 1, and the keymap is rewritten to match.
    const InstrumentRecord& r = Instruments[0];
    EXPECT_EQ(r.Keymap[0], 0) << "an empty sample's keys play record 0";
    EXPECT_EQ(r.Keymap[1], 0);
    EXPECT_EQ(r.Keymap[2], 1);
    EXPECT_EQ(r.Keymap[3], 0) << "a number beyond the samples keeps 0";
    const InstrumentRecord& none = Instruments[1];
    for (uint8_t k : none.Keymap) ASSERT_EQ(k, NoSample);
    EXPECT_EQ(none.envelopeFlags, 0);
    EXPECT_EQ(none.fadeout, 0u);
    EXPECT_EQ(none.vibratoDepth, 0);
    // Even an instrument without samples gets a waveform to point at, not null.
    EXPECT_EQ(none.vibratoWaveform, WaveformTable);
}

TEST_F(PlayerTest, ExpandsEnvelopes) {
    xm::Instrument inst = xm::SimpleInstrument({1, 2});
    inst.volume.points = {{0, 64}, {4, 0}, {10, 30}};
    inst.volume.type = 1 | 2 | 4;
    inst.volume.sustain = 1;
    inst.volume.loopStart = 1;
    inst.volume.loopEnd = 2;
    inst.panning.points = {{0, 32}};
    inst.panning.type = 1;
    inst.vibratoType = 7;  // no such row
    ASSERT_EQ(Load(WithInstrument(inst)), 0u) << message;
    const InstrumentRecord& r = Instruments[0];
    EXPECT_EQ(r.envelopeFlags, VolumeEnvelopeOn | PanningEnvelopeOn);
    // One value a tick, joined by straight lines: 64 to 0 over four ticks is -16 each, 0 to 30
    // over six is +5 each.
    EXPECT_EQ(std::vector<int>(r.volTable, r.volTable + 11),
              (std::vector<int>{64, 48, 32, 16, 0, 5, 10, 15, 20, 25, 30}));
    EXPECT_EQ(r.volLength, 11);
    EXPECT_EQ(r.volSustain, 4);
    EXPECT_EQ(r.volLoopStart, 4);
    // One past position 10, unlike sustain and loop start, which are positions themselves; the end
    // point's own value therefore belongs to the loop.
    EXPECT_EQ(r.volLoopEnd, 11);
    EXPECT_EQ(r.panLength, 1);
    EXPECT_EQ(r.panLoopEnd, NoEnvelopePoint);
    EXPECT_EQ(r.panSustain, NoEnvelopePoint);
    EXPECT_EQ(r.vibratoWaveform, WaveformTable) << "types above 3 take the sine";
}

TEST_F(PlayerTest, MalformedInstrumentsStayInsideTheRecords) {
    xm::Instrument inst = xm::SimpleInstrument({1, 2, 3});
    inst.volume.points = {{0, 200}, {500, 10}, {3, 70}};  // value too big, position too far, falling
    inst.volume.type = 1 | 2 | 4;
    inst.volume.sustain = 9;
    inst.volume.loopStart = 0;
    inst.volume.loopEnd = 12;
    inst.panning.type = 1;  // on, without points
    inst.samples[0].loopStart = 2;
    inst.samples[0].loopLength = 50;  // reaches past the data
    xm::Sample oneByte;
    oneByte.sixteenBit = true;
    oneByte.lengthBytesOverride = 1;
    oneByte.values = {};
    inst.samples.push_back(oneByte);
    xm::Sample cut;
    cut.values = {1, 2, 3};
    cut.lengthBytesOverride = 1000;  // more than the image holds
    inst.samples.push_back(cut);
    ASSERT_EQ(Load(WithInstrument(inst)), 0u) << message;
    const InstrumentRecord& r = Instruments[0];
    EXPECT_EQ(r.envelopeFlags, VolumeEnvelopeOn) << "no points: the envelope stays off";
    // Position 500 is cut to 324, the last entry, and the falling third point adds nothing after
    // it. The value 200 is limited to 64.
    EXPECT_EQ(r.volLength, 325);
    EXPECT_EQ(r.volTable[0], 64);
    EXPECT_EQ(r.volTable[324], 10);
    // Sustain point 9 and loop end 12 do not exist among three points, so both are switched off
    // although their type bits are set.
    EXPECT_EQ(r.volSustain, NoEnvelopePoint);
    EXPECT_EQ(r.volLoopEnd, NoEnvelopePoint);
    ASSERT_EQ(SampleCount, 3u);
    // Loop start 2 leaves one of the three samples, which is 2 bytes.
    EXPECT_EQ(Samples[0].loopLength, 2u) << "the loop is cut at the data's end";
    // It still takes up a record, unlike a sample of length 0, which gets none.
    EXPECT_EQ(Samples[1].start, nullptr) << "a 16-bit sample of one byte has no data";
    EXPECT_EQ(Samples[2].end - Samples[2].start, 2)
        << "only what the image holds (the one-byte sample took the first byte)";
}
