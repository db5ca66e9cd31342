#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/high_score_file.h"
#include "kit/console.h"
#include "kit/table_option.h"
#include "kit/utf8.h"
#include "platform/common/read_command_line.h"
#include "platform/terminal/batch_device.h"
#include "platform/terminal/terminal.h"
#include "scoreclean/scoreclean.h"

using namespace kit;

namespace {

// --yes and --list, without a terminal.
int run_without_screen(const table_command_line& line) {
    signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write instead of ending the program
    batch_device machine(line.table);
    kit::set_device(&machine);
    const screenless_run run = run_scoreclean_without_screen(line.yes, line.list, line.table);
    kit::set_device(nullptr);
    std::fputs(terminal_safe_text(run.out, true).c_str(), stdout);
    std::fputs(terminal_safe_text(run.err, true).c_str(), stderr);
    return run.exit_code;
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
