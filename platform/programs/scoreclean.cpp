#include "scoreclean/scoreclean.h"

#include "platform/command_line.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
    const command_line_outcome command = read_command_line(scoreclean_command_line, argc, argv);
    print_command_line_texts(command);
    if (!command.start) return command.exit_code;
    return run_on_terminal(scoreclean_main, "scoreclean");
}
