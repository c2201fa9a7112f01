// What SDL's audio device takes from the looping stream, byte for byte (the
// calls' rules are the contract table's, tests/emulation). SDL's "disk"
// driver plays in real time into a file, so what the device took can be
// read back.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace plat;

// Plays a known pattern through a looping DirectSound buffer and compares it with the samples
// SDL's disk driver wrote to a file. Open comes first: it picks the driver and makes the buffers
// and the two events. FillPattern then writes the stream, and the test plays it, waits on the
// events, closes the device and reads the file back.
constexpr DWORD Rate = 44100;
// 44100 x 0.1 samples of 2 bytes. The whole buffer is two such halves, so this is also its length
// in samples, which FillPattern and the comparison rely on.
constexpr DWORD HalfBytes = 8820;  // 0.1 s of 16-bit mono
constexpr WAVEFORMATEX Mono16 = {WAVE_FORMAT_PCM, 1, Rate, Rate * 2, 2, 16, 0};
// A made-up handle that is not null; no window stands behind it.
HWND const SomeWindow = reinterpret_cast<HWND>(uintptr_t{0x1000});

class SoundStream : public ::testing::Test {
  protected:
    void Open(const char* driver) {
        capture_ = support::TempFolder("sdl-sound") + "/capture.raw";
        // Both variables are set before the first sound call, so they are in place whenever the
        // device is opened.
        SDL_setenv("SDL_AUDIODRIVER", driver, 1);
        SDL_setenv("SDL_DISKAUDIOFILE", capture_.c_str(), 1);
        ASSERT_EQ(DirectSoundCreate(nullptr, &sound_, nullptr), DS_OK);
        ASSERT_EQ(IDirectSound_SetCooperativeLevel(sound_, SomeWindow, DSSCL_PRIORITY), DS_OK);
        // A primary buffer is described without size or format; its format is set by the separate
        // call below.
        DSBUFFERDESC primaryDescription = {20, DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
        ASSERT_EQ(IDirectSound_CreateSoundBuffer(sound_, &primaryDescription, &primary_, nullptr),
                  DS_OK);
        ASSERT_EQ(IDirectSoundBuffer_SetFormat(primary_, &Mono16), DS_OK);
        DSBUFFERDESC description = {20, 0x1C100, 2 * HalfBytes, 0, &Mono16};
        ASSERT_EQ(IDirectSound_CreateSoundBuffer(sound_, &description, &stream_, nullptr), DS_OK);
        void* notify = nullptr;
        ASSERT_EQ(IDirectSoundBuffer_QueryInterface(stream_, IID_IDirectSoundNotify, &notify),
                  DS_OK);
        notify_ = static_cast<LPDIRECTSOUNDNOTIFY>(notify);
        // Auto-reset and not signalled at first: a successful wait uses up the signal, so each
        // wait in the test needs a new one.
        halves_[0] = CreateEventA(nullptr, 0, 0, nullptr);
        halves_[1] = CreateEventA(nullptr, 0, 0, nullptr);
        DSBPOSITIONNOTIFY positions[2] = {{0, halves_[0]}, {HalfBytes, halves_[1]}};
        ASSERT_EQ(IDirectSoundNotify_SetNotificationPositions(notify_, 2, positions), DS_OK);
    }

    // Every sample of the buffer different from silence and from its neighbours.
    void FillPattern() {
        void* first = nullptr;
        void* second = nullptr;
        DWORD firstBytes = 0, secondBytes = 0;
        ASSERT_EQ(IDirectSoundBuffer_Lock(stream_, 0, 2 * HalfBytes, &first, &firstBytes, &second,
                                          &secondBytes, 0),
                  DS_OK);
        // A lock of the whole buffer from offset 0 does not wrap, so everything is in the first
        // part.
        ASSERT_EQ(firstBytes, 2 * HalfBytes);
        ASSERT_EQ(secondBytes, 0u);
        int16_t* samples = static_cast<int16_t*>(first);
        // Values run from 1 to 8820: they fit 16 bits and are never 0, so the first non-zero
        // sample in the capture marks the buffer's start.
        for (DWORD i = 0; i < HalfBytes; ++i) samples[i] = static_cast<int16_t>(1 + i);
        ASSERT_EQ(IDirectSoundBuffer_Unlock(stream_, first, firstBytes, second, secondBytes), DS_OK);
    }

    // Releases in the reverse order of creation. The null checks cover an Open that stopped
    // halfway and a test that has already released something.
    void TearDown() override {
        if (notify_ != nullptr) IDirectSoundNotify_Release(notify_);
        if (stream_ != nullptr) IDirectSoundBuffer_Release(stream_);
        if (primary_ != nullptr) IDirectSoundBuffer_Release(primary_);
        if (sound_ != nullptr) IDirectSound_Release(sound_);
        for (HANDLE event : halves_) {
            if (event != nullptr) CloseHandle(event);
        }
        if (!capture_.empty()) std::remove(capture_.c_str());
    }

    std::string capture_;
    LPDIRECTSOUND sound_ = nullptr;
    LPDIRECTSOUNDBUFFER primary_ = nullptr;
    LPDIRECTSOUNDBUFFER stream_ = nullptr;
    LPDIRECTSOUNDNOTIFY notify_ = nullptr;
    HANDLE halves_[2] = {nullptr, nullptr};
};

TEST_F(SoundStream, TheDeviceTakesTheBufferFromItsStartAndLoops) {
    Open("disk");
    FillPattern();
    ASSERT_EQ(IDirectSoundBuffer_Play(stream_, 0, 0, DSBPLAY_LOOPING), DS_OK);
    // The marks are half a buffer apart, so from the first signal to the fifth four halves go by,
    // the two passes compared below. The 2 second limit turns a stalled device into a failure.
    for (int i = 0; i < 5; ++i) ASSERT_NE(WaitForMultipleObjects(2, halves_, 0, 2000), WAIT_TIMEOUT);
    IDirectSoundBuffer_Stop(stream_);
    IDirectSound_Release(sound_);  // closes the device: the file is complete
    // Keeps TearDown from releasing it a second time.
    sound_ = nullptr;
    std::FILE* file = std::fopen(capture_.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::vector<int16_t> played(Rate * 10);
    // Room for ten seconds, cut down to the samples really read.
    played.resize(std::fread(played.data(), 2, played.size(), file));
    std::fclose(file);
    // Silence while the device waited for Play, then the buffer, twice over.
    size_t start = 0;
    while (start < played.size() && played[start] == 0) ++start;
    ASSERT_GE(played.size(), start + 2 * HalfBytes);
    for (size_t i = 0; i < 2 * HalfBytes; ++i) {
        // Sample 8820 of the capture must be 1 again, right after 8820, with no gap at the loop.
        ASSERT_EQ(played[start + i], static_cast<int16_t>(1 + i % HalfBytes)) << i;
    }
}

}  // namespace
