#include <cstdlib>

#include "kit/table_option.h"
#include "platform/common/read_command_line.h"
#include "platform/terminal/terminal.h"
#include "shell/tutor.h"

using namespace kit;

int main(int argc, char** argv) {
    const command_line_outcome command = read_command_line(tutor_command_line, argc, argv);
    print_command_line_texts(command);
    if (!command.start) return command.exit_code;
    const table_command_line line = table_choice(command.chosen, std::getenv("TUTOR_TABLE"));
    return run_on_terminal(tutor_main, "tutor", line.table);
}
