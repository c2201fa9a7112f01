// Runs vexmoor-headless as a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int exitCode = -1;  // the process's exit code, or -1 when it did not exit normally
    std::string out;    // standard output
    std::string err;    // standard error
};

// arguments: the headless runner's own options, then "--" and the
// program's command line where wanted. Stops the child after timeoutSeconds.
RunResult RunHeadless(const std::vector<std::string>& arguments, int timeoutSeconds = 120);

// A fresh empty folder for one test's files.
std::string TempFolder(const std::string& name);

std::string ReadFile(const std::string& path);
