// Runs a program of ours in a pseudo-terminal of 80x25, as a terminal
// emulator would: types keys, reads every byte the program sends, and
// measures the program's CPU time and peak memory when it ends.
#pragma once

#include <string>
#include <sys/types.h>

struct pty_session {
    pid_t pid = -1;
    int master = -1;
    std::string output;  // every byte the program sent
    double started_at = 0;

    // Starts `binary` in `folder` with TERM (and extra environment `env`, "NAME=value;...").
    bool start(const std::string& binary, const std::string& folder, const std::string& term,
               const std::string& env = {});
    // Reads what the program sends for `ms` milliseconds.
    void pump(int ms);
    // Reads until `text` appears in the output (or `timeout_ms`); returns the seconds since start.
    double wait_for(const std::string& text, int timeout_ms);
    void type(const std::string& keys);
    // Waits for the end; fills CPU seconds (user + system) and peak memory in KiB.
    int finish(double& cpu_seconds, long& peak_kib, int timeout_ms = 5000);
};

double now_seconds();
