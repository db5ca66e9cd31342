/*
 * Holds the option tables of two programs, tutor and scoreclean, and turns them into the texts for
 * help, version and a refused command line. Each program is one constant joining its name,
 * synopsis, summary, options and details, and the functions work from that constant alone. The
 * shared options are put before the program's own, and one layout of that list serves both the
 * short usage text and the full help, so a new row appears in both. Nothing is printed here: the
 * functions return strings, or an outcome with exit code and error text.
 */
#include "kit/command_line.h"

#include <algorithm>

#ifndef TUTOR_VERSION
// Stands in when the build sets no version. A value given by the build must be a quoted string
// too, as version_text joins it to its text.
#define TUTOR_VERSION "0"
#endif

namespace kit {

namespace {

// A row holds the long name, the short letter or 0, the value's name or nullptr, the meaning and
// the option's identifier.
constexpr option_row common_options[] = {
    {"help", 'h', nullptr, "show this help and end", option_help},
    {"version", 'V', nullptr, "show the version and end", option_version},
};

constexpr option_row tutor_options[] = {
    {"table", 't', "FILE", "keep the table of the best players in FILE", option_table},
    {"class", 'c', "NAME", "play on the table of the class NAME (see tutor(6))", option_class},
    {"server", 's', "URL", "play on the class NAME's table on the class server URL", option_server},
    {"ca-file", 0, "FILE", "trust the https server's certificate authorities in FILE", option_ca_file},
    {"sign-out", 0, nullptr, "sign out of the class server and end", option_sign_out},
};

constexpr option_row scoreclean_options[] = {
    {"table", 't', "FILE", "reset the table in FILE", option_table},
    {"class", 'c', "NAME", "the table of the class NAME (see scoreclean(6))", option_class},
    {"list", 0, nullptr, "print the table as text, without a terminal", option_list},
    {"yes", 0, nullptr, "reset (or restore) without asking, keeping the old table", option_yes},
    {"restore", 0, nullptr, "bring back a table that a reset kept, after showing it", option_restore},
    {"remove", 0, "N", "take entry N (1-10) out of the table, keeping the old one", option_remove},
    {"report", 0, nullptr, "print what each account did, from the record", option_report},
    {"csv", 0, nullptr, "with --report: print it as one sheet (comma-separated)", option_csv},
};

// The tutor's help stays within one 80x25 screen; its manual page says the rest.
constexpr const char* tutor_details =
    "The table of the ten best players is pfile.dat in the current folder, the\n"
    "FILE of --table or TUTOR_TABLE, the class's of --class or TUTOR_CLASS, or with\n"
    "--server or TUTOR_SERVER the class NAME's on that server, after the pupil's\n"
    "name and code (URL: https://, its certificate checked, or http:// only on\n"
    "this machine or the school's network). Every game, exercise run and quiz\n"
    "adds a line to the record. The tutor needs 80x25; it prints through CUPS.\n"
    "\n"
    "Exit codes:\n"
    "  0      a normal end (9 at the main menu, or the game's time limit)\n"
    "  1      no usable terminal, or it closed; with --server, nobody signed in\n"
    "  2      a wrong command line (or the run-time error \"file not found\")\n"
    "  other  a run-time error's number, after a line on standard error\n";

// scoreclean's help stays within one 80x25 screen; its manual page says the rest.
constexpr const char* scoreclean_details =
    "The table is pfile.dat in the current folder, --table's, TUTOR_TABLE's or a\n"
    "class's; --report reads pfile.csv beside it. Y, --yes or --remove change it.\n"
    "\n"
    "Exit codes:\n"
    "  0      a normal end (the table reset, restored or left, the report printed)\n"
    "  1      no usable terminal\n"
    "  2      a wrong command line, no backup to restore, or \"file not found\"\n"
    "  other  a run-time error (5 access denied, 100 disk read error...)\n";

}  // namespace

// The common options first, then the program's own.
std::vector<option_row> all_options(const program_command_line& program) {
    std::vector<option_row> rows(std::begin(common_options), std::end(common_options));
    rows.insert(rows.end(), program.options.begin(), program.options.end());
    return rows;
}

namespace {

std::string option_label(const option_row& row) {
    // A missing short name is filled with four blanks, as wide as "-t, ", so that the long names
    // stand under one another.
    std::string label = row.short_name ? std::string("-") + row.short_name + ", " : std::string("    ");
    label += std::string("--") + row.long_name;
    if (row.value_name) label += std::string("=") + row.value_name;
    return label;
}

std::string options_text(const program_command_line& program) {
    const std::vector<option_row> rows = all_options(program);
    std::size_t width = 0;
    // A pass of its own, because the widest label must be known before the first line can be
    // padded.
    for (const option_row& row : rows) width = std::max(width, option_label(row).size());
    std::string text;
    for (const option_row& row : rows) {
        const std::string label = option_label(row);
        // For tutor the widest label is the ca-file row's with 18 characters, so the 10 of "-h,
        // --help" get 11 blanks and the meanings start after 23 characters. The subtraction cannot
        // wrap, as width is the largest label size.
        text += "  " + label + std::string(width - label.size() + 3, ' ') + row.meaning + "\n";
    }
    return text;
}

std::string usage_line(const program_command_line& program) {
    return std::string("Usage: ") + program.name + " " + program.synopsis + "\n";
}

}  // namespace

command_line_outcome refused_command_line(const program_command_line& program, const std::string& problem) {
    command_line_outcome outcome;
    outcome.exit_code = exit_bad_command_line;
    // The problem comes first, under the program's name, then the usage text. The caller still has
    // to print err and end with exit_code.
    outcome.err = std::string(program.name) + ": " + problem + "\n" + usage_text(program);
    return outcome;
}

const program_command_line tutor_command_line{
    "tutor",
    "[OPTION]...",
    "Learn to calculate with powers of ten: theory, exercises and a timed game,\n"
    "full screen in a terminal.",
    tutor_options,
    tutor_details,
};

const program_command_line scoreclean_command_line{
    "scoreclean",
    "[OPTION]...",
    "Reset the table of the best players of tutor to ten default entries, after\n"
    "a yes-or-no question on the screen.",
    scoreclean_options,
    scoreclean_details,
};

// Leaves out the summary and the details, which keeps the message for a refused command line
// short.
std::string usage_text(const program_command_line& program) {
    return usage_line(program) + options_text(program) + "Try '" + program.name + " --help' for more.\n";
}

// No line end is added after the details, so that text must bring its own. The summary must not
// end in one, as the blank line behind it is made here.
std::string help_text(const program_command_line& program) {
    return usage_line(program) + program.summary + "\n\nOptions:\n" + options_text(program) + "\n" + program.details;
}

std::string version_text(const program_command_line& program) {
    return std::string(program.name) + " (Talliveronska) " + TUTOR_VERSION +
           "\nCopyright (c) 2026 Talliveronska authors. MIT licence.\n";
}

}  // namespace kit
