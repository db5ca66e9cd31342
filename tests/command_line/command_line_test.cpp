// The command lines of both programs: what starts them, what answers and
// ends, and what is refused with exit code 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/read_command_line.h"

using namespace kit;

namespace {

// Hands the words to read_command_line as main would get them, with the program's name in front as
// argv[0]. The words come by value, so the table rows passed in keep their own strings.
command_line_outcome read(const program_command_line& program, std::vector<std::string> words) {
    words.insert(words.begin(), program.name);
    // The pointers lead into the strings of words, so the name has to be in place first: an insert
    // after this loop could move the strings and leave argv dangling.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    // A main's argv ends in a null pointer that argc does not count, so the count is taken from
    // words and not from argv. For {"-t", "a.dat"} argc is 3 and argv holds 4 pointers.
    argv.push_back(nullptr);
    return read_command_line(program, static_cast<int>(words.size()), argv.data());
}

// Text without a line break comes back whole, since find then gives npos and substr stops at the
// end; empty text gives an empty line.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The usage as an error shows it: the usage line, then the options.
bool ends_with_usage(const command_line_outcome& got, const program_command_line& program) {
    // Only the first line break splits the error from the usage, and all that follows must equal
    // usage_text to the last character, so a second error line fails the check.
    const std::size_t line_end = got.err.find('\n');
    return line_end != std::string::npos && got.err.substr(line_end + 1) == usage_text(program) &&
           usage_text(program).starts_with(std::string("Usage: ") + program.name + " ");
}

// A program with options that take values, as a program may add them.
constexpr option_row table_rows[] = {
    {"table", 't', "FILE", "use FILE as the table", first_program_option},
    {"list", 0, nullptr, "list the table", first_program_option + 1},
};
const program_command_line with_values{"prog", "[OPTION]...", "A test program.", table_rows, "Details.\n"};

}  // namespace

TEST(command_line, each_program_answers_help_and_version_and_starts_on_nothing_else) {
    struct answer_case {
        std::vector<std::string> words;
        const char* out_starts;  // nullptr: the program starts, nothing is printed
    };
    // The %s stands for the program's name, put in by the loop below. The last row shows that help
    // is answered even when --version comes before it.
    const answer_case cases[] = {
        {{}, nullptr},
        {{"--"}, nullptr},
        {{"--help"}, "Usage: %s [OPTION]..."},
        {{"-h"}, "Usage: %s [OPTION]..."},
        {{"--he"}, "Usage: %s [OPTION]..."},  // a long option may be shortened while it is unique
        {{"--version"}, "%s (Talliveronska) " TUTOR_BUILT_VERSION},
        {{"-V"}, "%s (Talliveronska) " TUTOR_BUILT_VERSION},
        {{"--version", "--help"}, "Usage: %s [OPTION]..."},
    };
    for (const program_command_line* program : {&tutor_command_line, &scoreclean_command_line}) {
        for (const answer_case& c : cases) {
            const std::string label = std::string(program->name) + " " + (c.words.empty() ? "" : c.words[0]);
            const command_line_outcome got = read(*program, c.words);
            EXPECT_EQ(got.err, "") << label;
            EXPECT_TRUE(got.chosen.empty()) << label;
            if (!c.out_starts) {
                EXPECT_TRUE(got.start) << label;
                EXPECT_EQ(got.out, "") << label;
                continue;
            }
            std::string want = c.out_starts;
            // The 2 is the length of %s. A row with text must hold one, since replace throws when
            // find gives npos.
            want.replace(want.find("%s"), 2, program->name);
            EXPECT_FALSE(got.start) << label;
            EXPECT_EQ(got.exit_code, 0) << label;
            EXPECT_EQ(first_line(got.out), want) << label;
        }
    }
}

TEST(command_line, the_help_names_every_option_the_table_and_the_exit_codes) {
    for (const program_command_line* program : {&tutor_command_line, &scoreclean_command_line}) {
        const std::string help = read(*program, {"--help"}).out;
        // The line breaks and blanks in front of the exit codes tie each number to the start of
        // its own line, so a stray 1 or 2 elsewhere in the help does not count.
        for (const char* part : {"-h, --help", "-V, --version", "pfile.dat in the current", "Exit codes:\n  0 ",
                                 "\n  1 ", "\n  2      a wrong command line", "run-time error"})
            EXPECT_NE(help.find(part), std::string::npos) << program->name << " lacks " << part << "\n" << help;
        for (const option_row& row : program->options)
            EXPECT_NE(help.find(std::string("--") + row.long_name), std::string::npos) << row.long_name;
    }
    EXPECT_NE(help_text(tutor_command_line).find("80x25"), std::string::npos);
    EXPECT_NE(help_text(tutor_command_line).find("CUPS"), std::string::npos);
}

TEST(command_line, a_wrong_command_line_is_one_error_line_and_the_usage_with_exit_code_2) {
    struct refusal_case {
        std::vector<std::string> words;
        const char* error;  // after "<program>: "
    };
    // -hx is read letter by letter, and the unknown x turns the whole line into a refusal although
    // h alone would print the help. In the same way a stray word spoils --help after which it
    // stands, or --version before which it stands. Behind a -- even --help is a plain word.
    const refusal_case cases[] = {
        {{"--colour"}, "unknown option '--colour'"},
        {{"--colour=red"}, "unknown option '--colour'"},
        {{"-x"}, "unknown option '-x'"},
        {{"-hx"}, "unknown option '-x'"},
        {{"--help=yes"}, "option '--help' takes no value"},
        {{"pfile.dat"}, "unexpected argument 'pfile.dat'"},
        {{"--help", "now"}, "unexpected argument 'now'"},
        {{"now", "--version"}, "unexpected argument 'now'"},
        {{"--", "--help"}, "unexpected argument '--help'"},
    };
    for (const program_command_line* program : {&tutor_command_line, &scoreclean_command_line}) {
        for (const refusal_case& c : cases) {
            const std::string label = std::string(program->name) + " " + c.words[0];
            const command_line_outcome got = read(*program, c.words);
            EXPECT_FALSE(got.start) << label;
            EXPECT_EQ(got.exit_code, 2) << label;
            EXPECT_EQ(got.out, "") << label;
            EXPECT_EQ(first_line(got.err), std::string(program->name) + ": " + c.error) << label;
            EXPECT_TRUE(ends_with_usage(got, *program)) << label << "\n" << got.err;
        }
    }
}

TEST(command_line, an_option_of_the_program_takes_its_value_in_each_usual_form) {
    struct value_case {
        std::vector<std::string> words;
        std::vector<chosen_option> want;  // empty: refused with `error`
        const char* error;
    };
    const int table = first_program_option, list = first_program_option + 1;
    // --tab is enough because no other option of prog starts that way. In -ta.dat the rest of the
    // word after t is the value, and a lone - is a value like any other. A missing value and an
    // empty one get the same refusal, which gives the long name even when -t was typed.
    const value_case cases[] = {
        {{"--table=a.dat"}, {{table, "a.dat"}}, nullptr},
        {{"--table", "a.dat"}, {{table, "a.dat"}}, nullptr},
        {{"--tab", "a.dat"}, {{table, "a.dat"}}, nullptr},
        {{"-t", "a.dat"}, {{table, "a.dat"}}, nullptr},
        {{"-ta.dat"}, {{table, "a.dat"}}, nullptr},
        {{"--table=-"}, {{table, "-"}}, nullptr},
        {{"--list", "--table", "b", "--"}, {{list, ""}, {table, "b"}}, nullptr},
        {{"--table"}, {}, "prog: option '--table' needs a value"},
        {{"-t"}, {}, "prog: option '--table' needs a value"},
        {{"--table="}, {}, "prog: option '--table' needs a value"},
        {{"--table", ""}, {}, "prog: option '--table' needs a value"},
        {{"-t", ""}, {}, "prog: option '--table' needs a value"},
        {{"--list=all"}, {}, "prog: option '--list' takes no value"},
        {{"a.dat", "--list"}, {}, "prog: unexpected argument 'a.dat'"},
        {{"--", "--list"}, {}, "prog: unexpected argument '--list'"},
    };
    for (const value_case& c : cases) {
        const std::string label = c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : "");
        const command_line_outcome got = read(with_values, c.words);
        if (c.error) {
            EXPECT_FALSE(got.start) << label;
            EXPECT_EQ(got.exit_code, 2) << label;
            EXPECT_EQ(first_line(got.err), c.error) << label;
            continue;
        }
        EXPECT_TRUE(got.start) << label << ": " << got.err;
        // The sizes must agree before the loop, which would otherwise index past the end of
        // got.chosen. The order counts too: --list --table b has to give list first.
        ASSERT_EQ(got.chosen.size(), c.want.size()) << label;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(got.chosen[i].id, c.want[i].id) << label;
            EXPECT_EQ(got.chosen[i].value, c.want[i].value) << label;
        }
    }
    EXPECT_NE(help_text(with_values).find("-t, --table=FILE   use FILE as the table"), std::string::npos)
        << help_text(with_values);
    // Four blanks fill the place that "-t, " takes for the other option, so the long names line up
    // when there is no letter.
    EXPECT_NE(help_text(with_values).find("    --list"), std::string::npos);
}
