// The window manager: the shared one (platform/emulation/window_manager.h
// and messages.h) with scripted input, on the virtual clock.
//
// Scripted input (the script's frame numbers count presented frames from 1):
// the events of frame N are queued once N - 1 frames have been noted, the
// events of frame 1 at the first message call. Keys and buttons are posted
// to the focus window (else the active one) as the keyboard and mouse would;
// activation changes are sent, so they are handled inside the next
// PeekMessageA, GetMessageA or WaitMessage, as a message sent from another
// thread is. While the program waits (WaitMessage, or GetMessageA on an empty
// queue) and the next events belong to a later frame, they are delivered at
// once after the vertical blanks of the frames in between have passed.
#include <cstdio>
#include <string>

#include "platform/emulation/display.h"
#include "platform/emulation/messages.h"
#include "platform/emulation/sound.h"
#include "platform/emulation/trace.h"
#include "platform/emulation/window_manager.h"
#include "platform/headless/backend.h"

namespace headless {
namespace {

using namespace plat;
using emulation::PostInput;
using emulation::SendLater;

size_t gScriptNext = 0;
uint8_t gIcon;  // an address stands in for the handle

void PressKey(HWND window, WPARAM key) {
    emulation::PostKey(window, key, true, false, false);
    emulation::PostKey(window, key, false, false, false);
}

void Inject(const ScriptEvent& event) {
    HWND window = emulation::InputWindow();
    emulation::TraceCall("script line %u: frame %u event %u", event.line, event.frame, unsigned(event.kind));
    switch (event.kind) {
    case EventKind::Esc: PressKey(window, VK_ESCAPE); break;
    case EventKind::Space: PressKey(window, VK_SPACE); break;
    case EventKind::Pause: PressKey(window, VK_PAUSE); break;
    case EventKind::Key: PressKey(window, event.value); break;
    case EventKind::LButton:
        PostInput(window, WM_LBUTTONDOWN, emulation::MK_LBUTTON, 0);
        PostInput(window, WM_LBUTTONUP, 0, 0);
        break;
    case EventKind::RButton:
        PostInput(window, WM_RBUTTONDOWN, emulation::MK_RBUTTON, 0);
        PostInput(window, WM_RBUTTONUP, 0, 0);
        break;
    case EventKind::AltF4:
        emulation::PostKey(window, VK_MENU, true, true, false);
        emulation::PostKey(window, VK_F4, true, true, false);
        break;
    case EventKind::Deactivate:
        // The exclusive display is taken away with the activation.
        if (emulation::NoteActivation(false)) emulation::LosePrimarySurface();
        break;
    case EventKind::Activate:
        emulation::NoteActivation(true);
        break;
    case EventKind::Quit: emulation::PostQuit(event.value); break;
    case EventKind::LoseSurface: emulation::LosePrimarySurface(); break;
    case EventKind::LoseSound: emulation::LoseSoundBuffers(); break;
    }
}

// Nothing queued and the program waits: let the next scripted frame come.
void WaitForInput() {
    DeliverDueScript();
    if (emulation::AnythingQueued()) return;
    const auto& script = gConfig.script;
    if (gScriptNext < script.size()) {
        const uint32_t frame = script[gScriptNext].frame;
        const uint32_t next = FramesPresented() + 1;
        if (frame > next) AdvanceTo(NowMicros() + VerticalBlankPeriodMicros(frame - next));
        while (gScriptNext < script.size() && script[gScriptNext].frame == frame) {
            Inject(script[gScriptNext++]);
        }
        return;
    }
    if (gConfig.timeLimitUs != 0) AdvanceTo(UINT64_MAX);  // music plays on until the limit
    EndRun(ExitStuck, "the program waits for a message and the script has no more events");
}

}  // namespace

void DeliverDueScript() {
    const auto& script = gConfig.script;
    const uint32_t next = FramesPresented() + 1;
    while (gScriptNext < script.size() && script[gScriptNext].frame <= next) Inject(script[gScriptNext++]);
}

void ResetWindows() {
    emulation::ResetWindowManager();
    gScriptNext = 0;
}

}  // namespace headless

namespace emulation {

using namespace plat;

bool WindowMade(HWND, const WNDCLASSA&, const char*, void**) { return true; }
void WindowGone(HWND, void*) {}
RECT PaintArea(void*, const RECT& made) { return made; }
void CursorShown(HCURSOR) {}
HICON ProgramIcon() { return &headless::gIcon; }
void PumpInput() { headless::DeliverDueScript(); }
void PolledNothing() { headless::AdvanceTo(headless::NowMicros() + headless::gConfig.pollCostUs); }
bool AwaitInput() {
    headless::WaitForInput();
    return true;
}
POINT PointerPosition() { return POINT{0, 0}; }  // no pointer moves here

// The box on standard output: its caption, then its text.
void ShowMessageBox(HWND, const char* caption, const std::string& text) {
    std::string shown = std::string(caption) + '\n' + text;
    if (shown.back() != '\n') shown += '\n';
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fflush(stdout);
}

}  // namespace emulation
