// Where the high-score table is: pfile.dat in the current folder, or the
// file that TUTOR_TABLE names, or the one that the option --table names
// (the option wins over the variable). The other arguments are the shared
// command line's (platform/command_line.h: --help, --version, the errors).
// Pure: the arguments and the variable's value are given.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct table_choice {
    std::wstring path;                // the table's file
    std::string problem;              // when not empty: the option is wrong, this says how
    std::vector<std::wstring> other;  // the arguments that are not --table's
};

inline constexpr const wchar_t* default_table_path = L"pfile.dat";

// `arguments` without the program's name: "--table FILE" or "--table=FILE".
table_choice choose_table(const std::vector<std::wstring>& arguments, const std::optional<std::wstring>& variable);

// TUTOR_TABLE's value, if it is set.
std::optional<std::wstring> table_variable();
