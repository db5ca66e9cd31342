// Runs a program of ours in a pseudo-terminal of 80x25, as a terminal
// emulator would: types keys and keeps every byte the program sends
// (bench/scripted_run.h reads them).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct pty_session {
    pid_t pid = -1;
    int master = -1;
    std::string output;  // every byte the program sent
    // When each read from the terminal ended, and the output's size then.
    struct chunk {
        double at;
        std::size_t size;
    };
    std::vector<chunk> chunks;
    double started_at = 0;  // now_seconds() just before the start
    bool closed = false;    // the program's side of the terminal is gone (it ended)

    // Starts `binary` in `folder` with TERM (and extra environment `env`, "NAME=value;...").
    bool start(const std::string& binary, const std::string& folder, const std::string& term,
               const std::string& env = {});
    void type(const std::string& keys);
};

// Seconds on CLOCK_MONOTONIC, the clock of the tutor's figures log.
double now_seconds();
