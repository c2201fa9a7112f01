// Shared set-up for the intro's in-process tests: a fresh intro with the
// built-in palette expanded, and the golden files. The intro runs alone:
// host.cpp stands in for the program around it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace introtest {

// Every intro buffer, record, palette and shared value back to its start
// value, as at program start.
void ResetIntro();
// ResetIntro, the built-in palette expanded, then IntroPrepare, as the
// program's start-up runs them.
void StartIntro();
// Runs IntroFrame n times.
void RunFrames(int n);

uint32_t Checksum(const void* bytes, size_t size);  // FNV-1a, 32 bits
std::string Hex(uint32_t value);

// Compares lines with tests/intro/golden/name, or writes them there when the
// environment has VEXMOOR_REGENERATE=1.
void CheckGolden(const std::string& name, const std::vector<std::string>& lines);

// The built-in pages split at their end bytes, each with its end byte.
std::vector<std::vector<uint8_t>> Pages();
// Typing frames of a page: one per 20 bytes, its end byte included.
int TypingFrames(size_t bytes);

// Calls of UploadPalette so far, counted by the tests' host (host.cpp).
extern int PaletteUploads;

}  // namespace introtest
