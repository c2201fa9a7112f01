#include "tools/render/session.h"

#include <cstdio>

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

void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

uint32_t OptionsFor(const Settings& settings) {
    uint32_t options = LongBuffer | KeepImage;
    if (settings.stereo) options |= StereoOutput;
    if (!settings.eightBit) options |= SixteenBitOutput;
    return options;
}

uint32_t Load(const std::vector<uint8_t>& image, const Settings& settings, std::string& message,
              char* nameBuffer) {
    BuildPitchTables();
    gHalfFrames = settings.rate;
    uint32_t result = ParseModule(image.data(), image.size(), nameBuffer, settings.rate, OptionsFor(settings),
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

void Mix(uint8_t* out, uint32_t frames) { MixFrames(out, frames); }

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
    const uint16_t channels = settings.stereo ? 2 : 1;
    const uint16_t bits = settings.eightBit ? 8 : 16;
    const uint16_t align = uint16_t(channels * bits / 8);
    std::vector<uint8_t> h;
    for (char c : std::string("RIFF")) h.push_back(uint8_t(c));
    Put32(h, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) h.push_back(uint8_t(c));
    Put32(h, 16);
    Put16(h, 1);
    Put16(h, channels);
    Put32(h, settings.rate);
    Put32(h, settings.rate * align);
    Put16(h, align);
    Put16(h, bits);
    for (char c : std::string("data")) h.push_back(uint8_t(c));
    Put32(h, dataBytes);
    return h;
}

}  // namespace render

namespace render {

ModuleFacts Facts() {
    return ModuleFacts{Song.ChannelCount, InstrumentCount, Song.SongLength, Song.RestartPosition, Song.Speed, Song.Bpm};
}

}  // namespace render
