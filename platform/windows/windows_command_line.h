// The command lines of tutor.exe and scoreclean.exe: the terminal's options,
// read the same way (kit/command_line.h), with a help in the terms of
// Windows (the console, the default Windows printer, C:\ and \\server paths),
// and /? taken as --help, as Windows programs take it.
#pragma once

#include <string>
#include <vector>

#include "kit/command_line.h"

extern const kit::program_command_line windows_tutor_command_line;
extern const kit::program_command_line windows_scoreclean_command_line;

// The arguments after the program's name as read_command_line is to see
// them: /? before the options end becomes --help.
std::vector<std::string> windows_arguments(std::vector<std::string> words);
