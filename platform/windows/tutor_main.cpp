// tutor.exe: the tutor in the Windows console.
#include "platform/windows/console_program.h"
#include "shell/tutor.h"

int main() { return run_program_with_table_option(tutor_main, "tutor"); }
