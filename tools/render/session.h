// Rendering a module on the calling thread, exactly as the player fills its
// stream: the first tick, then the halves in play order. Shared by the
// vexmoor-render tool, the player's tests, its benchmarks and the fuzzer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct MixLevels;

namespace render {

struct Settings {
    uint32_t rate = 44100;
    bool stereo = false;
    bool eightBit = false;
    uint32_t amplification = 7;
};

// LoadModule options for these settings (always LongBuffer and KeepImage).
uint32_t OptionsFor(const Settings& settings);

// BuildPitchTables and the module parsed as LoadModule parses it, without
// the sound output (no window, no sound device). Returns the load result;
// message says what went wrong; nameBuffer, if given, gets the module's
// name (21 bytes). A module loaded with LoadModule must have been freed
// with FreeModule first.
uint32_t Load(const std::vector<uint8_t>& image, const Settings& settings, std::string& message,
              char* nameBuffer = nullptr);
// The same for size bytes at data (a mapped file), which must stay until End.
uint32_t Load(const uint8_t* data, size_t size, const Settings& settings, std::string& message,
              char* nameBuffer = nullptr);

// The start of playback (first tick), then frames of output appended to out
// in half-buffer pieces. The observer, if set, runs after every PlayerTick
// (the first one included).
void Begin(const std::function<void()>& observer = nullptr);
void Render(uint64_t frames, std::vector<uint8_t>& out);
// frames of output into out (BytesPerFrame each), adding their levels to
// levels when given.
void Mix(uint8_t* out, uint32_t frames, MixLevels* levels = nullptr);
uint32_t BytesPerFrame();
void End();  // the parsed module released; observer cleared

// One trace line for the state as it stands now (no line end):
// ORDERPOS ROW TICKCOUNTER then "| channelFlags pitch effectPitch volume
// leftGain rightGain stepInt stepFrac" for each channel.
std::string TraceLine();

// A 44-byte PCM WAV header for data bytes of the output format.
std::vector<uint8_t> WavHeader(const Settings& settings, uint32_t dataBytes);

}  // namespace render

namespace render {

// What the loaded module holds, as the player took it.
struct ModuleFacts {
    uint32_t channels, instruments, orders, restart, speed, tempo;
};
ModuleFacts Facts();

}  // namespace render
