// The window procedure of the program's one window.
#pragma once

#include "platform/platform.h"

plat::LRESULT WindowProcedure(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                              plat::LPARAM lParam);
