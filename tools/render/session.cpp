#include "tools/render/session.h"

#include <cstdio>

#include "tools/support/writers.h"
#include "player/render.h"

namespace render {
namespace {

std::function<void()> gObserver;
void CallObserver() {
    if (gObserver) gObserver();
}

// Frames in one half of the stream buffer the player would stream into:
// with LongBuffer a half holds one second.
uint32_t gHalfFrames;

}  // namespace

uint32_t OptionsFor(const Settings& settings) {
    uint32_t options = LongBuffer | KeepImage;
    if (settings.stereo) options |= StereoOutput;
    if (!settings.eightBit) options |= SixteenBitOutput;
    return options;
}

uint32_t Load(const std::vector<uint8_t>& image, const Settings& settings, std::string& message,
              char* nameBuffer) {
    return Load(image.data(), image.size(), settings, message, nameBuffer);
}

uint32_t Load(const uint8_t* data, size_t size, const Settings& settings, std::string& message,
              char* nameBuffer) {
    // The tables are the same for every module: built once in the process.
    static bool tablesBuilt = false;
    if (!tablesBuilt) BuildPitchTables();
    tablesBuilt = true;
    gHalfFrames = settings.rate;
    uint32_t result = ParseModule(data, size, nameBuffer, settings.rate, OptionsFor(settings),
                                  settings.amplification);
    message = result == PlayerOk ? "" : LoadModuleError();
    return result;
}

uint32_t BytesPerFrame() {
    return ((StreamKind & OutputStereo) ? 2u : 1u) * ((StreamKind & Output16) ? 2u : 1u);
}

void Begin(const std::function<void()>& observer) {
    gObserver = observer;
    TickObserver = observer ? CallObserver : nullptr;
    BeginRender();
}

void Render(uint64_t frames, std::vector<uint8_t>& out) {
    const uint32_t perFrame = BytesPerFrame();
    while (frames > 0) {
        uint32_t piece = frames < gHalfFrames ? uint32_t(frames) : gHalfFrames;
        size_t at = out.size();
        out.resize(at + size_t(piece) * perFrame);
        MixFrames(out.data() + at, piece);
        frames -= piece;
    }
}

void Mix(uint8_t* out, uint32_t frames, MixLevels* levels) { MixFrames(out, frames, levels); }

void End() {
    TickObserver = nullptr;
    gObserver = nullptr;
    ReleaseModule();
}

std::string TraceLine() {
    char text[96];
    // The row the next row tick plays: at a pattern's end (one row left to
    // count down) that is row 0 of the next position, not one past the end.
    uint32_t row =
        RowsLeft == 1 ? 0 : uint32_t((RowPointer - OrderPatterns[OrderPosition]) / Song.ChannelCount);
    std::snprintf(text, sizeof text, "%u %u %u", OrderPosition, row, TickCounter);
    std::string line = text;
    for (uint32_t c = 0; c < Song.ChannelCount; ++c) {
        const Channel& ch = Channels[c];
        std::snprintf(text, sizeof text, " | %u %d %d %u %u %u %u %u", ch.channelFlags, ch.pitch,
                      ch.effectPitch, ch.volume, ch.leftGain, ch.rightGain, ch.stepInt, ch.stepFrac);
        line += text;
    }
    return line;
}

std::vector<uint8_t> WavHeader(const Settings& settings, uint32_t dataBytes) {
    tools::WavFormat format;
    format.channels = settings.stereo ? 2 : 1;
    format.bitsPerSample = settings.eightBit ? 8 : 16;
    format.blockAlign = uint16_t(format.channels * format.bitsPerSample / 8);
    format.samplesPerSecond = settings.rate;
    format.bytesPerSecond = settings.rate * format.blockAlign;
    return tools::WavHeader(format, dataBytes);
}

}  // namespace render

namespace render {

ModuleFacts Facts() {
    return ModuleFacts{Song.ChannelCount, InstrumentCount, Song.SongLength, Song.RestartPosition, Song.Speed, Song.Bpm};
}

}  // namespace render
