// Scripted sessions of the real tutor, several side by side in one process:
// each in its own pseudo-terminal, all read in one loop, so that figures
// that are compared come from the same moment on the same machine.
#pragma once

#include <string>
#include <vector>

#include "bench/pty_session.h"

struct script_step {
    std::string phase;      // the part of the session this step starts
    std::string keys;       // typed when the step starts
    std::string wait_text;  // then read until this is sent (after the keys)
    int pause_ms = 0;       // then read on this long
};

// When a step started: the time, the bytes sent so far and the CPU seconds.
struct step_mark {
    double at = 0;
    std::size_t bytes = 0;
    double cpu_seconds = 0;
};

struct scripted_run {
    std::string env;  // "NAME=value;..." for the tutor
    std::vector<script_step> steps;

    pty_session session;
    std::vector<step_mark> marks;  // one a step, then one at the end of the script
    bool timed_out = false;        // a wait_text never came; the script stopped there
    std::size_t missed_step = 0;   // which one
    double cpu_seconds = 0;        // at exit, user + system
    long peak_kib = 0;             // at exit
    int exit_code = -1;
};

// Starts every run in `folder`, plays the scripts side by side and waits for
// each tutor to end (the last step should end it). A run that misses a
// screen (a wait_text that does not come in time, or the tutor ended) stops
// there and its tutor is killed. False when one could not be started.
bool play_side_by_side(std::vector<scripted_run*> runs, const std::string& binary, const std::string& folder,
                       int wait_limit_ms = 5000);

// CPU seconds a running process has used, from /proc (nanoseconds where the
// kernel keeps its scheduler figures, else clock ticks).
double cpu_of(pid_t pid);

// Empty when every run played its whole script and its tutor ended with 0;
// else one line that says what went wrong with the first that did not.
std::string what_went_wrong(const std::vector<const scripted_run*>& runs);
