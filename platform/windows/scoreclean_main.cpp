// scoreclean.exe: the reset utility in the Windows console.
#include "platform/command_line.h"
#include "platform/windows/console_program.h"
#include "scoreclean/scoreclean.h"

int main() { return run_program(scoreclean_main, scoreclean_command_line); }
