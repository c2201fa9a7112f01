// The orderly exit: after the intro's exit fade, and when the window is
// destroyed.
#include "shell/shutdown.h"

#include "player/player.h"
#include "shell/display.h"
#include "shell/program.h"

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
