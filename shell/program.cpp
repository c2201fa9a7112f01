// The program's process-wide values, at their start values.
#include "shell/program.h"

int32_t NoSound = 0;
int32_t NoKeys = 0;
plat::HWND MainWindow = nullptr;
plat::MSG Message = {};
