// scoreclean.exe: the reset utility in the Windows console, and without a
// screen with --list and --yes, as on the terminal.
#include <string>

#include "game/high_score_file.h"
#include "kit/device.h"
#include "platform/command_line.h"
#include "platform/windows/console_batch_device.h"
#include "platform/windows/console_program.h"
#include "platform/windows/win_table_store.h"
#include "scoreclean/scoreclean.h"

namespace {

// --yes and --list: the reset (keeping the old table as <name>~) and the
// list on standard output. A failure is the report line of the screen's run,
// and its error number is the exit status.
int run_without_screen(const table_command_line& line) {
    console_batch_device machine(wide_of(line.table));
    kit::set_device(&machine);
    int code = 0;
    auto report = [&](const kit::store_result& result) {
        write_stream_text("scoreclean: run-time error " + std::to_string(file_error_number(result)) + ": " +
                              describe_file_failure(result) + "\n",
                          true);
        code = file_error_number(result);
    };
    if (line.yes) {
        const kit::store_result reset = reset_high_score_file_keeping_old();
        if (!reset.ok()) report(reset);
    }
    if (code == 0 && line.list) {
        std::string text;
        const kit::store_result listed = list_high_score_text(text);
        if (listed.ok())
            write_stream_text(text, false);
        else
            report(listed);
    } else if (code == 0) {
        write_stream_text(line.table + ": the ten default entries are in place\n", false);
    }
    kit::set_device(nullptr);
    return code;
}

}  // namespace

// The arguments come as the system has them, in UTF-16 (-municode).
int wmain(int argc, wchar_t** argv) {
    table_command_line line;
    int code = 0;
    if (!read_windows_command_line(scoreclean_command_line, argc, argv, line, code)) return code;
    if (line.list || line.yes) return run_without_screen(line);
    return run_on_console(scoreclean_main, "scoreclean", wide_of(line.table));
}
