// The program's only loop on the main thread: messages, frame pacing, the
// intro's frame, the overlay, presentation, and the exit once the intro asks.
#include "shell/mainloop.h"

#include "intro/intro.h"
#include "player/player.h"
#include "shell/framerate.h"
#include "shell/overlay.h"
#include "shell/present.h"
#include "shell/program.h"
#include "shell/shutdown.h"

int32_t AppActive = 0;
int32_t Paused = 0;

namespace {

// A timeGetTime millisecond; the difference is unsigned 32-bit, so the
// clock's wrap-around is harmless.
uint32_t LastFrameTime = 0;

// One frame: the intro draws, the overlay draws over it, the result is shown.
void RunFrame() {
    plat::DWORD now = plat::timeGetTime();
    if (now - LastFrameTime < FrameInterval) return;
    LastFrameTime = now;
    IntroFrame();
    ++FrameCounter;
    if (OverlayVisible == 1) DrawOverlay();
    PresentFrame();
    plat::NoteFramePresented();
}

}  // namespace

void MainLoop() {
    if (NoSound != 1) StartPlayback();
    for (;;) {
        if (plat::PeekMessageA(&Message, nullptr, 0, 0, plat::PM_NOREMOVE)) {
            // A result of -1 is handled like a message; only WM_QUIT ends here,
            // without any of the shutdown steps.
            if (plat::GetMessageA(&Message, nullptr, 0, 0) == 0) {
                plat::ExitProcess(static_cast<plat::UINT>(Message.wParam));
            }
            plat::TranslateMessage(&Message);
            plat::DispatchMessageA(&Message);
            continue;
        }
        if (AppActive != 1) {
            plat::WaitMessage();
            continue;
        }
        if (Paused == 1) {
            // Paused: the picture stands still but is still presented.
            PresentFrame();
            plat::NoteFramePresented();
        } else {
            RunFrame();
        }
        if (ExitRequest == -1) Shutdown();
    }
}
