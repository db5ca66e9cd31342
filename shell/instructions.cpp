#include "shell/instructions.h"

// Not built yet: returns at once.
void run_instructions_menu() {}
