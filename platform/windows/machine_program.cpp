// The machine's entry on Windows is the console's.
#include "platform/common/machine_program.h"

#include "platform/windows/console_program.h"
#include "platform/windows/win_table_store.h"

int run_on_machine(void (*program)(), const char* program_name, const std::string& table_path) {
    return run_on_console(program, program_name, wide_of(table_path));
}
