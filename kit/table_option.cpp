/*
 * Settles what the command line and the environment ask for, and words what is wrong with it.
 * table_choice and class_choice start from the environment's value and let the options write over
 * it in order, so a later option wins over an earlier one. Neither reports a bad value:
 * class_problem and option_conflict do, and an empty text from them means no objection.
 * class_table_path tests nothing, so its name must have passed is_class_name.
 */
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
        if (option.id == option_restore) line.restore = true;
        if (option.id == option_remove) {
            line.remove_given = true;
            const std::string& n = option.value;
            // Anything but 1 to 10 becomes 0, "07" and "11" too; remove_given lets option_conflict
            // tell that 0 from no '--remove' at all.
            line.remove = n.size() == 1 && n[0] >= '1' && n[0] <= '9' ? n[0] - '0' : n == "10" ? 10 : 0;
        }
    }
    return line;
}

bool is_class_name(std::string_view name) {
    if (name.empty() || name.size() > 32) return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

std::string class_table_path(std::string_view name) {
    return std::string(class_tables_folder) + "/" + std::string(name) + "/pfile.dat";
}

std::optional<std::string> class_choice(const std::vector<chosen_option>& chosen, const char* environment_class) {
    std::optional<std::string> name;
    if (environment_class && *environment_class) name = environment_class;
    // An empty '--class' value replaces the environment's name too, unlike an empty '--table', so
    // class_problem refuses it.
    for (const chosen_option& option : chosen)
        if (option.id == option_class) name = option.value;
    return name;
}

std::string class_problem(const std::vector<chosen_option>& chosen, const std::optional<std::string>& class_name) {
    if (!class_name) return {};
    if (!is_class_name(*class_name)) {
        // The name as typed, its control characters made visible.
        std::string shown;
        // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative and
        // turn into '?'.
        for (const char c : class_name->substr(0, 40))
            shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
        return "a class name is 1 to 32 letters, digits, '-' and '_', not '" + shown + "'";
    }
    // Only the option counts here: a table named by the environment does not clash with a class.
    for (const chosen_option& option : chosen)
        if (option.id == option_table) return "a class has its own table: give '--class' or '--table', not both";
    return {};
}

std::string option_conflict(const table_command_line& line) {
    if (line.csv && !line.report) return "option '--csv' goes with '--report'";
    if (line.report && (line.yes || line.list)) return "option '--report' goes with neither '--yes' nor '--list'";
    if (line.restore && (line.report || line.list))
        return "option '--restore' goes with neither '--report' nor '--list'";
    if (line.remove_given && line.remove == 0) return "option '--remove' takes an entry's place, 1 to 10";
    if (line.remove_given && (line.report || line.restore || line.yes))
        return "option '--remove' goes with neither '--report', '--restore' nor '--yes'";
    return {};
}

}  // namespace kit
