// What the SDL backend's files share among themselves: the executable's
// options, the one window, the picture the display shows and the hooks
// between the message pump and the display. Not seen by the program.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/emulation/display.h"
#include "platform/platform.h"

namespace sdlhost {

// Set by the process entry from the executable's own options.
struct HostOptions {
    bool windowed = false;               // --window: a window instead of the full screen
    std::vector<emulation::DisplayMode> refused;  // --refuse WxHxB: modes SetDisplayMode turns down
    std::string commandLine;             // what GetCommandLineA returns
};
extern HostOptions Options;

// Starts an SDL subsystem once; true when it is up.
bool StartSubsystem(uint32_t flag);

// The program's one window (any further windows are refused).
SDL_Window* MainSdlWindow();  // null before CreateWindowExA or after destruction
plat::HWND MainWindow();      // its handle, null then too

// The display side, called by the message pump.
void RedrawScreen();        // shows the surface again as it is (expose, resize)
void ForgetWindow();        // the window is going away: drop the renderer
// What each present put in the window, kept from now on (keep) for
// ReadShownPicture: the picture as width x height RGB, one sample from the
// middle of each scaled pixel. False before a present was kept.
void KeepShownPictures(bool keep);
bool ReadShownPicture(std::vector<uint8_t>& rgb, uint32_t width, uint32_t height);

// ---- record.cpp: with VEXMOOR_SDL_RECORD=FOLDER, the run writes each
// presented picture to FOLDER/frames.rgb and its keys and buttons to
// FOLDER/input.script as the headless runner's script, so that a test can
// replay the run there and compare frame by frame.
void StartRecording();   // once the window exists
void NoteModeSet(uint64_t micros);  // when the mode was set, on the kernel's clock
void RecordFrame(uint32_t frame);  // after a vertical blank's present of the program's frame (0: the fill)
uint32_t BlankWaitsSoFar();        // display.cpp: WaitForVerticalBlank calls since the mode was set
uint64_t SoundFramesTaken();       // sound.cpp: frames the device has taken from playing buffers
// sound.cpp, from the message pump: the device went away (SDL's
// SDL_AUDIODEVICEREMOVED of that device), and the retries while it is away.
void SoundDeviceRemoved(SDL_AudioDeviceID which);
void RetrySoundDevice();
void RecordInput(plat::UINT message, plat::WPARAM wParam);

// Placement of a width x height picture scaled by the largest whole number
// that fits into an output of outWidth x outHeight (at least 1), centred.
SDL_Rect FitWholeScale(int width, int height, int outWidth, int outHeight);

// The monitor's refresh, as far as presenting sees it. A present with vsync
// comes back at the monitor's next refresh, so presenting at a blank of the
// emulated display holds the program until then: it presents only when that
// refresh comes before the blank is due or at most LateNs after it, which
// the program's next frame absorbs (its wait is for the blank after). So a
// monitor slower than 60 Hz takes every refresh it offers and the program
// never falls behind its blanks. Without vsync (a virtual X server, an
// unthrottled screen) every blank presents. Times in nanoseconds.
struct HostRefresh {
    static constexpr int64_t LateNs = 1000000000 / 60 / 2;  // half an emulated frame
    int64_t periodNs = 16666667;  // the monitor's refresh period; 0: unknown
    bool waits = false;           // a present waits for the refresh (vsync)
    int64_t lastNs = -1;          // when the last present came back: a refresh
    // Whether to present now, at nowNs, when the program's wait ends at dueNs.
    bool PresentsBefore(int64_t nowNs, int64_t dueNs) const;
    void Presented(int64_t returnedNs) { lastNs = returnedNs; }
};

// Translates one SDL event into window messages for the queue (or into a
// redraw). Returns the number of messages posted.
int TranslateEvent(const SDL_Event& event);

}  // namespace sdlhost
