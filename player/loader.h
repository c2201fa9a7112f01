// Parsing a module into the player's records, without the sound output: the
// stages that LoadModule runs with the output opened between the song and
// the instruments, and ParseModule, the stages alone, for the render tool,
// the tests and the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/reader.h"
#include "player/records.h"

// The reason text of the last refusal (static storage).
void SetLoadError(const char* reason);
// The loader's blocks, released in reverse order of making.
void ReleaseModuleBlocks();

// The start of every load: NotLoaded alone, no error text, the song values
// at their start, and a reader over the image (empty for a null image).
inline ImageReader BeginLoad(const uint8_t* image, size_t imageSize) {
    PlayerFlags = NotLoaded;
    SetLoadError("");
    Song = {};
    LastLoadReport = {};
    return ImageReader{image, image ? imageSize : 0};
}

// Where the instrument headers begin, found by ParseSong.
struct InstrumentPlace {
    uint64_t first;  // image offset of the first instrument header
};

// The song stage: the name, the song values, the order table and the
// pattern cells, with the mix accumulator, pattern and instrument blocks.
PlayerResult ParseSong(const ImageReader& image, char* nameBuffer, uint32_t mixRate, uint32_t options,
                       InstrumentPlace& instruments);

// The instrument stage: the instruments with their samples in the sample
// block, then the amplification.
PlayerResult ParseInstruments(const ImageReader& image, const InstrumentPlace& instruments,
                              uint32_t amplification);

// The end of every load: after a failure the blocks are released and
// NotLoaded stays; after success NotLoaded is cleared. Without KeepImage the
// image is handed to GlobalFree. Returns result.
inline PlayerResult EndLoad(PlayerResult result, const uint8_t* image, uint32_t options) {
    if (result != PlayerOk) {
        ReleaseModuleBlocks();
        PlayerFlags = NotLoaded;
    } else {
        PlayerFlags &= static_cast<uint8_t>(~NotLoaded);
    }
    if (!(options & KeepImage) && image) plat::GlobalFree(const_cast<uint8_t*>(image));
    return result;
}

// BeginLoad, both stages and EndLoad: a module in the records and no sound
// output, so StartPlayback refuses it. A module loaded before with
// LoadModule must have been freed with FreeModule.
PlayerResult ParseModule(const uint8_t* image, size_t imageSize, char* nameBuffer, uint32_t mixRate,
                         uint32_t options, uint32_t amplification);
// Releases the blocks of a parsed module and sets NotLoaded; nothing while
// NotLoaded is set. FreeModule ends with it.
void ReleaseModule();
