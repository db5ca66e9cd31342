// The tutor in the terminal. Its first steps are those of a game installed
// set-group-id (class_start.h): the command line read (nothing printed
// yet), the class's two files opened with the group's rights when a class
// is named, and then the installed rights given up for good, before the
// environment is read for anything else and before the terminal is touched.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "kit/server_option.h"
#include "kit/table_option.h"
#include "platform/common/read_command_line.h"
#include "platform/terminal/class_server_run.h"
#include "platform/terminal/class_start.h"
#include "platform/terminal/posix_store.h"
#include "platform/terminal/terminal.h"
#include "shell/tutor.h"

// The test variant, tutor_testing, is this program built with
// TUTOR_TESTING_VARIANT: watched for the benchmarks (figures_device.h).
#ifdef TUTOR_TESTING_VARIANT
#include "platform/terminal/figures_device.h"
constexpr void (*tutor_program)() = watched_for_figures<tutor_main>;
#else
constexpr void (*tutor_program)() = tutor_main;
#endif

using namespace kit;

int main(int argc, char** argv) {
    const command_line_outcome command = read_command_line(tutor_command_line, argc, argv);
    std::optional<std::string> class_name;
    std::optional<server_command_line> server;
    std::string server_refusal, class_refusal, class_failure;
    class_files files;
    if (command.start) {
        // With a class server, the class is the server's: this computer's
        // class tables are not opened.
        server = server_choice(command.chosen, std::getenv("TUTOR_SERVER"), std::getenv("TUTOR_CLASS"), server_refusal);
        if (!server && server_refusal.empty()) {
            class_name = class_choice(command.chosen, std::getenv("TUTOR_CLASS"));
            class_refusal = class_problem(command.chosen, class_name);
            if (class_name && class_refusal.empty())
                class_failure = open_class_files(class_table_path(*class_name), files);
        }
    }
    if (const std::string refused = drop_installed_rights(); !refused.empty()) {
        std::fprintf(stderr, "tutor: %s\n", refused.c_str());
        return 1;
    }

    print_command_line_texts(command);
    if (!command.start) return command.exit_code;
    if (!server_refusal.empty()) {
        print_command_line_texts(refused_command_line(tutor_command_line, server_refusal));
        return exit_bad_command_line;
    }
    if (server) return run_on_class_server_in_terminal(*server, tutor_program, "tutor");
    if (!class_refusal.empty()) {
        print_command_line_texts(refused_command_line(tutor_command_line, class_refusal));
        return exit_bad_command_line;
    }
    if (class_name) {
        if (!class_failure.empty()) {
            std::fprintf(stderr, "tutor: class %s: %s\n", class_name->c_str(), class_failure.c_str());
            return files.error;
        }
        keep_only_plain_environment();
        posix_table_store store(files.table, files.record, class_table_path(*class_name));
        return run_on_terminal(tutor_main, "tutor", store);
    }
    const table_command_line line = table_choice(command.chosen, std::getenv("TUTOR_TABLE"));
    return run_on_terminal(tutor_program, "tutor", line.table);
}
