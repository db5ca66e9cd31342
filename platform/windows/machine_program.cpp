// The machine's entry on Windows is the console's. Only test programs (the
// terminal layer's probe) use it: they dump the console's pictures for the
// tests under wine when TUTOR_CONSOLE_DUMP asks (console_dump.h).
#include "platform/common/machine_program.h"

#include "platform/windows/console_dump.h"
#include "platform/windows/console_program.h"
#include "platform/windows/win_table_store.h"

int run_on_machine(void (*program)(), const char* program_name, const std::string& table_path) {
    dump_console_when_asked();
    return run_on_console(program, program_name, wide_of(table_path));
}
