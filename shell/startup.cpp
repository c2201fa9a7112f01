// The program's preparation between the window and the main loop, in its
// fixed order.
#include "shell/startup.h"

#include "assets/assets.h"
#include "intro/intro.h"
#include "player/player.h"
#include "shell/display.h"
#include "shell/overlay.h"
#include "shell/program.h"

namespace {

// What the player is given: mono 16-bit at 44100 Hz in a two-second stream,
// a high-priority thread, the image kept (it is built in), amplification 7.
constexpr uint32_t MixRate = 44100;
constexpr uint32_t PlayerOptions = SixteenBitOutput | LongBuffer | HighPriorityThread | KeepImage;
constexpr uint32_t Amplification = 7;

}  // namespace

void PrepareProgram() {
    SetupDisplay();
    WriteModeText();
    if (NoSound != 1) {
        BuildPitchTables();
        LoadModule(ModuleImage, ModuleImageSize, nullptr, MainWindow, MixRate, PlayerOptions,
                   Amplification);
    }
    IntroPrepare();
    PrepareOverlay();
    plat::SetThreadPriority(plat::GetCurrentThread(), plat::THREAD_PRIORITY_HIGHEST);
}
