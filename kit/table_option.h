// Where the table lives, from the options of the command line and the
// environment, and scoreclean's two ways to run without a screen:
//
//   --table FILE     the table is FILE (both programs)
//   TUTOR_TABLE=FILE the same, when --table is not given
//   --list           scoreclean: print the table as UTF-8 text
//   --yes            scoreclean: reset the table without asking
//
// Without any of these the table is pfile.dat in the current folder.
#pragma once

#include <string>
#include <vector>

#include "kit/command_line.h"

namespace kit {

struct table_command_line {
    std::string table = "pfile.dat";
    bool list = false;    // scoreclean only
    bool yes = false;     // scoreclean only
    bool report = false;  // scoreclean only
    bool csv = false;     // scoreclean only, with report
};

// `environment_table` is the value of TUTOR_TABLE (nullptr when unset).
table_command_line table_choice(const std::vector<chosen_option>& chosen, const char* environment_table);

// Why options given together make no sense ("--csv goes with --report"), or
// an empty text.
std::string option_conflict(const table_command_line& line);

}  // namespace kit
