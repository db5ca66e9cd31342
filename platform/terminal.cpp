#include "platform/terminal.h"

#include <cstdio>

// Not built yet.
int run_on_terminal(void (*)(), const char* program_name) {
    std::fprintf(stderr, "%s: no terminal support yet\n", program_name);
    return 1;
}
