// tutor.exe: the tutor in the Windows console.
#include "platform/command_line.h"
#include "platform/windows/console_program.h"
#include "shell/tutor.h"

// The arguments come as the system has them, in UTF-16 (-municode).
int wmain(int argc, wchar_t** argv) { return run_program(tutor_main, tutor_command_line, argc, argv); }
