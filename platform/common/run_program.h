// The one harness every edition runs its programs in (the terminal, the
// Windows console, the browser page, and scoreclean's run without a screen).
//
// It installs the edition's device, runs the program, takes the device away
// on every way out and says how the program ended. The edition sets its
// machine up before and puts it back after (the terminal, the console), then
// prints the report line with the program's name before it.
#pragma once

#include <functional>
#include <string>

#include "kit/device.h"

// How a program's run ended: its exit status and, for a run-time error, a
// machine that went away or an internal error, the line that reports it
// (without the program's name); empty for a plain end.
struct program_outcome {
    int code = 0;
    std::string report;
};

// The edition's machine went away under the program (the terminal's input
// ended, the console's calls fail); its device throws this. `report` is the
// line for standard error, such as "the terminal closed".
struct machine_lost {
    const char* report;
};

// Runs `program` on `device`. The program's own end (kit::end_program,
// kit::run_time_error) gives its code and kit::report_line; a lost machine
// gives 1 and its report; any other exception 1 and "internal error: ...".
program_outcome run_program(kit::device& device, const std::function<void()>& program);
