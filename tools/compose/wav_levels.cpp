/*
 * Reads PCM WAV data into 16-bit samples and judges their levels. ReadWavChannels takes the file
 * apart chunk by chunk, and ReadWav builds on it to get one mono channel. Samples from either can
 * go to MeasureLevels, which fills a Levels in a single pass, and CheckMixLimits turns that into
 * text. The steps share no state: each hands its result on through its arguments or return value.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "tools/compose/wav_levels.h"

namespace compose {

namespace {

double ToDb(double ratio) {
    // The logarithm of 0 is minus infinity, so pure silence gets -999 instead; a ratio of 0.5
    // gives about -6.02.
    return ratio > 0 ? 20.0 * std::log10(ratio) : -999.0;
}

uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

Levels MeasureLevels(const int16_t* samples, size_t count, uint32_t rate, int top) {
    Levels l;
    double sum = 0;
    int64_t total = 0, window = 0;
    size_t quietRun = 0;
    // One second of samples, or all of them when there is less than a second or the rate is 0. It
    // is 0 only when count is 0, and then the loop with the modulo never runs.
    const size_t windowLength = rate && count >= rate ? rate : count;
    // No window mean lies above 1 or below -1, so the first finished window sets both.
    l.windowMeanLow = 1, l.windowMeanHigh = -1;
    for (size_t i = 0; i < count; ++i) {
        const int s = samples[i];
        const int mag = s < 0 ? -s : s;
        if (mag > l.peak) l.peak = mag;
        if (s >= top || s == -32768) ++l.clipped;
        sum += static_cast<double>(s) * s;
        total += s;
        quietRun = mag < SilenceThreshold ? quietRun + 1 : 0;
        if (quietRun > l.longestSilenceSamples) l.longestSilenceSamples = quietRun;
        window += s;
        // Samples after the last full window count only in the whole-file figures: at rate 8000,
        // 20000 samples give two windows and leave 4000 over.
        if ((i + 1) % windowLength == 0) {
            const double m = static_cast<double>(window) / static_cast<double>(windowLength) / 32768.0;
            l.windowMeanLow = std::min(l.windowMeanLow, m);
            l.windowMeanHigh = std::max(l.windowMeanHigh, m);
            window = 0;
        }
    }
    if (count) {
        l.peakDb = ToDb(l.peak / 32768.0);
        l.rmsDb = ToDb(std::sqrt(sum / static_cast<double>(count)) / 32768.0);
        l.mean = static_cast<double>(total) / static_cast<double>(count) / 32768.0;
        l.clippedShare = static_cast<double>(l.clipped) / static_cast<double>(count);
    } else {
        // No window has replaced the start values 1 and -1 here.
        l.windowMeanLow = l.windowMeanHigh = 0;
    }
    l.longestSilence = rate ? static_cast<double>(l.longestSilenceSamples) / rate : 0;
    return l;
}

bool ReadWavChannels(const std::string& path, WavSound& sound, std::string& error) {
    struct stat info {};
    // On Linux a directory can be opened as a stream and fails only when read, so it is caught
    // first to name the true cause.
    if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return error = "cannot read " + path + ": " + std::strerror(EISDIR), false;
    // stat may have left an error of its own, which must not be reported as the reason the open
    // failed.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) return error = "cannot read " + path + ": " + std::strerror(errno ? errno : ENOENT), false;
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4))
        return error = path + ": not a WAV file", false;
    uint16_t channels = 0, bits = 0;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint32_t size = Le32(&b[pos + 4]);
        const size_t body = pos + 8;
        const size_t avail = b.size() - body;
        // A chunk that claims more than the file holds is cut to the bytes present, so a truncated
        // file still yields its complete frames.
        const size_t len = size < avail ? size : avail;
        if (!std::memcmp(&b[pos], "fmt ", 4) && len >= 16) {
            if (Le16(&b[body]) != 1) return error = path + ": not integer PCM", false;
            channels = Le16(&b[body + 2]);
            sound.rate = Le32(&b[body + 4]);
            bits = Le16(&b[body + 14]);
        } else if (!std::memcmp(&b[pos], "data", 4)) {
            // Both stay 0 until a fmt chunk is read, so a data chunk ahead of it ends here too.
            if ((bits != 8 && bits != 16) || channels < 1 || channels > 2)
                return error = path + ": need 8-bit or 16-bit mono or stereo", false;
            const size_t width = bits / 8u;
            const size_t frames = len / (width * channels);
            sound.bits = bits;
            sound.channels.assign(channels, std::vector<int16_t>(frames));
            for (size_t i = 0; i < frames; ++i)
                for (size_t c = 0; c < channels; ++c) {
                    const uint8_t* f = &b[body + (i * channels + c) * width];
                    // 8-bit data is centred on 128: 0 becomes -32768, 128 becomes 0 and 255
                    // becomes 32512, which is Top8Bit.
                    sound.channels[c][i] = static_cast<int16_t>(width == 2 ? Le16(f) : (f[0] - 128) * 256);
                }
            return true;
        }
        // An odd chunk is followed by a pad byte that its size leaves out: size 5 moves on by 6.
        pos = body + size + (size & 1);
    }
    return error = path + ": no data chunk", false;
}

bool ReadWav(const std::string& path, std::vector<int16_t>& samples, uint32_t& rate, std::string& error) {
    WavSound sound;
    if (!ReadWavChannels(path, sound, error)) return false;
    rate = sound.rate;
    samples = sound.channels[0];
    if (sound.channels.size() == 2)
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>((samples[i] + sound.channels[1][i]) / 2);
    return true;
}

// Each broken limit adds its own phrase, so several can be listed. A Levels of no samples fails on
// RMS, its -999 dB being below -20.
std::string CheckMixLimits(const Levels& l) {
    std::string failed;
    if (l.clippedShare > 0.0001) failed += "more than 0.01% of samples clipped; ";
    if (l.rmsDb < -20.0 || l.rmsDb > -12.0) failed += "RMS outside -20..-12 dBFS; ";
    if (l.longestSilence >= 1.0) failed += "a silence of a second or more; ";
    if (std::fabs(l.mean) > MaxMean) failed += "mean (DC offset) beyond 0.002 of full scale; ";
    if (std::fabs(l.windowMeanLow) > MaxWindowMean || std::fabs(l.windowMeanHigh) > MaxWindowMean)
        failed += "a one-second window's mean beyond 0.01 of full scale; ";
    return failed;
}

}  // namespace compose
