// tutor.exe: the tutor in the Windows console.
#include "kit/command_line.h"
// The test variant (tutor_testing.exe, scoreclean_testing.exe) is this
// program built with TUTOR_TESTING_VARIANT: it dumps the console's pictures
// for the tests under wine (console_dump.h).
#ifdef TUTOR_TESTING_VARIANT
#include "platform/windows/console_dump.h"
#endif
#include "platform/windows/console_program.h"
#include "platform/windows/win_table_store.h"
#include "platform/windows/windows_command_line.h"
#include "shell/tutor.h"

using namespace kit;

// The arguments come as the system has them, in UTF-16 (-municode).
int wmain(int argc, wchar_t** argv) {
#ifdef TUTOR_TESTING_VARIANT
    dump_console_when_asked();
#endif
    table_command_line line;
    int code = 0;
    if (!read_windows_command_line(windows_tutor_command_line, argc, argv, line, code)) return code;
    return run_on_console(tutor_main, "tutor", wide_of(line.table));
}
