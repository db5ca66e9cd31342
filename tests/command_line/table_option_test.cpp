// Where the table lives, as the two programs read their command line and
// TUTOR_TABLE: the option wins over the environment, which wins over
// pfile.dat; --list and --yes are scoreclean's alone.
#include "kit/table_option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/read_command_line.h"

using namespace kit;

namespace {

// Builds an argument list like that of main: the name first, then the words, then a null pointer
// outside the count. The copy in words owns the characters that argv points to, so it must stay
// unchanged while read_command_line runs.
command_line_outcome read(const program_command_line& program, std::vector<std::string> words) {
    words.insert(words.begin(), program.name);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return read_command_line(program, static_cast<int>(words.size()), argv.data());
}

}  // namespace

TEST(table_option, the_option_wins_over_the_environment_which_wins_over_pfile_dat) {
    struct line_case {
        const program_command_line* program;
        std::vector<std::string> words;
        // Passed to table_choice as an argument in place of the real TUTOR_TABLE; nullptr stands
        // for unset.
        const char* environment;
        const char* table;
        bool list, yes;
    };
    // An empty TUTOR_TABLE counts as unset and leads to pfile.dat. In the last row --li and --y
    // are shortened options and no table is named, so e.dat comes from the environment while both
    // flags are still set.
    const line_case cases[] = {
        {&tutor_command_line, {}, nullptr, "pfile.dat", false, false},
        {&tutor_command_line, {}, "", "pfile.dat", false, false},
        {&tutor_command_line, {}, "/srv/class/pfile.dat", "/srv/class/pfile.dat", false, false},
        {&tutor_command_line, {"--table", "mine.dat"}, "/srv/class/pfile.dat", "mine.dat", false, false},
        {&tutor_command_line, {"-t", "mine.dat"}, nullptr, "mine.dat", false, false},
        {&scoreclean_command_line, {"--table=mine.dat"}, nullptr, "mine.dat", false, false},
        {&scoreclean_command_line, {"--list", "--yes", "--table", "t.dat"}, "e.dat", "t.dat", true, true},
        {&scoreclean_command_line, {"--li", "--y"}, "e.dat", "e.dat", true, true},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.program->name) + (c.words.empty() ? "" : " " + c.words[0]);
        const command_line_outcome got = read(*c.program, c.words);
        ASSERT_TRUE(got.start) << what << ": " << got.err;
        const table_command_line line = table_choice(got.chosen, c.environment);
        EXPECT_EQ(line.table, c.table) << what;
        EXPECT_EQ(line.list, c.list) << what;
        EXPECT_EQ(line.yes, c.yes) << what;
    }
}

TEST(table_option, the_tutor_takes_no_list_or_yes_and_a_table_needs_its_file) {
    // The first list spells out its type so that the loop can tell what the bare braces after it
    // hold. --table is refused for want of its value, the other two because the tutor does not
    // know them.
    for (const std::vector<std::string>& words : {std::vector<std::string>{"--list"}, {"--yes"}, {"--table"}}) {
        const command_line_outcome got = read(tutor_command_line, words);
        EXPECT_FALSE(got.start) << words[0];
        EXPECT_EQ(got.exit_code, exit_bad_command_line) << words[0];
    }
    // A reset without a question has no one-letter way to be typed by mistake.
    EXPECT_FALSE(read(scoreclean_command_line, {"-y"}).start);
    EXPECT_FALSE(read(scoreclean_command_line, {"--table"}).start);
    // An empty value is refused, not taken as no option (which would mean
    // TUTOR_TABLE or pfile.dat), whatever the environment holds.
    for (const program_command_line* program : {&tutor_command_line, &scoreclean_command_line}) {
        const command_line_outcome got = read(*program, {"--table", ""});
        EXPECT_FALSE(got.start) << program->name;
        EXPECT_EQ(got.exit_code, exit_bad_command_line) << program->name;
        EXPECT_EQ(got.err.substr(0, got.err.find('\n')),
                  std::string(program->name) + ": option '--table' needs a value");
    }
    EXPECT_NE(help_text(tutor_command_line).find("TUTOR_TABLE"), std::string::npos);
    EXPECT_NE(help_text(scoreclean_command_line).find("--yes"), std::string::npos);
}

// Two steps are tried in turn: table_choice turns the options into flags without judging them, and
// option_conflict then says whether the flags go together.
TEST(table_option, report_and_restore_take_the_chosen_table_and_csv_goes_only_with_the_report) {
    struct report_case {
        std::vector<std::string> words;
        bool report, csv, restore;
        bool conflict;
    };
    // --csv alone is a conflict because it needs --report beside it. --yes goes with --restore but
    // not with --report, and --restore goes with none of --list, --report and --csv. The flags are
    // set as typed even where they conflict: --restore --csv gives both.
    const report_case cases[] = {
        {{"--report"}, true, false, false, false},
        {{"--report", "--csv", "--table", "t.dat"}, true, true, false, false},
        {{"--csv"}, false, true, false, true},
        {{"--report", "--yes"}, true, false, false, true},
        {{"--report", "--list"}, true, false, false, true},
        {{"--restore", "--table", "t.dat"}, false, false, true, false},
        {{"--restore", "--yes"}, false, false, true, false},
        {{"--restore", "--list"}, false, false, true, true},
        {{"--restore", "--report"}, true, false, true, true},
        {{"--restore", "--csv"}, false, true, true, true},
    };
    for (const auto& c : cases) {
        const command_line_outcome got = read(scoreclean_command_line, c.words);
        // A conflict is not a reading error, so even the conflicting rows have to start here.
        ASSERT_TRUE(got.start) << c.words[0] << ": " << got.err;
        const table_command_line line = table_choice(got.chosen, nullptr);
        EXPECT_EQ(line.report, c.report) << c.words.size();
        EXPECT_EQ(line.csv, c.csv) << c.words.size();
        EXPECT_EQ(line.restore, c.restore) << c.words.size();
        // option_conflict gives an empty text when the flags agree, hence the negation.
        EXPECT_EQ(option_conflict(line).empty(), !c.conflict) << c.words.size();
    }
    EXPECT_FALSE(read(tutor_command_line, {"--report"}).start) << "the tutor keeps the record, it does not report";
}
