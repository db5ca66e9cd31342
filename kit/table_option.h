// Where the table lives, from the options of the command line and the
// environment, and scoreclean's two ways to run without a screen:
//
//   --table FILE     the table is FILE (both programs)
//   TUTOR_TABLE=FILE the same, when --table is not given
//   --list           scoreclean: print the table as UTF-8 text
//   --yes            scoreclean: reset the table without asking
//   --restore        scoreclean: bring back a table a reset kept (with --yes, the newest)
//   --remove N       scoreclean: take entry N out, keeping the old table
//
// Without any of these the table is pfile.dat in the current folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/command_line.h"

namespace kit {

struct table_command_line {
    std::string table = "pfile.dat";
    bool list = false;     // scoreclean only
    bool yes = false;      // scoreclean only
    bool report = false;   // scoreclean only
    bool csv = false;      // scoreclean only, with report
    bool restore = false;  // scoreclean only
    int remove = 0;        // scoreclean only: the entry to take out (1-10), 0 for none
    bool remove_given = false;
};

// `environment_table` is the value of TUTOR_TABLE (nullptr when unset).
table_command_line table_choice(const std::vector<chosen_option>& chosen, const char* environment_table);

// The class tables of the Linux package: /var/games/talliveronska/NAME/pfile.dat.
inline constexpr const char* class_tables_folder = "/var/games/talliveronska";

// A class's name is 1 to 32 letters, digits, "-" and "_" (no dot, no
// slash: it names a folder right under class_tables_folder, nothing else).
bool is_class_name(std::string_view name);
std::string class_table_path(std::string_view name);

// The class of --class NAME, or else of TUTOR_CLASS (`environment_class`,
// nullptr or empty when unset); nothing when neither names one.
std::optional<std::string> class_choice(const std::vector<chosen_option>& chosen, const char* environment_class);
// Why the class cannot be used with the rest of the command line (a name
// that is none, --class with --table), or an empty text.
std::string class_problem(const std::vector<chosen_option>& chosen, const std::optional<std::string>& class_name);

// Why options given together make no sense ("--csv goes with --report"), or
// an empty text.
std::string option_conflict(const table_command_line& line);

}  // namespace kit
