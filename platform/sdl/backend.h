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
void RecordFrame();      // after each vertical blank's present
void RecordInput(plat::UINT message, plat::WPARAM wParam);

// Placement of a width x height picture scaled by the largest whole number
// that fits into an output of outWidth x outHeight (at least 1), centred.
SDL_Rect FitWholeScale(int width, int height, int outWidth, int outHeight);

// Keeps presentation to the display's refresh when presenting does not wait
// for it (no vsync from the driver, as on a virtual X server): after a
// present that came back before a refresh period had passed since the last
// one, the caller sleeps until that period is over. Presents that do wait
// for the refresh are left alone. Times in nanoseconds.
struct RefreshPacer {
    int64_t periodNs = 16666667;  // 60 Hz until the display says otherwise
    int64_t lastNs = -1;          // when the last refresh was taken to happen
    // Called right after a present returned at nowNs; returns the time to
    // sleep until (nowNs when no sleep is needed).
    int64_t AfterPresent(int64_t nowNs);
};

// Translates one SDL event into window messages for the queue (or into a
// redraw). Returns the number of messages posted.
int TranslateEvent(const SDL_Event& event);

}  // namespace sdlhost
