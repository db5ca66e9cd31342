#include "kit/table_option.h"

namespace kit {

table_command_line table_choice(const std::vector<chosen_option>& chosen, const char* environment_table) {
    table_command_line line;
    if (environment_table && *environment_table) line.table = environment_table;
    for (const chosen_option& option : chosen) {
        if (option.id == option_table && !option.value.empty()) line.table = option.value;
        if (option.id == option_list) line.list = true;
        if (option.id == option_yes) line.yes = true;
        if (option.id == option_report) line.report = true;
        if (option.id == option_csv) line.csv = true;
    }
    return line;
}

std::string option_conflict(const table_command_line& line) {
    if (line.csv && !line.report) return "option '--csv' goes with '--report'";
    if (line.report && (line.yes || line.list)) return "option '--report' goes with neither '--yes' nor '--list'";
    return {};
}

}  // namespace kit
