/*
 * Describes the command lines of the two Windows programs for the shared option reader and
 * rewrites their arguments so that /? reaches it as --help. Each description joins a table of
 * option rows with help texts that are plain strings. Nothing ties rows and prose together, so a
 * changed option or exit code is changed in both. windows_arguments is applied to the words before
 * they are read.
 */
#include "platform/windows/windows_command_line.h"

using namespace kit;

namespace {

// A macro and not a constant, because the compiler joins neighbouring string literals but not a
// literal and a variable. It ends both detail texts, so its lines must hold for both programs; a
// code of one program stands before it, as 100 does for scoreclean.
#define SHARED_EXIT_CODES                                                        \
    "  1      no console (standard input or output is redirected to a file or\n" \
    "         a pipe), or the console closed\n"                                  \
    "  2      a wrong command line; nothing was started (2 is also the\n"        \
    "         run-time error \"file not found\", whose line tells them apart)\n" \
    "  other  the number of a run-time error, after a line that names it\n"      \
    "         (5 access denied, 101 disk write error...)\n"

// A 0 in the second column means that the option has no one-letter form, and nullptr in the third
// that it takes no value: table has t and FILE, sign-out has neither.
constexpr option_row tutor_options[] = {
    {"table", 't', "FILE", "keep the table of the best players in FILE", option_table},
    {"server", 's', "URL", "play on the class NAME's table on the class server URL", option_server},
    {"class", 'c', "NAME", "with --server: the class on the server", option_class},
    {"sign-out", 0, nullptr, "sign out of the class server and end", option_sign_out},
};

constexpr option_row scoreclean_options[] = {
    {"table", 't', "FILE", "reset the table in FILE", option_table},
    {"list", 0, nullptr, "print the table as text, without a console", option_list},
    {"yes", 0, nullptr, "reset (or restore) without asking, keeping the old table", option_yes},
    {"restore", 0, nullptr, "bring back a table that a reset kept, after showing it", option_restore},
    {"report", 0, nullptr, "print what each account did, from the record", option_report},
    {"csv", 0, nullptr, "with --report: print it as one sheet (comma-separated)", option_csv},
    {"remove", 0, "N", "take entry N (1-10) out of the table, keeping the old one", option_remove},
};

// Backslashes are doubled for C++, so four here print as the two that begin a share's path.
constexpr const char* tutor_details =
    "The table of the ten best players is the FILE of --table, or else of the\n"
    "environment variable TUTOR_TABLE (for example \\\\school\\class4b\\pfile.dat),\n"
    "or else pfile.dat in the installer's table folder, or else in the current\n"
    "folder (the \"Start in\" folder of a shortcut); a game that finds none starts\n"
    "a new one (scoreclean.exe resets it). Every finished game adds a line to\n"
    "pfile.csv beside the table. The tutor draws an 80x25 screen in the console\n"
    "window and gives the console back at the end. A score is printed on the\n"
    "default Windows printer. /? is --help.\n"
    "With --server or TUTOR_SERVER (and --class or TUTOR_CLASS), or else the\n"
    "installer's SERVER and CLASS, the table is the class's on that server,\n"
    "after the pupil's name and code. URL is https:// (the certificate checked\n"
    "against those Windows trusts), or http:// only on this machine or the\n"
    "school's network; without a sign-in it ends with 1.\n"
    "\n"
    "Exit codes:\n"
    "  0      a normal end (9 at the main menu, or the game's time limit)\n" SHARED_EXIT_CODES;

constexpr const char* scoreclean_details =
    "The table is the FILE of --table, or else of the environment variable\n"
    "TUTOR_TABLE (for example \\\\school\\class4b\\pfile.dat), or else pfile.dat in\n"
    "the installer's table folder, or else in the current folder; nothing is\n"
    "changed unless Y is pressed at the question, or --yes is given. A reset\n"
    "keeps the old table as FILE~ and as FILE.YYYY-MM-DD-HHMMSS~ (the last\n"
    "seven); --restore lists those, shows the one chosen and brings it back\n"
    "(with --yes the newest). --remove N takes the entry at place N out (a rude\n"
    "name), the ones below moving up, and keeps the old table as a reset does.\n"
    "--report reads pfile.csv beside it. /? is --help.\n"
    "\n"
    "Exit codes:\n"
    "  0      a normal end, whether the table was reset, restored or left\n"
    "  100    --restore: the backup is no whole table; nothing was changed\n" SHARED_EXIT_CODES;

#undef SHARED_EXIT_CODES

}  // namespace

// A const object at namespace scope is private to its file unless it was declared extern before.
// The header's declaration does that, so its include must stay.
const program_command_line windows_tutor_command_line{
    "tutor",
    "[OPTION]...",
    "Learn to calculate with powers of ten: theory, exercises and a timed game,\n"
    "full screen in the Windows console.",
    tutor_options,
    tutor_details,
};

const program_command_line windows_scoreclean_command_line{
    "scoreclean",
    "[OPTION]...",
    "Reset the table of the best players of tutor.exe to ten default entries,\n"
    "after a yes-or-no question on the screen.",
    scoreclean_options,
    scoreclean_details,
};

// Works on its own copy of the list and starts at 1, so the first word is kept as it is and an
// empty list comes back empty. Example: tutor /? -- /? becomes tutor --help -- /?.
std::vector<std::string> windows_arguments(std::vector<std::string> words) {
    for (std::size_t i = 1; i < words.size(); ++i) {
        // Tested first, so that a /? after the end of the options keeps its spelling.
        if (words[i] == "--") break;
        if (words[i] == "/?") words[i] = "--help";
    }
    return words;
}
