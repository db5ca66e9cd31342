// tutor.exe: the tutor in the Windows console.
#include "platform/command_line.h"
#include "platform/windows/console_program.h"
#include "shell/tutor.h"

int main() { return run_program(tutor_main, tutor_command_line); }
