#include "platform/terminal.h"
#include "scoreclean/scoreclean.h"

int main() { return run_on_terminal(scoreclean_main, "scoreclean"); }
