// Reads a program's command line with the C library's getopt_long, so that
// both programs take their options as the system's other programs do; the
// option tables and every text are the core's (kit/command_line.h).
#pragma once

#include "kit/command_line.h"

kit::command_line_outcome read_command_line(const kit::program_command_line& program, int argc, char* const argv[]);

// Writes the outcome's texts to standard output and standard error.
void print_command_line_texts(const kit::command_line_outcome& outcome);
