// tutor.exe: the tutor in the Windows console.
#include "kit/command_line.h"
#include "platform/windows/console_program.h"
#include "platform/windows/win_table_store.h"
#include "platform/windows/windows_command_line.h"
#include "shell/tutor.h"

using namespace kit;

// The arguments come as the system has them, in UTF-16 (-municode).
int wmain(int argc, wchar_t** argv) {
    table_command_line line;
    int code = 0;
    if (!read_windows_command_line(windows_tutor_command_line, argc, argv, line, code)) return code;
    return run_on_console(tutor_main, "tutor", wide_of(line.table));
}
