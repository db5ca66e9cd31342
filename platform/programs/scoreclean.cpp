#include "scoreclean/scoreclean.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/high_score_file.h"
#include "kit/console.h"
#include "platform/batch_device.h"
#include "platform/command_line.h"
#include "platform/table_option.h"
#include "platform/terminal.h"

namespace {

// --yes and --list: the reset (keeping the old table as <name>~) and the
// list on standard output, without a terminal. A failure is the report line
// of the screen's run, and its error number is the exit status.
int run_without_screen(const table_command_line& line) {
    signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write instead of ending the program
    batch_device machine(line.table);
    kit::set_device(&machine);
    int code = 0;
    auto report = [&](const kit::store_result& result) {
        std::fprintf(stderr, "scoreclean: run-time error %d: %s\n", file_error_number(result),
                     describe_file_failure(result).c_str());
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
            std::fputs(text.c_str(), stdout);
        else
            report(listed);
    } else if (code == 0) {
        std::printf("%s: the ten default entries are in place\n", line.table.c_str());
    }
    kit::set_device(nullptr);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    const command_line_outcome command = read_command_line(scoreclean_command_line, argc, argv);
    print_command_line_texts(command);
    if (!command.start) return command.exit_code;
    const table_command_line line = table_choice(command.chosen, std::getenv("TUTOR_TABLE"));
    if (line.list || line.yes) return run_without_screen(line);
    return run_on_terminal(scoreclean_main, "scoreclean", line.table);
}
