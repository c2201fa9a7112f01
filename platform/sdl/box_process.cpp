// The message box's process dies with the program; TERM and INT end the
// program while a box is up.
#include "platform/sdl/box_process.h"

#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>

namespace sdlhost {
namespace {

std::atomic<bool> gBoxUp{false};
std::atomic<pid_t> gProgram{0};
struct sigaction gOldTerm, gOldInt;

// In the forked process, only while a box is up: killed when the thread that
// forked it (the one showing the box) ends, which covers a program that was
// killed outright; and gone at once if it already has.
void ChildAfterFork() {
    if (!gBoxUp.load()) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != gProgram.load()) _exit(1);
}

}  // namespace

BoxProcessGuard::BoxProcessGuard() {
    static const bool registered = pthread_atfork(nullptr, nullptr, ChildAfterFork) == 0;
    (void)registered;
    gProgram = getpid();
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGTERM, &byDefault, &gOldTerm);
    sigaction(SIGINT, &byDefault, &gOldInt);
    gBoxUp = true;
}

BoxProcessGuard::~BoxProcessGuard() {
    gBoxUp = false;
    sigaction(SIGTERM, &gOldTerm, nullptr);
    sigaction(SIGINT, &gOldInt, nullptr);
}

}  // namespace sdlhost
