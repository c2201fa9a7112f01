// The program's entry: command line, window, display set-up, main loop.
#pragma once

// Called by each backend's process entry (WinMain, main). Never returns: the
// process ends through ExitProcess.
[[noreturn]] void ProgramEntry();
