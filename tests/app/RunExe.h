#pragma once
// Runs the kerbloom executable built beside the tests (KERBLOOM_EXE) with `args` through the
// shell; what it printed (stdout and stderr) and its exit status (128 + the signal when killed).
#include <cstdio>
#include <string>
#include <sys/wait.h>

inline std::string runExe(const std::string& args, int& status) {
    std::string cmd = std::string(KERBLOOM_EXE) + " " + args + " 2>&1";
    std::FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int raw = pclose(p);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    return out;
}
