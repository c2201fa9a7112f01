// The orderly exit.
#pragma once

// Clears the screen, stops and frees the player, hides the window, releases
// the display objects and ends the process with the last message's wParam.
[[noreturn]] void Shutdown();
