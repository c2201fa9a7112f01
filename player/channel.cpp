// A channel's note part: triggering and key-off, the envelopes, auto-vibrato
// and fade-out, and the gains and resampling step the mixer reads.
#include "player/records.h"

// Turns pattern cells into the state of a playing channel, and that state into gains and a sample
// step. ProcessCellNote either triggers a note or advances the envelopes of an active one, then
// applies the cell's volume. AdvanceEnvelopes moves the envelopes, auto-vibrato and fade-out on by
// one step and may end the note. UpdateMixValues combines these results with the offsets left by
// the effect commands, so it has to run after both for a change to be heard in the same tick.
Channel Channels[MaxChannels];

namespace {

constexpr int32_t UnitsPerSemitone = 128;
constexpr uint8_t NoEnvelopePanning = 32;
constexpr uint8_t NoEnvelopeVolume = 64;
constexpr int VolumeProductShift = 27;  // 64 x 64 x 64 x 32768 >> 27 = 64
constexpr int32_t MaxVolume = 64;

// Active is cleared first and set again only once an instrument and a sample with data are found,
// so each early return leaves the channel inactive. A cell without an instrument reuses the
// channel's last number.
void RunTrigger(Channel& channel, const PatternCell* cell) {
    uint8_t n = cell->instrument != NoInstrument ? cell->instrument : channel.instrumentNumber;
    channel.channelFlags &= static_cast<uint8_t>(~Active);
    channel.instrumentNumber = n;
    if (n >= InstrumentCount) return;
    const InstrumentRecord& instrument = Instruments[n];
    channel.instrument = &instrument;
    uint8_t s = instrument.Keymap[channel.note];
    if (s >= SampleCount) return;
    const SampleRecord& sample = Samples[s];
    channel.sample = &sample;
    // The sample is already assigned here, so a sample without data can still supply the default
    // volume in ProcessCellNote.
    if (!sample.start) return;
    channel.position = sample.start;
    channel.positionFrac = 0;
    // Clearing Released lets the new note hold at its sustain point again. The other flag bits are
    // kept.
    channel.channelFlags = static_cast<uint8_t>((channel.channelFlags | Active) & ~Released);
    channel.panning = sample.defaultPanning;
    channel.volEnvPos = 0;
    channel.panEnvPos = 0;
    channel.autoVibratoPos = 0;
    channel.autoVibratoSweepLeft = instrument.vibratoSweep;
    channel.autoVibratoRampRest = 0;
    channel.autoVibratoRamp = 0;
    channel.autoVibratoPitch = 0;
    channel.envVolume = (instrument.envelopeFlags & VolumeEnvelopeOn) ? instrument.volTable[0]
                                                                      : NoEnvelopeVolume;
    // The neutral value 32 makes the envelope term in UpdateMixValues zero, leaving the channel's
    // own panning.
    channel.envPanning = (instrument.envelopeFlags & PanningEnvelopeOn) ? instrument.panTable[0]
                                                                        : NoEnvelopePanning;
    channel.fadeVolume = FullFadeVolume;
    // Note 48 gives 48 x 128 = 6144 units, plus the sample's offset.
    channel.pitch = channel.note * UnitsPerSemitone + sample.pitchOffset;
}

// One envelope step. Returns false when a released envelope has ended (the
// caller decides what an end means).
bool StepEnvelope(uint16_t& position, bool released, uint16_t length, uint16_t sustain,
                  uint16_t loopStart, uint16_t loopEnd, const uint8_t* table, uint8_t& value) {
    uint16_t p = position;
    // An unreleased note waits at the sustain point. Once released it moves on, and the end is
    // reported only here.
    if (released) {
        if (p >= length) return false;
    } else if (p == sustain) {
        return true;
    }
    if (p >= length) return true;
    p = static_cast<uint16_t>(p + 1);
    // The loop end is exclusive: with a loop from 4 to 10, position 9 is followed by 4. This also
    // applies after release, so a looping envelope may never report an end.
    if (p == loopEnd) p = loopStart;
    position = p;
    // On reaching the length, the value stays at the last table entry, and a released envelope
    // reports its end on the next step.
    if (p < length) value = table[p];
    return true;
}

}  // namespace

void ProcessCellNote(Channel& channel, const PatternCell* cell) {
    if (cell->cellFlags & HasNote) {
        channel.vibratoPos = 0;
        channel.tremoloPos = 0;
        channel.note = cell->note;
        // With a volume envelope the note goes on in its released state; without one it stops at
        // once.
        if (cell->note == KeyOffNote && (channel.channelFlags & Active)) {
            if (channel.instrument->envelopeFlags & VolumeEnvelopeOn)
                channel.channelFlags |= Released;
            else
                channel.channelFlags = 0;
        }
    }
    // A trigger already loads envelope entry 0, so stepping as well would skip it.
    if (cell->cellFlags & Trigger)
        RunTrigger(channel, cell);
    else if (channel.channelFlags & Active)
        AdvanceEnvelopes(channel);
    // This follows the trigger so that the default volume comes from the newly chosen sample.
    if (cell->cellFlags & HasVolume) {
        if (cell->volume != DefaultVolume)
            channel.volume = cell->volume;
        else if (channel.sample)  // a channel that never had a sample keeps its volume
            channel.volume = channel.sample->defaultVolume;
    }
}

void AdvanceEnvelopes(Channel& channel) {
    const InstrumentRecord& instrument = *channel.instrument;
    bool released = (channel.channelFlags & Released) != 0;
    if (instrument.envelopeFlags & VolumeEnvelopeOn) {
        // An envelope that ends on zero ends the note. One that ends on another level holds it,
        // leaving the fade-out to finish the note.
        if (!StepEnvelope(channel.volEnvPos, released, instrument.volLength, instrument.volSustain,
                          instrument.volLoopStart, instrument.volLoopEnd, instrument.volTable,
                          channel.envVolume) &&
            instrument.volTable[instrument.volLength - 1] == 0) {
            channel.channelFlags &= static_cast<uint8_t>(~Active);
            return;
        }
    }
    if (instrument.envelopeFlags & PanningEnvelopeOn) {
        StepEnvelope(channel.panEnvPos, released, instrument.panLength, instrument.panSustain,
                     instrument.panLoopStart, instrument.panLoopEnd, instrument.panTable,
                     channel.envPanning);
    }

    // The position wraps at 256, which repeats the waveform.
    channel.autoVibratoPos = static_cast<uint8_t>(channel.autoVibratoPos + instrument.vibratoRate);
    int32_t v = FloorDiv(instrument.vibratoWaveform[channel.autoVibratoPos] * instrument.vibratoDepth, 64);
    // The sweep brings the vibrato in gradually. A sweep of 0 sets the count to 0 at the trigger,
    // which skips this block and applies full depth at once.
    if (channel.autoVibratoSweepLeft > 0) {
        --channel.autoVibratoSweepLeft;
        if (channel.autoVibratoSweepLeft > 0) {
            // The ramp grows by about 256 / sweep per tick, with the remainder carried over. For a
            // sweep of 64 it runs 1, 4, 8, 12.
            int32_t r = channel.autoVibratoRampRest + 255;
            do {
                ++channel.autoVibratoRamp;  // 8-bit
                r -= instrument.vibratoSweep;
            } while (r >= 256);
            channel.autoVibratoRampRest = static_cast<uint8_t>(r);
            v = FloorDiv(v * channel.autoVibratoRamp, 256);
        }
    }
    channel.autoVibratoPitch = v;

    if (released) {
        // Comparing first avoids going below zero. From 32768 with a fadeout of 1024, the volume
        // reaches 0 after 32 steps and the channel goes inactive on the 33rd.
        if (channel.fadeVolume < instrument.fadeout) {
            channel.fadeVolume = 0;
            channel.channelFlags &= static_cast<uint8_t>(~Active);
        } else {
            channel.fadeVolume -= instrument.fadeout;
        }
    }
}

void UpdateMixValues(Channel& channel) {
    // At full scale the product is 2^33, which needs 64 bits.
    uint64_t product = static_cast<uint64_t>(Song.GlobalVolume) * channel.volume * channel.envVolume *
                       channel.fadeVolume;
    int32_t v = static_cast<int32_t>(product >> VolumeProductShift) + channel.tremoloVolume;
    if (v < 0) v = 0;
    if (v > MaxVolume) v = MaxVolume;

    if (!(StreamKind & OutputStereo)) {
        channel.leftGain = channel.rightGain = static_cast<uint32_t>(v) * Song.Amplification;
    } else {
        // The swing is the distance to the nearer edge, so the envelope cannot push the panning
        // outside 0 to 256. Panning 192 with envelope value 64 gives 192 + 64 = 256.
        int32_t swing = channel.panning < 128 ? channel.panning : 256 - channel.panning;
        int32_t pe = channel.panning + FloorDiv(swing * (channel.envPanning - 32), 32);
        // The nearer side keeps the full volume and the other loses the difference: position 192
        // at volume 64 gives left 32 and right 64.
        int32_t d = FloorDiv((pe - 128) * v, 128);
        int32_t left = d < 0 ? v : v - d;
        int32_t right = d < 0 ? v + d : v;
        channel.leftGain = static_cast<uint32_t>(left) * Song.Amplification;
        channel.rightGain = static_cast<uint32_t>(right) * Song.Amplification;
    }

    int64_t i = static_cast<int64_t>(channel.pitch) + channel.effectPitch + channel.autoVibratoPitch;
    if (i < 0) i = 0;
    if (i > FrequencyTableSize - 1) i = FrequencyTableSize - 1;
    // The divisions only when the pitch moved to another entry: a held note
    // keeps its step from tick to tick.
    const uint16_t index = static_cast<uint16_t>(i + 1);
    // The index is one above the table entry, so a stepIndex of 0 matches no entry and forces the
    // calculation. Song.MixRate is not part of this check, so a new rate takes effect only after
    // stepIndex is reset.
    if (channel.stepIndex == index) return;
    channel.stepIndex = index;
    // One division: f x 2^32 / MixRate floored has f / MixRate above its
    // low 32 bits and (f mod MixRate) x 2^32 / MixRate in them.
    const uint64_t step = (static_cast<uint64_t>(FrequencyTable[i]) << 32) / Song.MixRate;
    channel.stepInt = static_cast<uint32_t>(step >> 32);
    channel.stepFrac = static_cast<uint32_t>(step);
}
