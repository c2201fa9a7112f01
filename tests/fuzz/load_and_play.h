// What the fuzzer does with one input, also replayed by the regression test:
// load it and, when it loads, play a few dozen ticks in one output kind.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The output kind, mix rate and amplification come from the input's own
// bytes: the first byte of the module name, which the loader only copies.
// A shorter input plays (if it ever loads) with settings byte 0.
constexpr size_t SettingsOffset = 17;
constexpr uint8_t SettingsStereo = 0x01;
constexpr uint8_t SettingsEightBit = 0x02;
constexpr int SettingsRateShift = 2;           // bits 2-3: index into the rates
constexpr int SettingsAmplificationShift = 4;  // bits 4-6: index into the amplifications
// The plain mixing loops even where the CPU runs the vector ones, so that
// both are fuzzed.
constexpr uint8_t SettingsPlainMix = 0x80;

constexpr uint8_t SettingsByte(bool stereo, bool eightBit, uint8_t rate, uint8_t amplification,
                               bool plainMix = false) {
    return uint8_t((stereo ? SettingsStereo : 0) | (eightBit ? SettingsEightBit : 0) |
                   ((rate & 3) << SettingsRateShift) | ((amplification & 7) << SettingsAmplificationShift) |
                   (plainMix ? SettingsPlainMix : 0));
}

// Returns whether the input loaded (and so was played).
bool LoadAndPlay(const uint8_t* data, size_t size);

}  // namespace fuzz
