// Instrument and sample conversion, in two steps so that the loader makes
// the sample block as it makes its others: the size first, then the
// conversion into the block.
#pragma once

#include <cstdint>

#include "player/reader.h"
#include "player/records.h"

// The sample block: the converted frames (rounded up to 8 bytes), then the
// sample records.
struct SampleBlockPlan {
    uint64_t dataBytes;
    uint32_t records;  // 0..255
    uint64_t Bytes() const { return dataBytes + static_cast<uint64_t>(records) * sizeof(SampleRecord); }
};

// Starts every instrument record empty and measures the samples of the
// instruments from firstInstrument on, counting the headers and sample data
// that the image cuts short in LastLoadReport. Returns false when an
// instrument has more samples than a keymap can name.
bool MeasureInstruments(const ImageReader& image, uint64_t firstInstrument, SampleBlockPlan& plan);

// Converts the instruments and their samples into block (plan.Bytes(),
// from MeasureInstruments over the same image), setting Samples and
// SampleCount.
void ConvertInstruments(const ImageReader& image, uint64_t firstInstrument, const SampleBlockPlan& plan, void* block);
