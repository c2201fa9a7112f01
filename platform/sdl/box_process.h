// While a message box is up. SDL shows it from a process of its own (a
// fork) and waits for that process with SIGTERM and SIGINT turned into quit
// events that nobody reads meanwhile; the box would outlive a killed
// program and ignore TERM.
#pragma once

namespace sdlhost {

// For the life of the object: a process forked meanwhile is killed when this
// one ends, however it ends, and SIGTERM or SIGINT ends the program (its box
// with it) as the signal's default does.
class BoxProcessGuard {
public:
    BoxProcessGuard();
    ~BoxProcessGuard();
    BoxProcessGuard(const BoxProcessGuard&) = delete;
    BoxProcessGuard& operator=(const BoxProcessGuard&) = delete;
};

}  // namespace sdlhost
