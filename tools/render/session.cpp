#include "tools/render/session.h"

#include <cstdio>

#include "host/writers.h"
#include "player/render.h"

namespace render {
namespace {

std::function<void()> gObserver;
void CallObserver() {
    if (gObserver) gObserver();
}

plat::HWND MakeWindow() {
    plat::WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = plat::DefWindowProcA;
    windowClass.lpszClassName = "VexmoorRender";
    plat::RegisterClassA(&windowClass);  // fails harmlessly when already registered
    return plat::CreateWindowExA(0, "VexmoorRender", "vexmoor-render", plat::WS_POPUP, 0, 0, 1, 1,
                                 nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

uint32_t OptionsFor(const Settings& settings) {
    uint32_t options = LongBuffer | KeepImage;
    if (settings.stereo) options |= StereoOutput;
    if (!settings.eightBit) options |= SixteenBitOutput;
    return options;
}

uint32_t Load(const std::vector<uint8_t>& image, const Settings& settings, std::string& message) {
    BuildPitchTables();
    uint32_t result = LoadModule(image.data(), image.size(), nullptr, MakeWindow(), settings.rate,
                                 OptionsFor(settings), settings.amplification);
    message = result == 0 ? "" : LoadModuleError();
    return result;
}

uint32_t BytesPerFrame() {
    return ((PlayerFlags & OutputStereo) ? 2u : 1u) * ((PlayerFlags & Output16) ? 2u : 1u);
}

void Begin(const std::function<void()>& observer) {
    gObserver = observer;
    TickObserver = observer ? CallObserver : nullptr;
    BeginRender();
}

void Render(uint64_t frames, std::vector<uint8_t>& out) {
    const uint32_t perFrame = BytesPerFrame();
    const uint32_t halfFrames = HalfSize / perFrame;
    while (frames > 0) {
        uint32_t piece = frames < halfFrames ? uint32_t(frames) : halfFrames;
        size_t at = out.size();
        out.resize(at + size_t(piece) * perFrame);
        MixFrames(out.data() + at, piece);
        frames -= piece;
    }
}

void End() {
    TickObserver = nullptr;
    gObserver = nullptr;
    FreeModule();
}

std::string TraceLine() {
    char text[96];
    // The row the next row tick plays: at a pattern's end (one row left to
    // count down) that is row 0 of the next position, not one past the end.
    uint32_t row = RowsLeft == 1 ? 0 : uint32_t((RowPointer - OrderPatterns[OrderPosition]) / ChannelCount);
    std::snprintf(text, sizeof text, "%u %u %u", OrderPosition, row, TickCounter);
    std::string line = text;
    for (uint32_t c = 0; c < ChannelCount; ++c) {
        const Channel& ch = Channels[c];
        std::snprintf(text, sizeof text, " | %u %d %d %u %u %u %u %u", ch.channelFlags, ch.pitch,
                      ch.effectPitch, ch.volume, ch.leftGain, ch.rightGain, ch.stepInt, ch.stepFrac);
        line += text;
    }
    return line;
}

std::vector<uint8_t> WavHeader(const Settings& settings, uint32_t dataBytes) {
    host::WavFormat format;
    format.channels = settings.stereo ? 2 : 1;
    format.bitsPerSample = settings.eightBit ? 8 : 16;
    format.blockAlign = uint16_t(format.channels * format.bitsPerSample / 8);
    format.samplesPerSecond = settings.rate;
    format.bytesPerSecond = settings.rate * format.blockAlign;
    return host::WavHeader(format, dataBytes);
}

}  // namespace render
