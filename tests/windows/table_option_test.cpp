// Where the table is: the option wins over the variable, which wins over pfile.dat.
#include "platform/windows/table_option.h"

#include <gtest/gtest.h>

namespace {

// Passes argument lists and an optional variable to choose_table and checks the path chosen,
// whether a problem is reported, and which arguments are left over. The last table option wins,
// then a variable that is not empty, then pfile.dat. With --help, --table, a.dat and -x the path
// is a.dat, and --help and -x remain in their order.
struct option_case {
    const char* what;
    std::vector<std::wstring> arguments;
    std::optional<std::wstring> variable;
    std::wstring path;
    bool problem;
    std::vector<std::wstring> other;
};

TEST(table_option, the_option_wins_over_the_variable_and_leaves_the_rest) {
    const option_case cases[] = {
        {"nothing given", {}, std::nullopt, L"pfile.dat", false, {}},
        {"an empty variable", {}, L"", L"pfile.dat", false, {}},
        {"the variable", {}, L"S:\\class 4b\\pfile.dat", L"S:\\class 4b\\pfile.dat", false, {}},
        {"the option", {L"--table", L"t.dat"}, std::nullopt, L"t.dat", false, {}},
        {"the option with =",
         {L"--table=\\\\server\\share\\p.dat"},
         std::nullopt,
         L"\\\\server\\share\\p.dat",
         false,
         {}},
        {"the option over the variable", {L"--table", L"a.dat"}, L"b.dat", L"a.dat", false, {}},
        {"the last option", {L"--table", L"a.dat", L"--table=c.dat"}, std::nullopt, L"c.dat", false, {}},
        {"other options stay",
         {L"--help", L"--table", L"a.dat", L"-x"},
         std::nullopt,
         L"a.dat",
         false,
         {L"--help", L"-x"}},
        {"after --, nothing is an option",
         {L"--", L"--table=a.dat"},
         std::nullopt,
         L"pfile.dat",
         false,
         {L"--", L"--table=a.dat"}},
        {"the option without its file", {L"--table"}, std::nullopt, L"", true, {}},
        {"the option with an empty file", {L"--table="}, std::nullopt, L"", true, {}},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.what);
        const table_choice choice = choose_table(c.arguments, c.variable);
        // Only the presence of a problem text is checked, not its wording.
        EXPECT_EQ(!choice.problem.empty(), c.problem);
        // With a problem the path and the leftover arguments are not compared, so the empty values
        // in those two rows promise nothing about them.
        if (!c.problem) {
            EXPECT_TRUE(choice.path == c.path);
            EXPECT_TRUE(choice.other == c.other);
        }
    }
}

}  // namespace
