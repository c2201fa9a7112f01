// The program's entry: command line, window, the start-up, the main loop.
// Included by the backends' process entries beside their native headers, so
// it declares nothing of the platform seam.
#pragma once

// Called by each backend's process entry (WinMain, main). Never returns: the
// process ends through ExitProcess.
[[noreturn]] void ProgramEntry();
