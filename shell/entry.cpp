// Process start: the command line, the help box, the window class and the
// window; then the program's preparation and the main loop.
#include "shell/entry.h"

#include "shell/cmdline.h"
#include "shell/mainloop.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "shell/winproc.h"

namespace {

constexpr char ClassName[] = "VEXMOOR iNTRO LOADER";
constexpr char WindowTitle[] = "Vexmoor Intro";
constexpr uint16_t IconResource = 200;

constexpr char HelpText[] =
    "Allowed command line parameters are:\r\n"
    "\r\n"
    "-h -?    View this help screen\r\n"
    "-nos     Disable sound\r\n"
    "-nok     Disable keys/mouse (Alt-F4 to quit)\r\n";

plat::HINSTANCE ModuleInstance = nullptr;
plat::WNDCLASSA WindowClass = {};

}  // namespace

void ProgramEntry() {
    ModuleInstance = plat::GetModuleHandleA(nullptr);
    switch (ScanCommandLine(plat::GetCommandLineA())) {
        case CommandOption::Help:
            plat::MessageBoxA(nullptr, HelpText, ClassName, plat::MB_OK);
            plat::ExitProcess(0);
        case CommandOption::NoSound:
            NoSound = 1;
            break;
        case CommandOption::NoKeys:
            NoKeys = 1;
            break;
        case CommandOption::None:
            break;
    }

    WindowClass.style = plat::CS_HREDRAW | plat::CS_VREDRAW;
    WindowClass.lpfnWndProc = WindowProcedure;
    WindowClass.cbClsExtra = 0;
    WindowClass.cbWndExtra = 0;
    WindowClass.hInstance = ModuleInstance;
    WindowClass.hIcon = plat::LoadIconA(ModuleInstance, plat::ResourceId(IconResource));
    WindowClass.hCursor = nullptr;
    WindowClass.hbrBackground = static_cast<plat::HBRUSH>(plat::GetStockObject(plat::WHITE_BRUSH));
    WindowClass.lpszMenuName = nullptr;
    WindowClass.lpszClassName = ClassName;
    plat::RegisterClassA(&WindowClass);

    // No visible area of its own: the exclusive display covers the screen.
    // The window receives the messages and owns the display.
    MainWindow = plat::CreateWindowExA(plat::WS_EX_TOPMOST, ClassName, WindowTitle,
                                       plat::WS_POPUP | plat::WS_SYSMENU, 0, 0, 0, 0, nullptr,
                                       nullptr, ModuleInstance, nullptr);
    plat::ShowWindow(MainWindow, plat::SW_SHOWNORMAL);
    plat::UpdateWindow(MainWindow);

    PrepareProgram();
    MainLoop();
}
