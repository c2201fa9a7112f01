// Instrument and sample conversion: envelopes expanded to one value per tick
// position, a note-to-sample keymap, and sample data delta-decoded to 16 bits
// with ping-pong loops unrolled and a guard sample after the end.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "player/instruments.h"

// Turns the instrument part of a module image into records the player can use, in two passes over
// the same data. WalkInstruments finds the offsets and hands each instrument that has samples to a
// callback. In ConvertInstruments the first pass only measures and counts, one block is allocated
// from the totals, and the second pass fills it. Measure decides every sample's shape in both
// passes, so sizing and writing agree only while both use it the same way. Instruments and
// InstrumentCount must be set up before ConvertInstruments runs, and ReleaseSampleBlock undoes the
// allocation.
uint32_t SampleCount;
// Points into SampleBlock, behind the sample data, so it is not freed on its own.
SampleRecord* Samples;

namespace {

// Instrument header offsets.
constexpr uint64_t InstHeaderSize = 0;
constexpr uint64_t InstSampleCount = 27;
constexpr uint64_t InstSampleHeaderSize = 29;
constexpr uint64_t InstKeymap = 33;
constexpr uint64_t InstVolumePoints = 129;
constexpr uint64_t InstPanningPoints = 177;
constexpr uint64_t InstVolumePointCount = 225;
constexpr uint64_t InstPanningPointCount = 226;
constexpr uint64_t InstVolumeSustain = 227;
constexpr uint64_t InstVolumeLoopStart = 228;
constexpr uint64_t InstVolumeLoopEnd = 229;
constexpr uint64_t InstPanningSustain = 230;
constexpr uint64_t InstPanningLoopStart = 231;
constexpr uint64_t InstPanningLoopEnd = 232;
constexpr uint64_t InstVolumeType = 233;
constexpr uint64_t InstPanningType = 234;
constexpr uint64_t InstVibratoType = 235;
constexpr uint64_t InstVibratoSweep = 236;
constexpr uint64_t InstVibratoDepth = 237;
constexpr uint64_t InstVibratoRate = 238;
constexpr uint64_t InstFadeout = 239;

// Sample header offsets.
constexpr uint64_t SmpLength = 0;
constexpr uint64_t SmpLoopStart = 4;
constexpr uint64_t SmpLoopLength = 8;
constexpr uint64_t SmpVolume = 12;
constexpr uint64_t SmpFinetune = 13;
constexpr uint64_t SmpType = 14;
constexpr uint64_t SmpPanning = 15;
constexpr uint64_t SmpRelativeNote = 16;

constexpr uint8_t EnvelopeOn = 0x01;
constexpr uint8_t EnvelopeSustain = 0x02;
constexpr uint8_t EnvelopeLoop = 0x04;
// Twelve points of 4 bytes fill the 48 bytes from one point table to the next field (129 to 177,
// 177 to 225). A larger count in the file is cut to this, or the reads would run into other header
// fields.
constexpr uint32_t MaxEnvelopePoints = 12;
constexpr uint16_t LastEnvelopePosition = EnvelopeTableSize - 1;
constexpr uint16_t MaxEnvelopeValue = 64;

constexpr uint8_t LoopKindMask = 0x03;
constexpr uint8_t NoLoop = 0;
constexpr uint8_t ForwardLoop = 1;
constexpr uint8_t PingPongLoop = 2;
constexpr uint8_t SixteenBitData = 0x10;

// Keymap entries are 8-bit with 0xFF for none: 255 records at most.
constexpr uint32_t MaxSampleRecords = 255;
// Keymap sample numbers are bytes: an instrument can use 256 samples at most.
constexpr uint32_t MaxSamplesPerInstrument = 256;

// A sample's shape after clamping to what the image and the records hold.
struct SampleLayout {
    bool hasRecord;  // length field above 0 (numbered even if its data is cut off)
    bool sixteenBit;
    uint8_t loopKind;
    uint32_t loopStart;  // S, samples
    uint32_t loopLength; // R, samples
    uint32_t kept;       // K, samples decoded
    uint32_t appended;   // ping-pong extension, samples
};

// Converts the header's byte counts to samples and clamps them to the data present. For example, a
// 16-bit sample of 1000 bytes with loop start 400 and loop length 800 has 500 samples, starts its
// loop at 200 and has the loop cut from 400 to 300. As a ping-pong loop that gives kept 500 and
// appended 298.
SampleLayout Measure(const ImageReader& image, uint64_t header, uint64_t data) {
    SampleLayout layout{};
    uint32_t lengthBytes = image.U32(header + SmpLength);
    layout.hasRecord = lengthBytes > 0;
    uint8_t type = image.U8(header + SmpType);
    layout.sixteenBit = (type & SixteenBitData) != 0;
    uint8_t kind = type & LoopKindMask;
    // With both loop bits set, the sample is treated as ping-pong.
    if (kind == 3) kind = PingPongLoop;
    uint64_t available = image.Remaining(data);
    uint64_t bytes = lengthBytes < available ? lengthBytes : available;
    uint32_t unit = layout.sixteenBit ? 2 : 1;
    uint32_t length = static_cast<uint32_t>(bytes / unit);
    uint32_t start = image.U32(header + SmpLoopStart) / unit;
    uint32_t loop = image.U32(header + SmpLoopLength) / unit;
    // A loop must lie inside the data and hold a sample; a ping-pong loop
    // needs two to turn round.
    if (kind != NoLoop) {
        if (start >= length || loop == 0) {
            kind = NoLoop;
        } else if (loop > length - start) {
            loop = length - start;
        }
        if (kind == PingPongLoop && loop < 2) kind = ForwardLoop;
    }
    layout.loopKind = kind;
    layout.loopStart = kind ? start : 0;
    layout.loopLength = kind ? loop : 0;
    // Samples behind the loop end are dropped, so the decoded data ends exactly where the loop
    // turns or wraps.
    layout.kept = kind ? start + loop : length;
    // The backward run leaves out both turning points, since they are already there: a loop a b c
    // d gains c b and then repeats from a. The subtraction cannot wrap, because ping-pong loops
    // shorter than 2 have become forward loops.
    layout.appended = kind == PingPongLoop ? loop - 2 : 0;
    return layout;
}

// Bytes one sample takes in the block: kept samples, ping-pong extension and one guard sample. It
// must match how far ConvertInstruments moves nextData for that sample. A sample with no data
// takes nothing, not even a guard.
uint64_t RoomOf(const SampleLayout& layout) {
    if (layout.kept == 0) return 0;
    return (static_cast<uint64_t>(layout.kept) + layout.appended + 1) * sizeof(int16_t);
}

// Fills table with one value per position by joining neighbouring points with integer steps. The
// caller must pass a pointCount of at least 1, because y[0] and x[n - 1] are read unconditionally.
void ExpandEnvelope(const ImageReader& image, uint64_t points, uint8_t pointCount,
                    uint8_t sustainPoint, uint8_t loopStartPoint, uint8_t loopEndPoint,
                    uint8_t type, uint16_t& loopStart, uint16_t& loopEnd, uint16_t& sustain,
                    uint16_t& length, uint8_t* table) {
    uint32_t n = pointCount < MaxEnvelopePoints ? pointCount : MaxEnvelopePoints;
    uint16_t x[MaxEnvelopePoints];
    uint16_t y[MaxEnvelopePoints];
    // Positions must rise and fit the table; values are volumes.
    for (uint32_t i = 0; i < n; ++i) {
        uint16_t position = image.U16(points + 4 * i);
        uint16_t value = image.U16(points + 4 * i + 2);
        if (position > LastEnvelopePosition) position = LastEnvelopePosition;
        // A position that goes backwards is raised to the one before it, which keeps every
        // distance d below at 0 or more.
        if (i > 0 && position < x[i - 1]) position = x[i - 1];
        x[i] = position;
        y[i] = value > MaxEnvelopeValue ? MaxEnvelopeValue : value;
    }
    length = static_cast<uint16_t>(x[n - 1] + 1);
    // Sustain and loop fields number points, while the record stores table positions. A number
    // beyond the points in use counts as not set.
    sustain = (type & EnvelopeSustain) && sustainPoint < n ? x[sustainPoint] : NoEnvelopePoint;
    if ((type & EnvelopeLoop) && loopStartPoint < n && loopEndPoint < n) {
        loopStart = x[loopStartPoint];
        // The loop end is stored one past its point: loop points at positions 10 and 20 give
        // loopStart 10 and loopEnd 21.
        loopEnd = static_cast<uint16_t>(x[loopEndPoint] + 1);
    } else {
        loopEnd = NoEnvelopePoint;
    }
    // Gives the positions before the first point its value, and covers an envelope of a single
    // point, for which the loop below does not run.
    std::memset(table, y[0], EnvelopeTableSize);
    for (uint32_t a = 0; a + 1 < n; ++a) {
        uint32_t b = a + 1;
        int32_t d = x[b] - x[a];
        int32_t e = y[b] > y[a] ? y[b] - y[a] : y[a] - y[b];
        int32_t direction = y[b] > y[a] ? 1 : -1;
        int32_t s = 0;
        int32_t v = y[a];
        // Adds e per position and moves v by one for each whole d collected, so v arrives exactly
        // at y[b]. From value 0 to 10 over 4 positions it writes 2, 5, 7, 10. Two points at the
        // same position give d = 0: the body is skipped, so the inner loop never runs with a zero
        // d, and the earlier point's value stays in the table.
        for (int32_t k = 1; k <= d; ++k) {
            s += e;
            while (s >= d) {
                s -= d;
                v += direction;
            }
            table[x[a] + k] = static_cast<uint8_t>(v);
        }
    }
}

// Only an envelope whose flag is set here gets its table, length and points written; check
// envelopeFlags before reading them.
void ConvertEnvelopes(const ImageReader& image, uint64_t at, InstrumentRecord& record) {
    uint8_t volumeType = image.U8(at + InstVolumeType);
    uint8_t panningType = image.U8(at + InstPanningType);
    uint8_t volumePoints = image.U8(at + InstVolumePointCount);
    uint8_t panningPoints = image.U8(at + InstPanningPointCount);
    record.envelopeFlags = 0;
    // An envelope without points has nothing to play: it stays off.
    if ((volumeType & EnvelopeOn) && volumePoints > 0) {
        record.envelopeFlags |= VolumeEnvelopeOn;
        ExpandEnvelope(image, at + InstVolumePoints, volumePoints, image.U8(at + InstVolumeSustain),
                       image.U8(at + InstVolumeLoopStart), image.U8(at + InstVolumeLoopEnd),
                       volumeType, record.volLoopStart, record.volLoopEnd, record.volSustain,
                       record.volLength, record.volTable);
    }
    if ((panningType & EnvelopeOn) && panningPoints > 0) {
        record.envelopeFlags |= PanningEnvelopeOn;
        ExpandEnvelope(image, at + InstPanningPoints, panningPoints,
                       image.U8(at + InstPanningSustain), image.U8(at + InstPanningLoopStart),
                       image.U8(at + InstPanningLoopEnd), panningType, record.panLoopStart,
                       record.panLoopEnd, record.panSustain, record.panLength, record.panTable);
    }
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit sample data is read as host words");

// Running sums of count 8-bit deltas, each sum the high byte of a 16-bit
// frame. Where the compiler targets SSE2 (every x86-64 build), sixteen a
// step: the prefix sums of a block in four shifted byte adds (which wrap as
// the plain sum does), plus the sum so far in every byte; the plain loop,
// one dependent add a sample, does the rest.
void DecodeDeltas8(const uint8_t* in, uint32_t count, int16_t* out) {
    uint8_t value = 0;
    uint32_t k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;  // the running sum in every byte
    for (; k + 16 <= count; k += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 1));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi8(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi8(x, sums);
        // Each byte under a zero byte: the frame's value x 256.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(zero, x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpackhi_epi8(zero, x));
        // Byte 15 into every byte: doubled to word 7, that word to dword 3, to all.
        sums = _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_unpackhi_epi8(x, x), 0xFF), 0xFF);
    }
    value = static_cast<uint8_t>(_mm_cvtsi128_si32(sums));
#endif
    for (; k < count; ++k) {
        value = static_cast<uint8_t>(value + in[k]);
        out[k] = static_cast<int16_t>(static_cast<uint16_t>(value) << 8);
    }
}

// Running sums of count 16-bit little-endian deltas; with SSE2 eight a step
// in three shifted word adds, as above.
void DecodeDeltas16(const uint8_t* in, uint32_t count, int16_t* out) {
    uint16_t value = 0;
    uint32_t k = 0;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();  // the running sum in every word
    for (; k + 8 <= count; k += 8) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * static_cast<size_t>(k)));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi16(x, sums);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), x);
        sums = _mm_shuffle_epi32(_mm_shufflehi_epi16(x, 0xFF), 0xFF);  // word 7 to all
    }
    value = static_cast<uint16_t>(_mm_cvtsi128_si32(sums));
#endif
    for (; k < count; ++k) {
        uint16_t delta;
        std::memcpy(&delta, in + 2 * static_cast<size_t>(k), sizeof(delta));
        value = static_cast<uint16_t>(value + delta);
        out[k] = static_cast<int16_t>(value);
    }
}

// The kept samples lie inside the image (Measure clamps them to it), so the
// data is read through one bounds check for the whole sample (reading each
// byte through the bounded reader cost a test a byte).
void DecodeSample(const ImageReader& image, uint64_t data, const SampleLayout& layout,
                  int16_t* out) {
    const uint64_t bytes = static_cast<uint64_t>(layout.kept) * (layout.sixteenBit ? 2 : 1);
    if (!image.Holds(data, bytes)) {
        for (uint32_t k = 0; k < layout.kept; ++k) out[k] = 0;
        return;
    }
    if (layout.sixteenBit) DecodeDeltas16(image.data + data, layout.kept, out);
    else DecodeDeltas8(image.data + data, layout.kept, out);
}

// Walks every instrument and its samples in file order, calling visit for
// each instrument with its header offset and sample count. Returns false when
// an instrument has more samples than a keymap can name.
template <typename Visit>
// headersCutShort, if given, counts instrument headers that the image ends
// inside (they read as instruments without samples).
bool WalkInstruments(const ImageReader& image, uint64_t firstInstrument, Visit visit,
                     uint32_t* headersCutShort = nullptr) {
    uint64_t at = firstInstrument;
    for (uint32_t i = 0; i < InstrumentCount; ++i) {
        // The 29 bytes tested reach to the end of the sample count field, the last one needed to
        // tell whether samples follow.
        if (headersCutShort && !image.Holds(at, InstSampleCount + 2)) ++*headersCutShort;
        uint32_t headerSize = image.U32(at + InstHeaderSize);
        uint32_t samples = image.U16(at + InstSampleCount);
        if (samples > MaxSamplesPerInstrument) return false;
        uint64_t sampleHeaders = at + headerSize;
        uint64_t data = sampleHeaders;
        if (samples > 0) {
            uint32_t headerStride = image.U32(at + InstSampleHeaderSize);
            // The sample headers of an instrument stand together, followed by the data of all its
            // samples in the same order. The step between headers comes from the file, not from a
            // fixed size.
            data = sampleHeaders + static_cast<uint64_t>(samples) * headerStride;
            visit(i, at, samples, sampleHeaders, headerStride, data);
            // Skips by the lengths the file states, not the clamped ones, to land on the next
            // instrument. Without samples, the next instrument follows the header directly.
            for (uint32_t j = 0; j < samples; ++j)
                data += image.U32(sampleHeaders + static_cast<uint64_t>(j) * headerStride + SmpLength);
        }
        at = data;
    }
    return true;
}

}  // namespace

bool MeasureInstruments(const ImageReader& image, uint64_t firstInstrument, SampleBlockPlan& plan) {
    for (uint32_t i = 0; i < InstrumentCount; ++i) {
        InstrumentRecord& record = Instruments[i];
        record.envelopeFlags = 0;
        std::memset(record.Keymap, NoSample, KeymapSize);
        // Instruments without samples never get these from the file.
        record.vibratoDepth = 0;
        record.vibratoRate = 0;
        record.vibratoSweep = 0;
        record.fadeout = 0;
        record.vibratoWaveform = WaveformTable;
    }

    uint64_t room = 0;
    uint32_t records = 0;
    bool fits = WalkInstruments(image, firstInstrument,
                                [&](uint32_t, uint64_t, uint32_t samples, uint64_t headers,
                                    uint32_t stride, uint64_t data) {
        for (uint32_t j = 0; j < samples; ++j) {
            uint64_t header = headers + static_cast<uint64_t>(j) * stride;
            SampleLayout layout = Measure(image, header, data);
            if (image.Remaining(data) < image.U32(header + SmpLength)) ++LastLoadReport.samplesCutShort;
            if (layout.hasRecord && records < MaxSampleRecords) {
                room += RoomOf(layout);
                ++records;
            }
            data += image.U32(header + SmpLength);
        }
    }, &LastLoadReport.instrumentsCutShort);
    plan.dataBytes = (room + 7) & ~static_cast<uint64_t>(7);
    plan.records = records;
    return fits;
}

void ConvertInstruments(const ImageReader& image, uint64_t firstInstrument, const SampleBlockPlan& plan,
                        void* block) {
    const uint32_t records = plan.records;
    int16_t* nextData = static_cast<int16_t*>(block);
    Samples = reinterpret_cast<SampleRecord*>(static_cast<uint8_t*>(block) + plan.dataBytes);
    std::memset(Samples, 0, static_cast<size_t>(records) * sizeof(SampleRecord));
    SampleCount = records;

    uint32_t index = 0;
    WalkInstruments(image, firstInstrument, [&](uint32_t i, uint64_t at, uint32_t samples,
                                                uint64_t headers, uint32_t stride, uint64_t data) {
        InstrumentRecord& record = Instruments[i];
        ConvertEnvelopes(image, at, record);
        record.vibratoSweep = image.U8(at + InstVibratoSweep);
        record.vibratoDepth = image.U8(at + InstVibratoDepth);
        record.vibratoRate = image.U8(at + InstVibratoRate);
        record.fadeout = image.U16(at + InstFadeout);
        uint8_t vibratoType = image.U8(at + InstVibratoType);
        // Four waveform rows: other types take the sine.
        record.vibratoWaveform = WaveformTable + (vibratoType < WaveformRows ? vibratoType : 0) * WaveformLength;
        std::memset(record.Keymap, 0, KeymapSize);

        for (uint32_t j = 0; j < samples; ++j) {
            uint64_t header = headers + static_cast<uint64_t>(j) * stride;
            SampleLayout layout = Measure(image, header, data);
            if (layout.hasRecord && index < records) {
                SampleRecord& sample = Samples[index];
                uint8_t volume = image.U8(header + SmpVolume);
                sample.defaultVolume = volume > 64 ? 64 : volume;
                sample.defaultPanning = image.U8(header + SmpPanning);
                sample.pitchOffset = static_cast<int8_t>(image.U8(header + SmpRelativeNote)) * 128 +
                                     static_cast<int8_t>(image.U8(header + SmpFinetune));
                if (layout.kept > 0) {
                    int16_t* out = nextData;
                    DecodeSample(image, data, layout, out);
                    uint32_t K = layout.kept;
                    uint32_t playable = K;
                    if (layout.loopKind == 2) {
                        uint32_t S = layout.loopStart;
                        uint32_t R = layout.loopLength;
                        for (uint32_t k = 0; k < layout.appended; ++k) out[K + k] = out[S + R - 2 - k];
                        playable = S + 2 * R - 2;
                        sample.loopLength = (2 * R - 2) * sizeof(int16_t);
                    } else if (layout.loopKind == 1) {
                        sample.loopLength = layout.loopLength * sizeof(int16_t);
                    }
                    if (layout.loopKind != 0) {
                        sample.sampleFlags = SampleLoops;
                        out[playable] = out[playable - sample.loopLength / sizeof(int16_t)];
                    } else {
                        out[playable] = out[K - 1];
                    }
                    sample.start = out;
                    sample.end = out + playable;
                    nextData = out + playable + 1;
                }
                for (int k = 0; k < KeymapSize; ++k)
                    if (image.U8(at + InstKeymap + k) == j) record.Keymap[k] = static_cast<uint8_t>(index);
                ++index;
            }
            data += image.U32(header + SmpLength);
        }
    });
}
