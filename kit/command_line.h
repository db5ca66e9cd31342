// The command line of both programs, read the way the system's other programs
// read theirs (getopt_long): long options as --name, --name=value or --name
// value, short ones as -x, and -- ends the options.
//
// Each program is one table: its options, one row each, and the texts of its
// help. --help and --version are answered here: the help (usage, every
// option, where the table is, the exit codes) or the version on standard
// output, and the program ends with 0. An unknown option, a missing or
// unwanted value or a stray argument gives one line of error and the usage on
// standard error and exit code 2. Only a command line that asks for none of
// these lets the program start, so neither of them opens the screen or
// touches the table before its command line is right.
//
// A program that takes an option of its own adds a row with an id from
// `first_program_option` on; the outcome lists what was given, in order.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace kit {

// One option. `value_name` is the word shown for its value ("FILE") when it
// takes one, else nullptr.
struct option_row {
    const char* long_name;   // "help" is --help
    char short_name;         // 'h' is -h; 0 for none
    const char* value_name;  // nullptr: no value
    const char* meaning;     // its line in the help
    int id;
};

// The ids of the options every program has; its own start at first_program_option.
constexpr int option_help = 1;
constexpr int option_version = 2;
constexpr int first_program_option = 16;

// The programs' own options.
constexpr int option_table = first_program_option;         // both: --table FILE
constexpr int option_list = first_program_option + 1;      // scoreclean: --list
constexpr int option_yes = first_program_option + 2;       // scoreclean: --yes
constexpr int option_report = first_program_option + 3;    // scoreclean: --report
constexpr int option_csv = first_program_option + 4;       // scoreclean: --csv
constexpr int option_class = first_program_option + 5;     // both: --class NAME
constexpr int option_server = first_program_option + 6;    // tutor: --server URL
constexpr int option_sign_out = first_program_option + 7;  // tutor: --sign-out
constexpr int option_ca_file = first_program_option + 8;   // tutor: --ca-file FILE
constexpr int option_restore = first_program_option + 9;   // scoreclean: --restore
constexpr int option_remove = first_program_option + 10;   // scoreclean: --remove N

constexpr int exit_bad_command_line = 2;

struct program_command_line {
    const char* name;      // "tutor", also the start of every error line
    const char* synopsis;  // after the name in the usage line
    const char* summary;   // the help's line under the usage
    std::span<const option_row> options;
    const char* details;  // the help after the options: files, exit codes
};

extern const program_command_line tutor_command_line;
extern const program_command_line scoreclean_command_line;

struct chosen_option {
    int id;
    std::string value;  // empty for an option without a value
};

struct command_line_outcome {
    bool start = false;  // the program goes on
    int exit_code = 0;   // when it does not
    std::string out;     // for standard output
    std::string err;     // for standard error
    std::vector<chosen_option> chosen;
};

// The help and the usage of a program, as --help and an error show them.
std::string help_text(const program_command_line& program);
std::string usage_text(const program_command_line& program);
std::string version_text(const program_command_line& program);

// The common options, then the program's own.
std::vector<option_row> all_options(const program_command_line& program);

// The outcome of a wrong command line: `problem` and the usage on standard
// error, exit code 2.
command_line_outcome refused_command_line(const program_command_line& program, const std::string& problem);

}  // namespace kit
