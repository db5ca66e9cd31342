// scoreclean.exe: the reset utility in the Windows console, and without a
// screen with --list and --yes, as on the terminal.
#include <string>

#include "game/high_score_file.h"
#include "kit/command_line.h"
#include "kit/device.h"
#include "platform/windows/console_batch_device.h"
#include "platform/windows/console_program.h"
#include "platform/windows/win_table_store.h"
#include "platform/windows/windows_command_line.h"
#include "scoreclean/scoreclean.h"

using namespace kit;

namespace {

// --yes and --list, without a screen.
int run_without_screen(const table_command_line& line) {
    console_batch_device machine(wide_of(line.table));
    kit::set_device(&machine);
    const screenless_run run = run_scoreclean_without_screen(line.yes, line.list, line.table);
    kit::set_device(nullptr);
    write_stream_text(run.out, false);
    if (!run.err.empty()) write_stream_text(run.err, true);
    return run.exit_code;
}

}  // namespace

// The arguments come as the system has them, in UTF-16 (-municode).
int wmain(int argc, wchar_t** argv) {
    table_command_line line;
    int code = 0;
    if (!read_windows_command_line(windows_scoreclean_command_line, argc, argv, line, code)) return code;
    if (line.list || line.yes) return run_without_screen(line);
    return run_on_console(scoreclean_main, "scoreclean", wide_of(line.table));
}
