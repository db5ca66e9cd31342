// The terminal edition's entry, for programs written against it (the
// terminal layer's probe of the tests): on Windows it is the console's.
#include "platform/terminal.h"
#include "platform/windows/console_program.h"
#include "platform/windows/win_table_store.h"

int run_on_terminal(void (*program)(), const char* program_name, const std::string& table_path) {
    return run_on_console(program, program_name, wide_of(table_path));
}
