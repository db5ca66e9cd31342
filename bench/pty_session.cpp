/*
 * Forks a child onto a new pseudo-terminal and replaces it with the program, while the parent
 * keeps the master end, through which type() sends keys once start() has succeeded.
 */
#include "bench/pty_session.h"

#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

double now_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

bool pty_session::start(const std::string& binary, const std::string& folder, const std::string& term,
                        const std::string& env) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    started_at = now_seconds();
    pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return false;
    if (pid == 0) {
        // By now start() may have returned true in the parent, so a failure here shows only as
        // exit code 126, or 127 when execl fails.
        if (chdir(folder.c_str()) != 0) _exit(126);
        setenv("TERM", term.c_str(), 1);
        setenv("LANG", "C.UTF-8", 1);
        std::string rest = env;
        // With "A=1;B=2" the first pass sets A to 1 and leaves "B=2"; a piece without '=' is
        // skipped.
        while (!rest.empty()) {
            auto cut = rest.find(';');
            std::string one = rest.substr(0, cut);
            auto eq = one.find('=');
            if (eq != std::string::npos) setenv(one.substr(0, eq).c_str(), one.substr(eq + 1).c_str(), 1);
            rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
        }
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return true;
}

void pty_session::type(const std::string& keys) {
    if (write(master, keys.data(), keys.size()) < 0) std::perror("write");
}
