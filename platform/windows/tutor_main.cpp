// tutor.exe: the tutor in the Windows console.
#include <algorithm>

#include "kit/command_line.h"
// The test variant (tutor_testing.exe, scoreclean_testing.exe) is this
// program built with TUTOR_TESTING_VARIANT: it dumps the console's pictures
// for the tests under wine (console_dump.h).
#ifdef TUTOR_TESTING_VARIANT
#include "platform/windows/console_dump.h"
#endif
#include "kit/server_option.h"
#include "platform/windows/class_server_console.h"
#include "platform/windows/console_program.h"
#include "platform/windows/machine_settings.h"
#include "platform/windows/win_table_store.h"
#include "platform/windows/windows_command_line.h"
#include "shell/tutor.h"

using namespace kit;

namespace {

std::string variable(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? utf8_of(value) : std::string();
}

}  // namespace

// The arguments come as the system has them, in UTF-16 (-municode).
int wmain(int argc, wchar_t** argv) {
#ifdef TUTOR_TESTING_VARIANT
    dump_console_when_asked();
#endif
    table_command_line line;
    std::vector<chosen_option> chosen;
    int code = 0;
    if (!read_windows_command_line(windows_tutor_command_line, argc, argv, line, code, &chosen)) return code;
    // Windows has no class tables of its own: a class is a class server's,
    // named on the command line, else in the environment, else by the
    // installer for the whole PC (machine_settings.h) unless a table is named.
    std::string server_variable = variable(L"TUTOR_SERVER"), class_variable = variable(L"TUTOR_CLASS");
    const bool named = server_variable.size() || variable(L"TUTOR_TABLE").size() ||
                       std::any_of(chosen.begin(), chosen.end(), [](const chosen_option& option) {
                           return option.id == option_server || option.id == option_table;
                       });
    if (!named) {
        const machine_settings machine = read_machine_settings();
        server_variable = machine.server;
        if (class_variable.empty()) class_variable = machine.class_name;
    }
    std::string problem;
    const std::optional<server_command_line> server =
        server_choice(chosen, server_variable.c_str(), class_variable.c_str(), problem);
    if (problem.empty() && !server)
        for (const chosen_option& option : chosen)
            if (option.id == option_class) problem = "option '--class' names a class on a '--server'";
    if (!problem.empty()) {
        write_stream_text(refused_command_line(windows_tutor_command_line, problem).err, true);
        return exit_bad_command_line;
    }
    if (server) return run_on_class_server_in_console(*server, tutor_main, "tutor");
    return run_on_console(tutor_main, "tutor", wide_of(line.table));
}
