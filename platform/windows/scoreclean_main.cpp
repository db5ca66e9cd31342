// scoreclean.exe: the reset utility in the Windows console.
#include "platform/command_line.h"
#include "platform/windows/console_program.h"
#include "scoreclean/scoreclean.h"

// The arguments come as the system has them, in UTF-16 (-municode).
int wmain(int argc, wchar_t** argv) { return run_program(scoreclean_main, scoreclean_command_line, argc, argv); }
