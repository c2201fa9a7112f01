// Parsing: checks an XM image, reads the song values and the order list,
// unpacks every pattern into fixed 8-byte cells with internal command
// numbers, and has the instruments converted.
#include <cstring>

#include "player/loader.h"

#include "player/instruments.h"

uint8_t PlayerFlags = NotLoaded;

SongValues Song;
uint8_t StreamKind;
const PatternCell* OrderPatterns[256];
uint8_t OrderRows[256];

uint32_t InstrumentCount;
InstrumentRecord* Instruments;
int32_t* MixAccumulator;

LoadReport LastLoadReport;

namespace {

PatternCell* PatternBlock;
void* SampleBlock;

const char* LoadError = "";

// Offsets of the module header.
constexpr uint64_t IdTextOffset = 0;
constexpr uint64_t NameOffset = 17;
constexpr uint64_t MarkerOffset = 37;
constexpr uint64_t HeaderSizeOffset = 60;
constexpr uint64_t SongLengthOffset = 64;
constexpr uint64_t RestartOffset = 66;
constexpr uint64_t ChannelsOffset = 68;
constexpr uint64_t PatternsOffset = 70;
constexpr uint64_t InstrumentsOffset = 72;
constexpr uint64_t TempoOffset = 76;
constexpr uint64_t BpmOffset = 78;
constexpr uint64_t OrderTableOffset = 80;
constexpr uint8_t Marker = 0x1A;
constexpr char IdText[] = "Extended Module: ";
constexpr size_t IdTextLength = 17;
constexpr size_t NameLength = 20;

// Pattern header: length, rows and packed size; 9 bytes are read.
constexpr uint64_t PatternRowsOffset = 5;
constexpr uint64_t PatternPackedOffset = 7;
constexpr uint64_t PatternHeaderBytesRead = 9;

// Only order entries 0..255 exist, so patterns from 256 on are never played;
// they are walked over to find the instruments but not unpacked.
constexpr uint32_t MaxStoredPatterns = 256;
constexpr uint32_t MaxRows = 256;
constexpr uint32_t MaxInstrumentRecords = 255;  // cell numbers 0..254, 0xFF none

struct PatternPlace {
    uint64_t data;       // packed data offset in the image
    uint32_t packed;     // packed data bytes
    uint32_t rows;       // 1..256
    uint32_t firstCell;  // index in the pattern block
};
PatternPlace Patterns[MaxStoredPatterns];

// EffectRemap: XM effect 0..0x21, then 0x22 + x for Ex -> internal command.
constexpr uint8_t EffectRemap[50] = {
    0,          // 0x00 0 arpeggio
    1,          // 0x01 1 portamento up
    2,          // 0x02 2 portamento down
    3,          // 0x03 3 tone portamento
    4,          // 0x04 4 vibrato
    5,          // 0x05 5 tone portamento + volume slide
    6,          // 0x06 6 vibrato + volume slide
    7,          // 0x07 7 tremolo
    8,          // 0x08 8 set panning
    9,          // 0x09 9 sample offset
    10,         // 0x0A A volume slide
    NoCommand,  // 0x0B B position jump
    12,         // 0x0C C set volume
    13,         // 0x0D D pattern break
    NoCommand,  // 0x0E E (through 0x22 + x)
    14,         // 0x0F F set speed
    15,         // 0x10 G set global volume
    NoCommand,  // 0x11 H
    NoCommand,  // 0x12 I
    NoCommand,  // 0x13 J
    NoCommand,  // 0x14 K
    NoCommand,  // 0x15 L
    NoCommand,  // 0x16 M
    NoCommand,  // 0x17 N
    NoCommand,  // 0x18 O
    NoCommand,  // 0x19 P
    NoCommand,  // 0x1A Q
    NoCommand,  // 0x1B R
    NoCommand,  // 0x1C S
    NoCommand,  // 0x1D T
    NoCommand,  // 0x1E U
    NoCommand,  // 0x1F V
    NoCommand,  // 0x20 W
    21,         // 0x21 X extra-fine portamento
    NoCommand,  // 0x22 E0
    22,         // 0x23 E1 fine portamento up
    23,         // 0x24 E2 fine portamento down
    NoCommand,  // 0x25 E3
    NoCommand,  // 0x26 E4
    NoCommand,  // 0x27 E5
    NoCommand,  // 0x28 E6
    NoCommand,  // 0x29 E7
    NoCommand,  // 0x2A E8
    NoCommand,  // 0x2B E9
    31,         // 0x2C EA fine volume slide up
    32,         // 0x2D EB fine volume slide down
    NoCommand,  // 0x2E EC
    34,         // 0x2F ED note delay
    NoCommand,  // 0x30 EE
    NoCommand,  // 0x31 EF
};
static_assert(sizeof(EffectRemap) == 50, "one entry per XM effect and extended effect");
constexpr uint8_t LastEffectType = 0x21;
constexpr uint8_t ExtendedEffect = 0x0E;
constexpr uint8_t ExtendedBase = 0x22;

// VolumeColumnRemap: (v - 0x60) / 16 -> command and parameter shift.
struct VolumeColumnEntry {
    uint8_t command;
    uint8_t shift;
};
constexpr VolumeColumnEntry VolumeColumnRemap[10] = {
    {10, 0},         // 0 6x volume slide down
    {10, 4},         // 1 7x volume slide up
    {32, 0},         // 2 8x fine volume slide down
    {31, 0},         // 3 9x fine volume slide up
    {NoCommand, 4},  // 4 Ax vibrato speed
    {4, 0},          // 5 Bx vibrato depth
    {8, 4},          // 6 Cx set panning
    {NoCommand, 0},  // 7 Dx panning slide left
    {NoCommand, 4},  // 8 Ex panning slide right
    {3, 4},          // 9 Fx tone portamento
};
static_assert(sizeof(VolumeColumnRemap) / sizeof(VolumeColumnRemap[0]) == 10,
              "one entry per volume-column command");

// Packed pattern data: bytes past the pattern's data (or the image) read as 0,
// which unpacks as an empty field.
struct PackedSource {
    const ImageReader& image;
    uint64_t at;
    uint64_t stop;
    uint8_t Next() {
        uint8_t value = at < stop ? image.U8(at) : 0;
        ++at;
        return value;
    }
};

constexpr uint8_t PackingByte = 0x80;
constexpr uint8_t PackedNote = 0x01;
constexpr uint8_t PackedInstrument = 0x02;
constexpr uint8_t PackedVolume = 0x04;
constexpr uint8_t PackedEffectType = 0x08;
constexpr uint8_t PackedEffectParam = 0x10;
constexpr uint8_t XmKeyOff = 97;

void UnpackCell(PackedSource& source, PatternCell& cell) {
    uint8_t first = source.Next();
    uint8_t present;
    bool firstIsNote;
    if (first & PackingByte) {
        present = first & 0x1F;
        firstIsNote = false;
    } else {
        present = 0x1F;
        firstIsNote = true;
    }
    cell = PatternCell{0, 0, 0, 0, 0, 0, 0, 0};
    bool realNote = false;
    bool keyOff = false;
    if (present & PackedNote) {
        uint8_t n = firstIsNote ? first : source.Next();
        if (n >= 1 && n <= 96) {
            cell.cellFlags = HasNote | Trigger;
            cell.note = static_cast<uint8_t>(n - 1);
            cell.instrument = NoInstrument;
            realNote = true;
        } else if (n == XmKeyOff) {
            cell.cellFlags = HasNote;
            cell.note = KeyOffNote;
            keyOff = true;
        }
    }
    if (present & PackedInstrument) {
        uint8_t i = source.Next();
        if (!keyOff && i >= 1) {
            if (realNote) cell.instrument = static_cast<uint8_t>(i - 1);
            cell.cellFlags |= HasVolume;
            cell.volume = DefaultVolume;
        }
    }
    if (present & PackedVolume) {
        uint8_t v = source.Next();
        if (v >= 0x10 && v <= 0x50) {
            cell.cellFlags |= HasVolume;
            cell.volume = static_cast<uint8_t>(v - 0x10);
        } else if (v >= 0x60) {
            const VolumeColumnEntry& entry = VolumeColumnRemap[(v - 0x60) >> 4];
            if (entry.command == NoCommand) {
                ++LastLoadReport.droppedVolumeCells[(v - 0x60) >> 4];
            } else {
                cell.cellFlags |= HasVolumeCommand;
                cell.volumeCommand = entry.command;
                cell.volumeParam = static_cast<uint8_t>((v & 0x0F) << entry.shift);
                if (entry.command == Command::TonePorta) cell.cellFlags &= ~Trigger;
            }
        }
    }
    if (present & (PackedEffectType | PackedEffectParam)) {
        uint8_t type = (present & PackedEffectType) ? source.Next() : 0;
        uint8_t param = (present & PackedEffectParam) ? source.Next() : 0;
        if ((type != 0 || param != 0) && type > LastEffectType) ++LastLoadReport.unknownEffectCells;
        if ((type != 0 || param != 0) && type <= LastEffectType) {
            uint8_t index = type;
            if (type == ExtendedEffect) {
                index = static_cast<uint8_t>(ExtendedBase + (param >> 4));
                param &= 0x0F;
            }
            uint8_t command = EffectRemap[index];
            if (command == NoCommand) ++LastLoadReport.droppedEffectCells[index];
            if (command != NoCommand) {
                if ((cell.cellFlags & HasVolumeCommand) && cell.volumeCommand == command) {
                    cell.volumeParam = param;
                } else {
                    cell.cellFlags |= HasEffect;
                    cell.effect = command;
                    cell.effectParam = param;
                    if (command == Command::TonePorta || command == Command::TonePortaVolumeSlide)
                        cell.cellFlags &= ~Trigger;
                }
            }
        }
    }
}

void* AllocateBlock(uint64_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > SIZE_MAX) return nullptr;
    return plat::GlobalAlloc(plat::GMEM_FIXED, static_cast<size_t>(bytes));
}

PlayerResult Refuse(const char* reason) {
    LoadError = reason;
    return UnplayableModule;
}

}  // namespace

PlayerResult ParseSong(const ImageReader& image, char* nameBuffer, uint32_t mixRate, uint32_t options,
                       InstrumentPlace& instruments) {
    if (!image.Holds(0, MarkerOffset + 1) ||
        std::memcmp(image.data + IdTextOffset, IdText, IdTextLength) != 0 ||
        image.U8(MarkerOffset) != Marker) {
        LoadError = "not an XM module: the \"Extended Module: \" text or the 0x1A byte is missing";
        return NotAnXmImage;
    }
    if (nameBuffer) {
        std::memcpy(nameBuffer, image.data + NameOffset, NameLength);
        nameBuffer[NameLength] = 0;
        for (size_t i = NameLength; i > 0 && nameBuffer[i - 1] == ' '; --i) nameBuffer[i - 1] = 0;
    }

    uint32_t songLength = image.U16(SongLengthOffset);
    uint32_t restart = image.U16(RestartOffset);
    uint32_t channels = image.U16(ChannelsOffset);
    uint32_t patternCount = image.U16(PatternsOffset);
    uint32_t instrumentCount = image.U16(InstrumentsOffset);
    if (channels == 0 || channels > MaxChannels)
        return Refuse("the module has no channels or more than 32");
    if (patternCount == 0) return Refuse("the module has no patterns");
    if (songLength == 0) return Refuse("the module's song length is 0");
    if (image.U8(BpmOffset) == 0) return Refuse("the module's BPM is 0 (low byte)");
    if (mixRate == 0) return Refuse("the mix rate is 0");

    // The order list has 256 entries: a longer song plays the 256.
    Song.SongLength = static_cast<uint16_t>(songLength > 256 ? 256 : songLength);
    // A restart beyond the song would play a position that has no entry.
    Song.RestartPosition = static_cast<uint8_t>(restart < Song.SongLength ? restart : 0);
    Song.ChannelCount = channels;
    Song.Speed = image.U8(TempoOffset);
    Song.Bpm = image.U8(BpmOffset);
    Song.MixRate = mixRate;
    uint64_t perTick = static_cast<uint64_t>(mixRate) * 5 / (static_cast<uint32_t>(Song.Bpm) * 2);
    Song.SamplesPerTick = perTick == 0 ? 1 : static_cast<uint32_t>(perTick);

    // The mixer works in the output's format; its accumulator holds a tick.
    StreamKind = static_cast<uint8_t>(((options & StereoOutput) ? OutputStereo : 0) |
                                      ((options & SixteenBitOutput) ? Output16 : 0));
    uint64_t accumulatorValues =
        static_cast<uint64_t>(Song.SamplesPerTick) * ((StreamKind & OutputStereo) ? 2 : 1);
    MixAccumulator = static_cast<int32_t*>(AllocateBlock(accumulatorValues * sizeof(int32_t)));
    if (!MixAccumulator) {
        LoadError = "out of memory (mix accumulator)";
        return OutOfMemory;
    }

    // Pattern pre-scan: the next header follows this one's header and data.
    uint64_t at = HeaderSizeOffset + image.U32(HeaderSizeOffset);
    uint32_t storedPatterns = patternCount < MaxStoredPatterns ? patternCount : MaxStoredPatterns;
    uint64_t cells = 0;
    for (uint32_t p = 0; p < patternCount; ++p) {
        if (!image.Holds(at, PatternHeaderBytesRead))
            return Refuse("a pattern header lies outside the image (truncated module)");
        uint32_t headerLength = image.U32(at);
        uint32_t rows = image.U16(at + PatternRowsOffset);
        uint32_t packed = image.U16(at + PatternPackedOffset);
        if (p < storedPatterns) {
            // 1 to 256 rows is what the 8-bit row count can play.
            if (rows == 0) rows = 1;
            if (rows > MaxRows) rows = MaxRows;
            Patterns[p] = PatternPlace{at + headerLength, packed, rows, static_cast<uint32_t>(cells)};
            cells += static_cast<uint64_t>(rows) * Song.ChannelCount;
        }
        at += static_cast<uint64_t>(headerLength) + packed;
    }
    instruments = InstrumentPlace{at};

    uint32_t orderPlaces[256];
    for (uint32_t position = 0; position < 256; ++position) {
        uint32_t pattern = image.U8(OrderTableOffset + (position < Song.SongLength ? position : 0));
        if (pattern >= patternCount) pattern = patternCount - 1;
        orderPlaces[position] = Patterns[pattern].firstCell;
        OrderRows[position] = static_cast<uint8_t>(Patterns[pattern].rows);  // 256 -> 0
    }

    PatternBlock = static_cast<PatternCell*>(AllocateBlock(cells * sizeof(PatternCell)));
    if (!PatternBlock) {
        LoadError = "out of memory (pattern block)";
        return OutOfMemory;
    }
    for (uint32_t position = 0; position < 256; ++position)
        OrderPatterns[position] = PatternBlock + orderPlaces[position];

    InstrumentCount = instrumentCount < MaxInstrumentRecords ? instrumentCount : MaxInstrumentRecords;
    Instruments = static_cast<InstrumentRecord*>(
        AllocateBlock(static_cast<uint64_t>(InstrumentCount) * sizeof(InstrumentRecord)));
    if (!Instruments) {
        LoadError = "out of memory (instrument block)";
        return OutOfMemory;
    }

    for (uint32_t p = 0; p < storedPatterns; ++p) {
        const PatternPlace& place = Patterns[p];
        PackedSource source{image, place.data, place.data + place.packed};
        if (!image.Holds(place.data, place.packed)) ++LastLoadReport.patternsCutShort;
        PatternCell* cell = PatternBlock + place.firstCell;
        uint32_t count = place.rows * Song.ChannelCount;
        if (place.packed == 0) {
            std::memset(cell, 0, count * sizeof(PatternCell));
            continue;
        }
        for (uint32_t c = 0; c < count; ++c) UnpackCell(source, cell[c]);
    }

    return PlayerOk;
}

PlayerResult ParseInstruments(const ImageReader& image, const InstrumentPlace& instruments,
                              uint32_t amplification) {
    SampleBlockPlan plan{};
    if (!MeasureInstruments(image, instruments.first, plan)) return Refuse("an instrument has more than 256 samples");
    SampleBlock = AllocateBlock(plan.Bytes());
    if (!SampleBlock) {
        LoadError = "out of memory (sample block)";
        return OutOfMemory;
    }
    ConvertInstruments(image, instruments.first, plan, SampleBlock);
    Song.Amplification = amplification;
    return PlayerOk;
}

void SetLoadError(const char* reason) { LoadError = reason; }
const char* LoadModuleError() { return LoadError; }

void ReleaseModuleBlocks() {
    if (SampleBlock) plat::GlobalFree(SampleBlock);
    SampleBlock = nullptr;
    Samples = nullptr;
    SampleCount = 0;
    if (Instruments) plat::GlobalFree(Instruments);
    Instruments = nullptr;
    InstrumentCount = 0;
    if (PatternBlock) plat::GlobalFree(PatternBlock);
    PatternBlock = nullptr;
    if (MixAccumulator) plat::GlobalFree(MixAccumulator);
    MixAccumulator = nullptr;
    // The channels must not keep pointing into blocks that are gone.
    for (Channel& channel : Channels) {
        channel.sample = nullptr;
        channel.instrument = nullptr;
        channel.delayedCell = nullptr;
        channel.channelFlags = 0;
    }
}

PlayerResult ParseModule(const uint8_t* image, size_t imageSize, char* nameBuffer, uint32_t mixRate,
                         uint32_t options, uint32_t amplification) {
    ReleaseModule();
    ImageReader reader = BeginLoad(image, imageSize);
    InstrumentPlace instruments{};
    PlayerResult result = ParseSong(reader, nameBuffer, mixRate, options, instruments);
    if (result == PlayerOk) result = ParseInstruments(reader, instruments, amplification);
    return EndLoad(result, image, options);
}

void ReleaseModule() {
    if (PlayerFlags & NotLoaded) return;
    ReleaseModuleBlocks();
    PlayerFlags = NotLoaded;
}
