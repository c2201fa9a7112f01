// The program's only loop on the main thread: messages, frame pacing, the
// intro's frame, the overlay, presentation, and the orderly exit.
#include "shell/mainloop.h"

#include "intro/intro.h"
#include "player/player.h"
#include "shell/display.h"
#include "shell/overlay.h"
#include "shell/present.h"
#include "shell/shared.h"

int32_t AppActive = 0;
int32_t Paused = 0;
uint32_t FrameCounter = 0;
uint32_t FrameInterval = 0;
char DigitBuffer[10];
plat::MSG Message = {};

namespace {

// The measured rate is divided by this to get the least frame interval, so
// frames are only held back when presentation runs far above the refresh.
constexpr uint32_t TargetRate = 60;
constexpr uint32_t MeasurePeriod = 1000;  // milliseconds between measurements

// Times are timeGetTime milliseconds; differences are unsigned 32-bit, so
// the clock's wrap-around is harmless.
uint32_t LastFrameTime = 0;
uint32_t LastMeasureTime = 0;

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

void MeasureFrameRate() {
    plat::DWORD now = plat::timeGetTime();
    uint32_t elapsed = now - LastMeasureTime;
    if (elapsed < MeasurePeriod) return;
    LastMeasureTime = now;
    uint32_t rate = static_cast<uint32_t>(static_cast<uint64_t>(FrameCounter) * 1000u / elapsed);
    FrameInterval = rate >= TargetRate ? rate / TargetRate : 0;
    FormatDecimal10(rate + 1);  // the status line shows the last three digits
    FrameCounter = 0;
}

void FormatDecimal10(uint32_t n) {
    for (int i = 9; i >= 0; --i) {
        DigitBuffer[i] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
}

char* AppendDecimal(uint32_t n, char* text) {
    FormatDecimal10(n);
    int i = 6;  // the last four of the ten digits, leading zeros skipped
    while (i < 10 && DigitBuffer[i] == '0') ++i;
    for (; i < 10; ++i) *text++ = DigitBuffer[i];
    return text;
}

void Shutdown() {
    if (PrimarySurface != nullptr) {
        plat::IDirectDrawSurface_Blt(PrimarySurface, nullptr, nullptr, nullptr,
                                     plat::DDBLT_COLORFILL, &FillEffects);
    }
    if (NoSound != 1) {
        StopPlayback();
        FreeModule();
    }
    plat::ShowWindow(MainWindow, plat::SW_HIDE);
    ReleaseDisplayObjects();
    plat::ExitProcess(static_cast<plat::UINT>(Message.wParam));
}
