/*
 * Runs the headless program to its end with both output streams sent to files in a temporary
 * folder, then reads them back into the result. Since files take the output instead of pipes, the
 * parent can wait first and read afterwards: the child never blocks on a full pipe.
 */
#include "run_headless.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string TempFolder(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base ? base : "/tmp") + "/vexmoor-" + name + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp fills in the trailing XXXXXX in place, so it needs a writable, zero-terminated copy
    // of the pattern.
    buffer.push_back(0);
    if (mkdtemp(buffer.data()) == nullptr) return {};
    return buffer.data();
}

RunResult RunHeadless(const std::vector<std::string>& arguments, int timeoutSeconds) {
    RunResult result;
    std::string folder = TempFolder("run");
    std::string outPath = folder + "/out", errPath = folder + "/err";
    pid_t child = fork();
    if (child == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(VEXMOOR_HEADLESS));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // A pending alarm survives execv, so the seconds count against the new program. A run
        // ended by the signal is not a normal exit and leaves exitCode at -1.
        alarm(static_cast<unsigned>(timeoutSeconds));  // SIGALRM ends a run that hangs
        execv(VEXMOOR_HEADLESS, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    // rmdir removes only an empty folder, so both files have to go first.
    rmdir(folder.c_str());
    return result;
}
