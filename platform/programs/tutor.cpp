/*
 * Runs the tutor on the terminal and returns its exit status.
 */
#include "platform/terminal.h"
#include "shell/tutor.h"

int main() { return run_on_terminal(tutor_main, "tutor"); }
