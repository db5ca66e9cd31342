/*
 * Settles the table's path in one pass over the arguments, starting from the variable or the
 * default; a wrong option stops the pass, leaving the other results incomplete.
 */
#include "platform/windows/table_option.h"

#include <windows.h>

table_choice choose_table(const std::vector<std::wstring>& arguments, const std::optional<std::wstring>& variable) {
    table_choice choice;
    choice.path = variable && !variable->empty() ? *variable : default_table_path;
    bool options_end = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& a = arguments[i];
        if (options_end || (a != L"--table" && a.rfind(L"--table=", 0) != 0)) {
            // The "--" itself is passed on too, so the later parser also sees where options end.
            options_end = options_end || a == L"--";
            choice.other.push_back(a);
            continue;
        }
        std::wstring value;
        if (a == L"--table") {
            if (i + 1 >= arguments.size()) {
                choice.problem = "option '--table' needs a value";
                return choice;
            }
            // Takes the next argument whatever it looks like, even "--".
            value = arguments[++i];
        } else {
            value = a.substr(8);
        }
        if (value.empty()) {
            choice.problem = "option '--table' needs a file name";
            return choice;
        }
        // A repeated option overwrites the earlier one: the last wins.
        choice.path = value;
    }
    return choice;
}

std::optional<std::wstring> table_variable() {
    const DWORD size = GetEnvironmentVariableW(L"TUTOR_TABLE", nullptr, 0);
    if (size == 0) return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"TUTOR_TABLE", value.data(), size);
    // The first call's size counts the terminating null, this length does not: "a.dat" gives 6,
    // then 5.
    value.resize(length);
    return value;
}
