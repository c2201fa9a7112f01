// LoadModule and FreeModule: a module with its sound output, made of the
// parsing stages (loader.h) and the output (output.h) in one fixed order.
// The output is opened after the patterns are unpacked and before the
// sample block is taken; freeing closes the output before the blocks go.
#include "player/loader.h"
#include "player/output.h"

namespace {

const char* OutputError(PlayerResult result) {
    return result == NoSoundDevice  ? "the sound device or its stream buffer could not be made"
           : result == NoSoundEvent ? "a sound notification event could not be made"
                                    : "the stream buffer has no notification interface";
}

}  // namespace

PlayerResult LoadModule(const uint8_t* image, size_t imageSize, char* nameBuffer, plat::HWND window,
                        uint32_t mixRate, uint32_t options, uint32_t amplification) {
    FreeModule();
    ImageReader reader = BeginLoad(image, imageSize);
    InstrumentPlace instruments{};
    PlayerResult result = ParseSong(reader, nameBuffer, mixRate, options, instruments);
    if (result == PlayerOk) {
        result = OpenSoundOutput(window, options);
        if (result != PlayerOk) SetLoadError(OutputError(result));
    }
    if (result == PlayerOk) result = ParseInstruments(reader, instruments, amplification);
    if (result != PlayerOk) CloseSoundOutput(false);
    return EndLoad(result, image, options);
}

void FreeModule() {
    if (PlayerFlags & NotLoaded) return;
    StopPlayback();
    CloseSoundOutput(true);
    ReleaseModule();
}
