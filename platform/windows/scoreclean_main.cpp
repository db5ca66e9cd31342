// scoreclean.exe: the reset utility in the Windows console.
#include "platform/windows/console_program.h"
#include "scoreclean/scoreclean.h"

int main() { return run_program_with_table_option(scoreclean_main, "scoreclean"); }
