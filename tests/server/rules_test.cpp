// The server's rules without a socket or a database: names, rosters, codes,
// the table's merge, the checks of a pupil's result, record lines, the report, the
// sign-in limit and the class file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>

#include "game/high_score_file.h"
#include "kit/console.h"
#include "server/rules/class_access.h"
#include "server/rules/class_export.h"
#include "server/rules/class_rules.h"
#include "server/rules/json_fields.h"
#include "server/rules/progress.h"
#include "server/rules/rate_limit.h"
#include "server/rules/report.h"
#include "server/rules/result_rules.h"

using namespace server;

// Class names keep to a narrow ASCII set and end at 32 characters; pupils' names may hold other
// letters and inner spaces, and end at 40. The byte strings among the pupils are a sequence cut
// short (C3), an overlong form (C0 AF), a surrogate (ED A0 80) and a control character above ASCII
// (C2 85). A check that looked only for bytes below 0x20 would let all four through.
TEST(class_rules, names_are_checked_as_the_server_stores_them) {
    struct {
        std::string name;
        bool good;
    } classes[] = {{"4b", true},
                   {"year_7-blue", true},
                   {"", false},
                   {"4 b", false},
                   {"../x", false},
                   {std::string(32, 'a'), true},
                   {std::string(33, 'a'), false},
                   {"kl\xC3\xA4sse", false}};
    // Both checks give a reason in words, empty for a good name, so it is the emptiness that is
    // compared with the flag.
    for (const auto& c : classes) EXPECT_EQ(check_class_name(c.name).empty(), c.good) << c.name;
    struct {
        std::string name;
        bool good;
    } pupils[] = {{"Ada Lovelace", true},
                  {"Zoë", true},
                  {"", false},
                  {" Ada", false},
                  {"Ada ", false},
                  {"A\tda", false},
                  {"A\x7f", false},
                  {"\xC3", false},
                  {"\xC0\xAF", false},
                  {"\xED\xA0\x80", false},
                  {"\xC2\x85", false},
                  {std::string(40, 'x'), true},
                  {std::string(41, 'x'), false}};
    for (const auto& c : pupils) EXPECT_EQ(check_pupil_name(c.name).empty(), c.good) << c.name;
}

// The parser has to guess the layout from the text. Two plain cells split by a comma are surname
// and first name, so "Li,Bo" becomes "Bo Li"; with a header its words decide which columns are
// joined; cells split by tabs without a header give the first column alone. A name in quotes with
// a comma inside is turned round too.
TEST(class_rules, a_roster_is_read_as_schools_keep_one) {
    using names = std::vector<std::string>;
    // In the case with the byte-order mark the literal is cut in two after \xBF on purpose: a hex
    // escape takes every hex digit that follows, so the F of "First" would become part of it.
    struct {
        const char* what;
        std::string text;
        names expected;
    } cases[] = {
        {"one name a line", "Ada\n\nBo Li\n  Zoë  \n", {"Ada", "Bo Li", "Zoë"}},
        {"Surname, First", "Lovelace, Ada\r\nLi,Bo\n", {"Ada Lovelace", "Bo Li"}},
        {"a CSV sheet with a header",
         "name,birthday\r\n\"Lovelace, Ada\",1815\nBo Li,2012\n",
         {"Ada Lovelace", "Bo Li"}},
        {"a sheet's cells copied, first and last names",
         "Surname\tFirst name\tClass\nLovelace\tAda\t7b\nLi\tBo\t7b\n",
         {"Ada Lovelace", "Bo Li"}},
        {"semicolons, a byte-order mark",
         "\xEF\xBB\xBF"
         "First name;Last name\nAda;Lovelace\nBo;Li\n",
         {"Ada Lovelace", "Bo Li"}},
        {"cells without a header: the first column", "Ada Lovelace\t7b\nBo Li\t7b\n", {"Ada Lovelace", "Bo Li"}},
        {"a one-column sheet with its header", "Pupil\nAda\nBo\n", {"Ada", "Bo"}},
        {"a quoted first cell", "\"Lovelace, Ada\",7b\n", {"Ada Lovelace"}},
    };
    for (const auto& c : cases) {
        // An empty reason means the sheet was taken; the names must then match in number, order
        // and spelling, with the header row and the blank lines gone.
        const roster sheet = parse_roster(c.text);
        EXPECT_EQ(sheet.reason, "") << c.what;
        EXPECT_EQ(sheet.names, c.expected) << c.what;
    }
    // What was read otherwise than it stands is said, for the preview.
    const roster flipped = parse_roster("Lovelace, Ada\n");
    // One line turned round gives exactly one note, and the note shows the name as it will be
    // stored.
    ASSERT_EQ(flipped.notes.size(), 1u);
    EXPECT_NE(flipped.notes[0].find("Ada Lovelace"), std::string::npos);
    const roster sheet = parse_roster("Surname\tFirst name\tClass\nLovelace\tAda\t7b\n");
    // The column left unused is named in the last note, so these checks rest on the order of the
    // notes as well as on their words.
    EXPECT_NE(sheet.notes.back().find("Class"), std::string::npos);
    EXPECT_NE(parse_roster("Ada Lovelace\t7b\n").notes.back().find("first column"), std::string::npos);

    // In turn: the same name twice, the same name in other case, no name at all, a control
    // character inside a name, and a header with nobody below it.
    const char* refused[] = {"Ada\nBo\nAda\n", "Ada\nADA\n", "\n\n", "Ada\nB\x01o\n", "Name\n"};
    for (const char* text : refused) EXPECT_NE(parse_roster(text).reason, "") << text;
    std::string big;
    // Each name carries its own number, so no duplicate can be the cause of the refusal. 201 is
    // one more than the 200 pupils that a class file may list.
    for (int k = 0; k < 201; ++k) big += "pupil " + std::to_string(k) + "\n";
    EXPECT_NE(parse_roster(big).reason, "");
}

// The result is the index in the list, from 0, or -1 when nobody or more than one is meant. "ADA"
// finds 0 because one pupil alone has that first name; "Bo" fits both 1 and 2 and so gives -1. A
// surname alone or the beginning of a first name is not enough. Case is ignored for letters
// outside ASCII too, and spaces around and between the names do not count.
TEST(class_rules, a_pupil_is_found_by_the_whole_name_or_a_first_name_of_their_own) {
    const std::vector<std::string> names = {"Ada Lovelace", "Bo Li", "Bo Svensson", "Zoë Ånström", "Émile"};
    struct {
        const char* typed;
        int meant;
    } cases[] = {{"Ada Lovelace", 0}, {"ada lovelace", 0}, {"ADA", 0},       {" ada  lovelace ", 0},
                 {"Bo", -1},          {"bo li", 1},        {"zoë", 3},       {"ZOË", 3},
                 {"émile", 4},        {"ÉMILE", 4},        {"Lovelace", -1}, {"", -1},
                 {"Ad", -1}};
    for (const auto& c : cases) EXPECT_EQ(pupil_meant(names, c.typed), c.meant) << c.typed;
}

// A public address that is set decides alone: when it is a loopback one the answer is empty, even
// though the host of the request would have done. Without it the host is used, with https when the
// connection is secure. An empty result means there is no address to print, as for loopback hosts,
// which on a pupil's device would lead to that device itself, and for a host with characters that
// do not belong in one.
TEST(class_rules, the_cards_carry_an_address_the_pupils_devices_can_open) {
    struct {
        const char* public_url;
        const char* host;
        bool secure;
        const char* expected;
    } cases[] = {
        {"", "127.0.0.1:8080", false, ""},
        {"", "localhost:8080", false, ""},
        {"", "[::1]:8080", false, ""},
        {"", "192.168.1.20:8080", false, "http://192.168.1.20:8080"},
        {"", "tutor.school.example", true, "https://tutor.school.example"},
        {"http://tutor.school.example:8080/", "127.0.0.1:8080", false, "http://tutor.school.example:8080"},
        {"http://127.0.0.1:8080", "tutor.school.example", false, ""},
        {"", "", false, ""},
        {"", "evil\"><script>", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pupils_address(c.public_url, c.host, c.secure), c.expected) << c.public_url << " " << c.host;
    // Here too the empty text means good. A path after the host is allowed; a scheme other than
    // http or https, an empty host, a space or an angle bracket is not.
    EXPECT_EQ(check_public_url("https://tutor.school.example/maths"), "");
    for (const char* bad : {"tutor.school.example", "ftp://x", "http://", "http://a b", "http://x/<"})
        EXPECT_NE(check_public_url(bad), "") << bad;
}

TEST(class_rules, codes_come_from_the_unmistakable_alphabet_and_are_typed_in_any_case) {
    std::uint32_t next = 0;
    // The random source is replaced by a counter, so the draws are 0, 1, 2 and so on, and the code
    // is the first six letters of the alphabet in order. That makes the length and the mapping
    // from number to letter visible.
    const std::string code = make_pupil_code([&](std::uint32_t n) { return next++ % n; });
    EXPECT_EQ(code, "abcdef");
    // Spaces around the code and capitals are forgiven. A wrong length or a foreign character
    // gives the empty text, never a shortened or repaired code.
    EXPECT_EQ(normalise_pupil_code(" AbCdEf "), "abcdef");
    EXPECT_EQ(normalise_pupil_code("abcde"), "");
    EXPECT_EQ(normalise_pupil_code("abcde0"), "");  // 0 is not in the alphabet
    EXPECT_EQ(normalise_pupil_code("abcdefg"), "");
}

namespace {

// Starts from the default table, which already holds entries such as Newton's, and merges the
// players in the order given. Name and account are the same here; a test that needs them to differ
// calls merge_game itself.
class_table table_with(std::initializer_list<std::pair<const char*, int>> players) {
    class_table table = default_class_table();
    for (const auto& [name, score] : players) merge_game(table, name, score, name);
    return table;
}

}  // namespace

TEST(table_rules, a_game_is_merged_by_the_games_merge_and_its_account_goes_with_it) {
    class_table table = table_with({{"Ada", 950}});
    // The place returned counts from 1, while the arrays count from 0: place 3 is accounts[2] and
    // entries[2]. Bo lands below Ada's 950 and Newton's entry. The name shown is "Bo" and the
    // account "Bo Li", so a mix-up of the two would be seen.
    EXPECT_EQ(merge_game(table, "Bo", 870, "Bo Li"), 3);
    EXPECT_EQ(table.accounts[0], "Ada");
    EXPECT_EQ(table.accounts[1], "");  // Newton's default entry
    EXPECT_EQ(table.accounts[2], "Bo Li");
    high_score_table entries;
    // The entries live in the encoded bytes and the accounts in a list beside them, tied by index
    // alone. Whatever moves one must move the other, which is why the tests look at both.
    decode_high_score_table(table.bytes, entries);
    EXPECT_EQ(entries[2].name, "Bo");
    EXPECT_EQ(entries[2].score, 870);
    // Too low to get in: nothing changes.
    const class_table before = table;
    // Place 0 stands for a score that did not get in. Both halves of the table are compared with
    // the copy, since an account written without its entry would shift the pairing.
    EXPECT_EQ(merge_game(table, "Cy", 10, "Cy"), 0);
    EXPECT_EQ(table.bytes, before.bytes);
    EXPECT_EQ(table.accounts, before.accounts);
}

namespace {

// Why the server refuses the line: the record's own parser, then the checks
// of a result; empty when it takes it.
std::string refusal(const std::string& line, const result_context& context) {
    // The order matters: the line's fields are handed on only when the parser took them, so
    // check_result can count on values in range and judges only how they fit together and who sent
    // them.
    const parsed_record parsed = parse_record_line(line);
    return parsed.ok() ? check_result(parsed.line, context) : parsed.reason;
}

}  // namespace

// The columns are date, time, name, right answers, score, seconds, kind, item, asked, helps,
// account and how it ended. The scores in the cases fit 70 a right answer less 2 a second, but at
// least 45 a right answer: 14 right in 56 seconds give 980 - 112 = 868, and 3 right in 100 seconds
// would give 10, so 3 x 45 = 135 stands.
TEST(result_rules, a_line_is_checked_as_the_games_own_rules_would) {
    // Ada is the pupil signed in, so a line for Bo, who is in the class too, is refused. A line
    // may be dated up to 10:15:00, fifteen minutes past the other time given; one second more is
    // too late.
    const result_context context{"Ada", {"Ada", "Bo"}, "2027-01-05 10:15:00", "2027-01-05 10:00:00"};
    struct {
        std::string line;
        std::string reason;  // a part of it; "" for a good line
    } cases[] = {
        {"2027-01-05,10:00:00,Ada,14,868,56,game,,14,0,Ada,finished", ""},
        {"2027-01-05,10:00:00,Ada,3,135,900,game,,14,0,,finished", ""},  // never below 45 a right answer
        {"2027-01-05,10:00:00,Ada,0,0,27,game,,14,0,,finished", ""},
        {"2027-01-05,10:15:00,Zoë,14,938,21,game,,14,0,,finished", ""},  // at the limit of the skew, the fastest
        // No game is faster than fourteen problems take, issued or played away.
        {"2027-01-05,10:00:00,Ada,14,980,0,game,,14,0,,finished", "at least 21 seconds, not 0"},
        {"2027-01-05,10:00:00,Ada,14,940,20,game,,14,0,,finished", "at least 21 seconds, not 20"},
        {"2027-01-05,10:00:00,Ada,0,0,7,game,,14,0,,finished", "at least 21 seconds, not 7"},
        {"2027-01-05,10:00:00,Ada,3,900,100,game,,14,0,,finished",
         "not what 3 right answers in 100 seconds give (135)"},
        {"2027-01-05,10:00:00,Ada,14,980,97,game,,14,0,,finished", "(786)"},
        {"2027-01-05,10:00:00,Ada,14,869,56,game,,14,0,,finished", "(868)"},
        {"2027-01-05,10:00:00,Ada,1,45,10800,game,,14,0,,finished", "three hours"},
        {"2027-01-05,10:15:01,Ada,14,868,56,game,,14,0,,finished", "later than the server's clock"},
        {"2097-01-05,10:00:00,Ada,14,868,56,game,,14,0,,finished", "later than the server's clock"},
        {"2027-01-05,10:00:00,Ada,14,868,56,game,,14,0,Bo,finished", "another pupil's"},
        {"2027-01-05,10:00:00,\"" + std::string(24, 'x') + "\",14,868,56,game,,14,0,,finished",
         "a game's name is 1 to 23 characters"},
        {"2027-01-05,10:00:00,A€a,14,868,56,game,,14,0,,finished", "a game's name is 1 to 23 characters"},
        {"2027-01-05,10:00:00,,14,868,56,game,,14,0,,finished", "a game's name is 1 to 23 characters"},
        {"2027-01-05,10:00:00,Ada,2,140,0,game,,4,0,,finished", "answered all its problems"},
        {"2027-01-05,10:00:00,Ada,2,101,20,game,,14,0,,left", "a game left has no score"},
        {"2027-01-05,10:00:00,Ada,2,,20,game,,3,0,,left", ""},
        {"2027-01-05,10:00:00,,4,,60,exercise,4,4,2,,finished", ""},
        {"2027-01-05,10:00:00,,5,,60,exercise,4,5,2,,finished", "more than can be asked"},
        {"2027-01-05,10:00:00,,6,,60,exercise,7,6,2,,left", "more than can be asked"},
        {"2027-01-05,10:00:00,,6,500,60,exercise,1,6,2,,finished", "only a finished game has a score"},
        {"2027-01-05,10:00:00,,9,,60,quiz,,11,0,,finished", ""},
        {"2027-01-05,10:00:00,,9,12,60,quiz,,11,0,,finished", "only a finished game has a score"},
        {"2027-01-05,10:00:00,,1,,60,exercise,1,6,0,pupil01,finished", ""},  // the computer's account is no pupil's
    };
    // A good line must give no reason at all. For the others a part is enough, but one that tells
    // the rules apart: "(786)" can come only from working out the score for 97 seconds.
    for (const auto& c : cases) {
        const std::string reason = refusal(c.line, context);
        if (c.reason.empty())
            EXPECT_EQ(reason, "") << c.line;
        else
            EXPECT_NE(reason.find(c.reason), std::string::npos) << c.line << " gave \"" << reason << "\"";
    }
}

// Places count from 1 to 10 for remove_entry, so 0 and 11 are both refused and reported by false.
// After a removal the last place is left empty, with score 0 and no account, so the table keeps
// its ten entries.
TEST(table_rules, removing_an_entry_moves_the_ones_below_up_with_their_accounts) {
    class_table table = table_with({{"Ada", 950}, {"Bo", 940}});
    ASSERT_TRUE(remove_entry(table, 1));
    high_score_table entries;
    decode_high_score_table(table.bytes, entries);
    EXPECT_EQ(entries[0].name, "Bo");
    EXPECT_EQ(table.accounts[0], "Bo");
    EXPECT_EQ(entries[9].score, 0);
    EXPECT_EQ(table.accounts[9], "");
    EXPECT_FALSE(remove_entry(table, 0));
    EXPECT_FALSE(remove_entry(table, 11));

    // Ada's two entries have Bo's between them, and each removal moves the rest up. The count
    // returned is of entries, not of pupils. Newton's name comes back with the spaces that fill it
    // to ten characters, as it is stored.
    class_table twice = table_with({{"Ada", 950}, {"Bo", 940}, {"Ada", 930}});
    EXPECT_EQ(remove_account_entries(twice, "Ada"), 2);
    decode_high_score_table(twice.bytes, entries);
    EXPECT_EQ(entries[0].name, "Bo");
    EXPECT_EQ(entries[1].name, "Newton    ");
}

// The two sources of a line are the game's own writer and the agreed twelve columns, and both must
// end as the same kind of row. A name starting with "=" would be taken for a formula by a
// spreadsheet; the writer guards against that, and the parser must undo it or the name would
// change on each round trip.
TEST(record_rules, the_games_own_line_and_the_agreed_columns_are_read) {
    const kit::clock_reading when{2026, 12, 25, 5, 9, 5, 7, 0};
    parsed_record game = parse_record_line(game_record_line(when, "=SUM(A1)", 14, 812, 94, "ada"));
    ASSERT_EQ(game.reason, "");
    EXPECT_EQ(game.line.date, "2026-12-25");
    EXPECT_EQ(game.line.time, "09:05:07");
    EXPECT_EQ(game.line.name, "=SUM(A1)");  // the guard's apostrophe taken off
    EXPECT_EQ(game.line.kind, "game");
    EXPECT_EQ(game.line.score, 812);
    EXPECT_EQ(game.line.asked, 14);

    // The empty score between two commas is allowed for an exercise, and the line break at the end
    // is not part of the last field.
    parsed_record run = parse_record_line("2026-12-25,10:00:00,\"\",3,,41,exercise,7,3,2,\"ada\",left\n");
    ASSERT_EQ(run.reason, "");
    EXPECT_EQ(run.line.item, 7);
    EXPECT_EQ(run.line.asked, 3);
    EXPECT_EQ(run.line.helps, 2);
    EXPECT_EQ(run.line.ended, "left");
    // Written back, a row reads as the same row.
    EXPECT_EQ(parse_record_line(record_line(run.line)).line, run.line);
    EXPECT_EQ(parse_record_line(record_line(game.line)).line, game.line);
}

// Only the parser is asked here, so form and ranges count, not whether the numbers agree: 14 right
// with 950 in 60 seconds is taken below, though the checks of a result would want 980 - 120 = 860.
// Each line in the list is otherwise well formed, so that the one thing named beside it is what
// gets it refused.
TEST(record_rules, a_line_the_tutor_cannot_write_is_refused) {
    const char* lines[] = {
        "2026-12-25,10:00:00,\"Ada\",14,981,60",                        // beyond the game's score
        "2026-12-25,10:00:00,\"Ada\",15,900,60",                        // fifteen of fourteen
        "2026-13-25,10:00:00,\"Ada\",14,900,60",                        // no such month
        "2026-12-25,24:00:00,\"Ada\",14,900,60",                        // no such hour
        "2026-12-25,10:00:00,\"Ada,14,900,60",                          // open quote
        "2026-12-25,10:00:00,\"Ada\",14,900",                           // five fields
        "2026-12-25,10:00:00,\"\",3,,41,exercise,8,4,0,\"\",finished",  // no exercise 8
        "2026-12-25,10:00:00,\"\",5,,41,exercise,1,4,0,\"\",finished",  // more right than asked
        "2026-12-25,10:00:00,\"\",12,,41,quiz,,12,0,\"\",finished",     // the quiz has 11
        "2026-12-25,10:00:00,\"\",3,,41,drill,1,4,0,\"\",finished",     // no such kind
        "2026-12-25,10:00:00,\"\",3,,41,exercise,1,4,0,\"\",maybe",     // ended is finished or left
        "2026-12-25,10:00:00,\"Ada\",14,-1,60",                         // negative score
        "2026-12-25,10:00:00,\"Ada\",14,900,99999999999",               // seconds beyond a day
        // An account with a line break in it (found by fuzz_server_record_line: written back, it
        // broke records.csv into lines of its own), or with any other control character.
        "2026-12-25,10:00:00,\"\",1,,40,exercise,4,4,1,\"Bo\nLi\",finished",
        "2026-12-25,10:00:00,\"\",1,,40,exercise,4,4,1,\"Bo\tLi\",finished",
        // A name with U+007F, which the name entry never gives and the sheet writes as '?' (found
        // by fuzz_server_record_line: it read back as another name).
        "2026-12-25,10:00:04,\"Ad\x7f\",14,950,60",
    };
    EXPECT_EQ(parse_record_line("2026-12-25,10:00:04,\"Ad\u2302\",14,950,60").reason,
              "");  // code 127 as the game writes it
    // The parser gives a reason for each of these and does not throw, so a caller can pass the
    // words on.
    for (const char* line : lines) EXPECT_NE(parse_record_line(line).reason, "") << line;
    EXPECT_NE(parse_record_line(std::string(600, 'x')).reason, "");
}

TEST(report, each_pupil_gets_the_best_and_last_run_of_each_exercise) {
    // Builds a row from a short "date hour:minute" text: the first ten characters are the date,
    // those from the eleventh index on the time, to which the seconds are added. All these runs
    // are finished ones.
    auto row = [](const char* when, const char* account, const char* kind, int item, int right, int asked, int score) {
        record_row r;
        r.date = std::string(when).substr(0, 10);
        r.time = std::string(when).substr(11) + ":00";
        r.account = account;
        r.kind = kind;
        r.item = item;
        r.right = right;
        r.asked = asked;
        r.score = score;
        r.ended = "finished";
        return r;
    };
    const std::vector<record_row> rows = {
        row("2026-12-20 09:00", "Ada", "exercise", 3, 2, 4, 0), row("2026-12-20 09:10", "Ada", "exercise", 3, 4, 4, 0),
        row("2026-12-21 09:00", "Ada", "exercise", 3, 1, 4, 0), row("2026-12-21 09:30", "Ada", "quiz", 0, 9, 11, 0),
        row("2026-12-21 10:00", "Ada", "game", 0, 14, 14, 812), row("2026-12-22 10:00", "Ada", "game", 0, 10, 14, 600),
        row("2026-12-22 11:00", "Cy", "exercise", 1, 6, 6, 0)};
    // Pupils come in the roster's order, then accounts found only in the rows. Ada's exercise 3
    // went 2, 4, 1 of 4, so the best and the last are different runs and a mix-up of them would
    // show: best 4 at 09:10, last 1. Her games do the same with 812 before 600.
    const record::summary report = build_report(rows, {"Bo", "Ada"});
    ASSERT_EQ(report.accounts.size(), 3u);
    EXPECT_EQ(report.accounts[0].account, "Bo");  // the roster's order, those with nothing too
    EXPECT_FALSE(report.accounts[0].any);
    const record::account_summary& ada = report.accounts[1];
    // In the report the exercises are indexed by their own number, so [3] is exercise 3. The
    // levels of the progress rules count from 0 instead.
    EXPECT_EQ(ada.exercises[3].runs, 3);
    EXPECT_EQ(ada.exercises[3].best.right, 4);
    EXPECT_EQ(ada.exercises[3].best.time, "09:10:00");
    EXPECT_EQ(ada.exercises[3].last.right, 1);
    EXPECT_EQ(ada.quiz.best.right, 9);
    EXPECT_EQ(ada.game.runs, 2);
    EXPECT_EQ(ada.game.best.score, 812);
    EXPECT_EQ(ada.last.date, "2026-12-22");
    EXPECT_EQ(report.accounts[2].account, "Cy");  // not on the roster, still shown

    const std::string sheet = report_csv(report);
    // The search starts with the line break, so it matches only at the beginning of a row. The
    // score cells stay empty for an exercise, for the best run (4,4) and for the last (1,4) alike.
    EXPECT_NE(sheet.find("\n\"Ada\",exercise,3,\"Exercise 3: Multiplicate (level 1)\",3,0,4,4,,1,4,,finished,"
                         "2026-12-21,09:00:00,"),
              std::string::npos)
        << sheet;
    // A pupil without any run still gets a row, so the sheet lists the whole class.
    EXPECT_NE(sheet.find("\n\"Bo\",,,\"(nothing yet)\","), std::string::npos) << sheet;
    const std::string chart = scores_chart_svg(rows, 600, 200);
    std::size_t dots = 0;
    // Each search starts one past the last find, otherwise it would find the same dot for ever. Of
    // the seven rows two are games, and only these are drawn.
    for (std::size_t at = chart.find("<circle"); at != std::string::npos; at = chart.find("<circle", at + 1)) ++dots;
    EXPECT_EQ(dots, 2u);  // one a game
    EXPECT_NE(chart.find("<polyline"), std::string::npos);
    // The ampersands brought in by the other replacements must not be escaped a second time: "<"
    // becomes "&lt;" and not "&amp;lt;".
    EXPECT_EQ(html_escaped("<b>\"Ada\" & 'Bo'</b>"), "&lt;b&gt;&quot;Ada&quot; &amp; &#39;Bo&#39;&lt;/b&gt;");
}

TEST(rate_limit, a_key_is_refused_after_its_failures_until_enough_are_out_of_the_window) {
    // Three failures inside 1000 ms refuse the key. The wait runs until fewer than three are left
    // in the window: with failures at 0, 100 and 200 the first goes at 1000, so at 500 the wait is
    // 500. With a fourth at 300, time 1000 still has three inside, and the one at 100 goes at
    // 1100, hence 100. A failure exactly as old as the window no longer counts.
    const failure_limit limit(3, 1000);
    struct {
        std::vector<std::int64_t> failures;
        std::int64_t now, wait;
    } cases[] = {
        {{}, 0, 0},
        {{0, 100}, 150, 0},
        {{0, 100, 200}, 500, 500},        // the third refuses until the first is out
        {{200, 0, 100}, 500, 500},        // in any order
        {{0, 100, 200}, 1000, 0},         // the first is out of the window now
        {{0, 100, 200, 300}, 1000, 100},  // more than enough: the second must go too
        {{-5000, 0, 100}, 150, 0},        // an old one does not count
    };
    for (const auto& c : cases) EXPECT_EQ(limit.wait_ms(c.failures, c.now), c.wait) << c.now;
}

TEST(class_export, a_class_file_reads_back_and_a_forged_one_is_refused) {
    // Two records, one with an arrival and one without, so that both forms make the round trip.
    // The account is set by hand on the first, because its short line of six fields carries none.
    class_export data{"4b", {{"Ada", "abcdef"}, {"Bo", "ghjkmn"}}, table_with({{"Ada", 950}}), {}};
    data.records.push_back(parse_record_line("2026-12-25,10:00:00,\"Ada\",14,950,30").line);
    data.records.back().account = "Ada";
    data.records.back().arrived = "2026-12-25 10:00:02";  // when it came in goes with it
    data.records.push_back(parse_record_line("2026-12-24,09:00:00,,3,,41,exercise,7,4,2,\"Ada\",finished").line);
    const std::string file = write_class_export(data);
    read_export back = read_class_export(file);
    ASSERT_EQ(back.reason, "");
    EXPECT_EQ(back.data.name, "4b");
    EXPECT_EQ(back.data.pupils.size(), 2u);
    EXPECT_EQ(back.data.table.bytes, data.table.bytes);
    EXPECT_EQ(back.data.table.accounts, data.table.accounts);
    EXPECT_EQ(back.data.records, data.records);

    // Changes the first place where the text stands in the good file and gives the reader's
    // reason. If the text is not there, the position is npos and replace throws, so a change in
    // the file's format cannot pass unnoticed. The texts of records are chosen without quotes, as
    // those are escaped inside the JSON.
    auto forged = [&](const std::string& from, const std::string& to) {
        std::string text = file;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return read_class_export(text.replace(at, from.size(), to)).reason;
    };
    EXPECT_NE(forged("\"4b\"", "\"../4b\""), "");
    EXPECT_NE(forged("\"abcdef\"", "\"abc\""), "");
    // This leaves two pupils of one name: each entry is fine by itself, and only a comparison
    // across the list can refuse it.
    EXPECT_NE(forged("\"Bo\"", "\"Ada\""), "");
    EXPECT_NE(forged("950,30", "999,30"), "");
    EXPECT_NE(forged("talliveronska class", "something else"), "");
    EXPECT_NE(forged("\"2026-12-25 10:00:02\"", "\"yesterday\""), "");
    // Cutting out one arrival leaves one for two lines, and there would be no telling which line
    // it belongs to.
    EXPECT_NE(forged("\"2026-12-25 10:00:02\",", ""), "");  // not one for each line
    // A file of an older server, without the arrivals: its lines are lines of before.
    nlohmann::json older = nlohmann::json::parse(file);
    // Leaving out the whole list is allowed, unlike a list of the wrong length: the records are
    // all read, and their arrival is empty.
    older.erase("arrived");
    back = read_class_export(older.dump());
    ASSERT_EQ(back.reason, "");
    ASSERT_EQ(back.data.records.size(), 2u);
    EXPECT_EQ(back.data.records[0].arrived, "");
    EXPECT_NE(read_class_export("{").reason, "");
}

// Every fault is told by the path of its field, with list positions from 0, such as
// pupils[1].code. A wrong format or version is reported in other words, as it means that the file
// is not of this kind at all.
TEST(class_export, a_missing_or_mistyped_field_is_refused_by_its_name) {
    class_export data{"4b", {{"Ada", "abcdef"}, {"Bo", "ghjkmn"}}, table_with({{"Ada", 950}}), {}};
    data.records.push_back(parse_record_line("2026-12-25,10:00:00,\"Ada\",14,950,30").line);
    const nlohmann::json file = nlohmann::json::parse(write_class_export(data));
    const struct {
        const char* pointer;  // the field changed; removed when `to` is null
        nlohmann::json to;
        const char* reason;
    } cases[] = {
        {"/pupils", nullptr, "the field pupils is missing"},
        {"/pupils", "Ada", "the field pupils is not a list of at most 200 items"},
        {"/pupils/1", 7, "the field pupils[1] is not an object"},
        {"/pupils/1/code", nullptr, "the field pupils[1].code is missing"},
        {"/pupils/0/name", 5, "the field pupils[0].name is not a text"},
        {"/name", nullptr, "the field name is missing"},
        {"/table", nlohmann::json::array(), "the field table is not an object"},
        {"/table/accounts", nullptr, "the field table.accounts is missing"},
        {"/table/bytes", false, "the field table.bytes is not a text"},
        {"/table/accounts/3", 3, "the field table.accounts[3] is not a text"},
        {"/records", nullptr, "the field records is missing"},
        {"/records/0", nlohmann::json::object(), "the field records[0] is not a text"},
        {"/version", "1", "the file is not a class exported by this server"},
        {"/format", nullptr, "the file is not a class exported by this server"},
    };
    for (const auto& c : cases) {
        nlohmann::json changed = file;
        const nlohmann::json::json_pointer at(c.pointer);
        // A null in the table means removal, so a case cannot set a field to JSON null. Removal
        // goes through the parent: for /pupils/1/code the key "code" is erased from the second
        // pupil. It works for members of objects only, since erasing by key throws on a list.
        if (c.to.is_null())
            changed[at.parent_pointer()].erase(at.back());
        else
            changed[at] = c.to;
        EXPECT_EQ(read_class_export(changed.dump()).reason, c.reason) << c.pointer;
    }
    EXPECT_EQ(read_class_export("[]").reason, "the file is not JSON");
}

TEST(json_fields, each_kind_of_field_names_what_is_wrong) {
    // The number called big is 2^64 - 1, which fits only an unsigned type. Turned into a signed
    // one it would become -1, so the reader has to compare before it converts.
    const nlohmann::json body = nlohmann::json::parse(
        R"({"name": "Ada", "long": "abcdef", "n": 7, "big": 18446744073709551615, "real": 1.5, "neg": -3,
            "numtext": "7", "yes": true, "word": "yes", "list": [1, 2], "obj": {"a": 1}})");
    // Limits include their ends: 7 passes for 0 to 7. Nothing is converted, so "7" is no number
    // and "yes" no flag. An absent flag takes the default given, and an absent list is read as
    // empty only when the third argument allows it; any other absent field is a fault. An empty
    // optional compares unequal to any value, so a failed read makes these functions give false.
    const struct {
        std::function<bool(json_fields&)> read;  // true when the read gave a value
        const char* reason;
    } cases[] = {
        {[](json_fields& f) { return f.text("name", 40) == "Ada"; }, ""},
        {[](json_fields& f) { return f.text("long", 5).has_value(); }, "the field long is longer than 5 bytes"},
        {[](json_fields& f) { return f.text("n", 5).has_value(); }, "the field n is not a text"},
        {[](json_fields& f) { return f.text("none", 5).has_value(); }, "the field none is missing"},
        {[](json_fields& f) { return f.whole("n", 0, 7) == 7; }, ""},
        {[](json_fields& f) { return f.whole("n", 0, 6).has_value(); },
         "the field n is not a whole number from 0 to 6"},
        {[](json_fields& f) { return f.whole("neg", 0, 9).has_value(); },
         "the field neg is not a whole number from 0 to 9"},
        {[](json_fields& f) { return f.whole("big", 0, INT64_MAX).has_value(); },
         "the field big is not a whole number from 0 to 9223372036854775807"},
        {[](json_fields& f) { return f.whole("real", 0, 9).has_value(); },
         "the field real is not a whole number from 0 to 9"},
        {[](json_fields& f) { return f.whole("numtext", 0, 9).has_value(); },
         "the field numtext is not a whole number from 0 to 9"},
        {[](json_fields& f) { return f.flag("yes", false) == true; }, ""},
        {[](json_fields& f) { return f.flag("none", true) == true; }, ""},
        {[](json_fields& f) { return f.flag("word", false).has_value(); }, "the field word is not true or false"},
        {[](json_fields& f) { return f.list("list", 2) != nullptr; }, ""},
        {[](json_fields& f) { return f.list("list", 1) != nullptr; },
         "the field list is not a list of at most 1 items"},
        {[](json_fields& f) { return f.list("none", 1, true)->empty(); }, ""},
        {[](json_fields& f) { return f.list("obj", 9) != nullptr; }, "the field obj is not a list of at most 9 items"},
        {[](json_fields& f) { return f.object("obj") != nullptr; }, ""},
        {[](json_fields& f) { return f.object("list") != nullptr; }, "the field list is not an object"},
    };
    for (const auto& c : cases) {
        // A new reader is needed for each case, because a fault stays in it. The value and the
        // reason must agree: there is a value exactly when there is no reason.
        json_fields fields(body);
        EXPECT_EQ(c.read(fields), std::string(c.reason).empty()) << c.reason;
        EXPECT_EQ(fields.reason(), c.reason);
    }
    // The first fault is kept, and later reads give nothing.
    json_fields fields(body, "pupil");
    // The field "name" is there and good, yet reads as nothing after the first fault. So a caller
    // can read all its fields in a row and ask for the reason once at the end. The second argument
    // of the reader goes before the field's name.
    EXPECT_FALSE(fields.text("none", 9));
    EXPECT_FALSE(fields.text("name", 9));
    EXPECT_EQ(fields.reason(), "the field pupil.none is missing");
    // A body that is not an object is a fault from the start, before any field is read.
    EXPECT_EQ(json_fields(nlohmann::json::array()).reason(), "the request is not an object");
}

// The name itself may hold hyphens, so the link is split at the last one: "year-7-b-k3m9x2q4p7"
// gives "year-7-b". The key must be exactly ten characters of its alphabet and the name must not
// be empty. Unlike a pupil's code, a key in capitals is not put right but refused.
TEST(class_access, a_link_names_its_class_and_its_key) {
    const struct {
        const char* link;
        const char* name;  // nullptr: not a link with a key
        const char* key;
    } cases[] = {
        {"7b-k3m9x2q4p7", "7b", "k3m9x2q4p7"},
        {"year-7-b-k3m9x2q4p7", "year-7-b", "k3m9x2q4p7"},
        {"7b", nullptr, nullptr},
        {"7b-", nullptr, nullptr},
        {"-k3m9x2q4p7", nullptr, nullptr},
        {"7b-k3m9x2q4p", nullptr, nullptr},    // one short
        {"7b-k3m9x2q4p7a", nullptr, nullptr},  // one long
        {"7b-K3M9X2Q4P7", nullptr, nullptr},   // keys are small letters
        {"7b-k3m9x2q4p0", nullptr, nullptr},   // 0 is not in the alphabet
    };
    for (const auto& c : cases) {
        const std::optional<class_link> split = split_class_link(c.link);
        // This has to be an ASSERT: it leaves the test on a mismatch, so the lines below never
        // compare with a null name. Joining the two parts must give back the very link.
        ASSERT_EQ(split.has_value(), c.name != nullptr) << c.link;
        if (!split) continue;
        EXPECT_EQ(split->name, c.name);
        EXPECT_EQ(split->key, c.key);
        EXPECT_EQ(class_link_name(split->name, split->key), c.link);
    }
    std::uint32_t next = 0;
    // A counter in place of chance draws 0 to 9, which shows the start of the alphabet: after h
    // comes j, the i is left out. The key made must also be one that the splitter takes.
    const std::string key = make_class_key([&](std::uint32_t bound) { return next++ % bound; });
    EXPECT_EQ(key, "abcdefghjk");
    EXPECT_TRUE(split_class_link("x-" + key));
}

// The time now is in seconds and the end of the day in minutes, so one has to be converted. At
// 18:00 with the end at 17:00 the hour passed is taken from a full day: 23 hours. At the end
// itself the answer is 24 hours and not 0, or a session begun at that moment would be over at
// once.
TEST(class_access, a_session_ends_at_the_next_end_of_the_day) {
    const struct {
        std::int64_t now;  // seconds after local midnight
        int day_end;       // minutes
        std::int64_t left;
    } cases[] = {
        {8 * 3600, 17 * 60, 9 * 3600},
        {17 * 3600 - 1, 17 * 60, 1},
        {17 * 3600, 17 * 60, 24 * 3600},  // at the end itself: the next day's
        {18 * 3600, 17 * 60, 23 * 3600},
        {0, 0, 24 * 3600},
        {23 * 3600 + 59 * 60, 23 * 60 + 59, 24 * 3600},
    };
    for (const auto& c : cases) EXPECT_EQ(seconds_to_day_end(c.now, c.day_end), c.left) << c.now << " " << c.day_end;
    // The text must be exactly two digits, a colon and two digits, up to 23:59; a space after it
    // or a single digit for the hour is refused.
    for (const auto& [text, minutes] : std::vector<std::pair<std::string, std::optional<int>>>{{"17:00", 1020},
                                                                                               {"00:00", 0},
                                                                                               {"23:59", 1439},
                                                                                               {"24:00", std::nullopt},
                                                                                               {"12:60", std::nullopt},
                                                                                               {"7:00", std::nullopt},
                                                                                               {"07:00 ", std::nullopt},
                                                                                               {"ab:cd", std::nullopt},
                                                                                               {"", std::nullopt}}) {
        EXPECT_EQ(parse_day_end(text), minutes) << text;
        if (minutes) {
            // Writing the minutes back must give the same text, zeros in front included: 0 becomes
            // "00:00".
            EXPECT_EQ(day_end_text(*minutes), text);
        }
    }
}

namespace {

// A finished run of an exercise on one day unless told otherwise. Every run has the same time of
// day, so runs of one date keep the order in which a test lists them, and the tests of "the last
// run" lean on that. The 60 seconds are what the sums of time per week add up.
record_row run(int item, int right, int asked, const std::string& date = "2027-01-04", int helps = 0,
               const std::string& ended = "finished", const std::string& account = "Ada") {
    record_row row;
    row.date = date;
    row.time = "10:00:00";
    row.kind = "exercise";
    row.item = item;
    row.right = right;
    row.asked = asked;
    row.helps = helps;
    row.seconds = 60;
    row.ended = ended;
    row.account = account;
    return row;
}

}  // namespace

// One answer in the shape of a run with a single problem: asked is 1, right is 1 or 0, and the end
// says "right" or "wrong". The kind is what sets it apart from a run, so rules that count runs
// must look at it.
record_row answer(int item, const std::string& problem, bool right, int helps = 0, const std::string& account = "Ada",
                  const std::string& date = "2027-01-04") {
    record_row row = run(item, right ? 1 : 0, 1, date, helps, right ? "right" : "wrong", account);
    row.kind = "answer";
    row.seconds = 20;
    row.problem = problem;
    row.answer = right ? "1000" : "100";
    return row;
}

// A problem of the game (from exercise `item`) or a question of the quiz (item 0), answered.
record_row asked_in(const char* kind, int item, const std::string& problem, bool right,
                    const std::string& account = "Ada") {
    // Only the kind differs from an answer in an exercise, so a test can put the same problem in
    // both and see whether they are kept apart.
    record_row row = answer(item, problem, right, 0, account);
    row.kind = kind;
    return row;
}

TEST(progress, a_level_comes_from_the_last_runs_of_an_exercise) {
    using runs = std::vector<record_row>;
    // Secure asks for 80% or more in each of the last two runs, mastered for all right in the last
    // three, finished. 5/6 and 4/5 are 83% and 80% and pass; 11/14 is 78.6% and does not. The 3/3
    // of a run left early helps towards secure but bars mastered. Older runs do not weigh: the 0/6
    // before three full ones does no harm.
    struct {
        const char* what;
        runs of;
        level expected;
    } cases[] = {
        {"no run", {}, level::not_started},
        {"one run all right", {run(1, 6, 6)}, level::practising},
        {"6/6 once, then 1/6 twice", {run(1, 6, 6), run(1, 1, 6), run(1, 1, 6)}, level::practising},
        {"two at 80% or more", {run(1, 1, 6), run(1, 5, 6), run(1, 4, 5)}, level::secure},
        {"the last at 79%", {run(1, 6, 6), run(1, 11, 14)}, level::practising},
        {"three all right", {run(1, 0, 6), run(1, 6, 6), run(1, 6, 6), run(1, 6, 6)}, level::mastered},
        {"three all right, one left early",
         {run(1, 6, 6), run(1, 6, 6), run(1, 3, 3, "2027-01-04", 0, "left")},
         level::secure},
    };
    for (const auto& c : cases) EXPECT_EQ(exercise_level(c.of), c.expected) << c.what;
    // The levels are indexed from 0, so exercise 2 is levels[1] and exercise 3 levels[2]. Pupils
    // stand in the roster's order, not in that of the rows.
    const std::vector<pupil_levels> levels = class_levels(
        {run(2, 6, 6), run(2, 6, 6), run(2, 6, 6), run(3, 1, 6, "2027-01-04", 0, "finished", "Bo")}, {"Bo", "Ada"});
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_EQ(levels[0].account, "Bo");
    EXPECT_EQ(levels[0].levels[2], level::practising);
    EXPECT_EQ(levels[1].levels[1], level::mastered);
    EXPECT_EQ(levels[1].runs[1], 3);
    EXPECT_EQ(levels[1].levels[0], level::not_started);
}

// A game played away from the server that the class's table did not take
// is one of the pupil's games, never their best, in the report, the grid and
// the chart (a hollow dot that says so, no day's best); a class that lets
// such games in counts it as any other.
TEST(report, a_game_played_away_and_kept_out_of_the_table_is_never_the_best) {
    // The seconds are worked out backwards from the score of 14 right answers, 980 less 2 a
    // second: 938 gives 21 and 700 gives 140.
    auto game = [](const char* date, int score, bool away) {
        record_row row;
        row.date = date;
        row.time = "10:00:00";
        row.account = "Ada";
        row.kind = "game";
        row.right = 14;
        row.asked = 14;
        row.score = score;
        row.seconds = (980 - score) / 2;
        row.ended = "finished";
        row.away = away;
        return row;
    };
    const std::vector<record_row> rows = {game("2026-12-20", 700, false), game("2026-12-20", 938, true),
                                          game("2026-12-21", 930, true)};
    // Kept out, the two games played away are hollow and only 20 December has a game for the line,
    // so it has one point. Let in, 938 is the best of that day, 930 that of the next, and the line
    // has two points.
    struct {
        bool admitted;
        int best;
        std::size_t hollow, line_points;
    } cases[] = {{false, 700, 2, 1}, {true, 938, 0, 2}};
    for (const auto& c : cases) {
        // The setting is applied once, here, and the report, the grid and the chart all work from
        // these rows, so they cannot disagree on which games count. The number of runs is 3 in
        // both cases: a game kept out is still a game played.
        const std::vector<record_row> counted = as_the_table_counts(rows, c.admitted);
        const record::summary report = build_report(counted, {"Ada"});
        EXPECT_EQ(report.accounts[0].game.runs, 3) << c.admitted;
        EXPECT_EQ(report.accounts[0].game.best.score, c.best) << c.admitted;
        EXPECT_NE(report_csv(report).find(",3,0,14,14," + std::to_string(c.best) + ","), std::string::npos)
            << report_csv(report);
        const std::string grid = class_grid_html(class_levels(counted, {"Ada"}), report, {});
        EXPECT_NE(grid.find("3 (best " + std::to_string(c.best) + ")"), std::string::npos) << grid;
        const std::string chart = scores_chart_svg(counted, 720, 260);
        std::size_t hollow = 0;
        for (std::size_t at = chart.find("fill=\"none\" stroke=\"#36c\""); at != std::string::npos;
             at = chart.find("fill=\"none\" stroke=\"#36c\"", at + 1))
            ++hollow;
        EXPECT_EQ(hollow, c.hollow) << chart;
        EXPECT_EQ(chart.find("(played away from the server, not in the table)") != std::string::npos, c.hollow > 0);
        // The text is cut from the attribute's name to its closing quote; 8 is the length of
        // points=" with its quote. Each point is written as x,y, so the commas count the points.
        const std::size_t points = chart.find("points=\"");
        const std::string line = chart.substr(points, chart.find('"', points + 8) - points);
        EXPECT_EQ(static_cast<std::size_t>(std::count(line.begin(), line.end(), ',')), c.line_points) << line;
    }
}

TEST(progress, the_class_grid_names_the_exercises_and_shows_the_last_run_beside_the_best) {
    // Gives each run its own minute, so that the order of play is told by the rows and not by
    // their place in the list.
    auto at = [](record_row row, const char* time) {
        row.time = time;
        return row;
    };
    const std::vector<record_row> rows = {
        at(run(1, 6, 6), "10:01:00"),
        at(run(1, 1, 6), "10:02:00"),
        at(run(1, 1, 6), "10:03:00"),
        at(run(5, 2, 6, "2027-01-04", 0, "left"), "10:04:00"),
        at(run(3, 6, 6, "2027-01-04", 0, "finished", "Cy <b>"), "10:05:00"),
    };
    const std::vector<std::string> roster = {"Bo", "Ada"};
    // The last argument maps an account to the address of its page. Ada is in it and gets a link;
    // Bo and Cy are not and get plain text.
    const std::string grid =
        class_grid_html(class_levels(rows, roster), build_report(rows, roster), {{"Ada", "/teacher/4b/pupils/2"}});
    // The columns by the practice menu's names, from the one list.
    for (int k = 1; k <= exercise_count; ++k)
        EXPECT_NE(grid.find("<th scope=\"col\">" + std::to_string(k) + " " + html_escaped(record::exercise_name(k)) +
                            "</th>"),
                  std::string::npos)
            << k << grid;
    // The loop above takes its names from the same function as the grid, so one name is also
    // checked as written out here.
    EXPECT_NE(grid.find("1 Write as a decimal number (level 1)"), std::string::npos);
    const std::size_t ada = grid.find("<a href=\"/teacher/4b/pupils/2\">Ada</a>");
    ASSERT_NE(ada, std::string::npos) << grid;
    // Only Ada's row is searched below, from her link to the end of the row, so a cell of another
    // pupil cannot satisfy a check.
    const std::string ada_row = grid.substr(ada, grid.find("</tr>", ada) - ada);
    struct {
        const char* what;
        const char* cell;
    } cells[] = {
        {"6/6 once, then 1/6 twice: no green 6/6",
         "<td class=\"practising\">practising<small>last 1/6 &middot; best 6/6</small><small>3 runs</small></td>"},
        {"a run left before its end",
         "<td class=\"practising\">practising<small>last left</small><small>1 run</small>"},
        {"an exercise not run", "<td class=\"not-started\">not started</td>"},
    };
    // The level comes from the last runs, hence "practising" beside a best of 6/6. For a run that
    // was left the cell says so in place of a result and gives no best, and a single run is "1
    // run", not "1 runs".
    for (const auto& c : cells) EXPECT_NE(ada_row.find(c.cell), std::string::npos) << c.what << "\n" << ada_row;
    EXPECT_EQ(ada_row.find("class=\"mastered\""), std::string::npos);
    // The roster's order, a pupil with nothing too, then an account found in the rows, its name as text.
    const std::size_t bo = grid.find("<th scope=\"row\">Bo</th>");
    const std::size_t cy = grid.find("<th scope=\"row\">Cy &lt;b&gt;</th>");
    ASSERT_NE(bo, std::string::npos);
    ASSERT_NE(cy, std::string::npos);
    EXPECT_LT(bo, ada);
    EXPECT_LT(ada, cy);
    EXPECT_EQ(grid.find("Cy <b>"), std::string::npos);
    EXPECT_EQ(grid.substr(bo, grid.find("</tr>", bo) - bo).find("<small>"), std::string::npos);
}

TEST(report, the_class_chart_puts_no_two_games_on_one_another) {
    auto game = [](const char* date, const char* time, int score, const char* account = "Ada") {
        record_row row;
        row.date = date;
        row.time = time;
        row.account = account;
        row.kind = "game";
        row.right = 10;
        row.asked = 14;
        row.score = score;
        row.ended = "finished";
        return row;
    };
    std::vector<record_row> many;
    // Forty games with the same moment and score, by two pupils in turn: placed by time and score
    // alone, they would all fall on one spot.
    for (int k = 0; k < 40; ++k) many.push_back(game("2026-12-22", "10:00:00", 500, k % 2 ? "Ada" : "Bo"));
    struct {
        const char* what;
        std::vector<record_row> rows;
        std::vector<std::string> dates;  // under the axis
    } cases[] = {
        {"games of one moment, the same score, by two pupils",
         {game("2026-12-21", "10:00:00", 600), game("2026-12-21", "10:00:00", 600, "Bo"),
          game("2026-12-21", "10:00:00", 600), game("2026-12-22", "09:00:00", 700)},
         {"12-21", "12-22"}},
        {"rows not in the order played",
         {game("2026-12-23", "09:00:00", 300), game("2026-12-20", "09:00:00", 900)},
         {"12-20", "12-23"}},
        {"forty games of one moment", many, {"12-22"}},
    };
    // The dots and dates are picked out of the SVG by their exact attributes and the order of
    // these, with y 238 for the dates in a chart 260 high. A change to how the chart is written
    // must be followed here, or nothing is found and the counts fail.
    const std::regex circle("<circle cx=\"([0-9.]+)\" cy=\"([0-9.]+)\"");
    const std::regex label("<text x=\"[0-9.]+\" y=\"238\" font-size=\"11\" text-anchor=\"middle\">([0-9-]+)</text>");
    for (const auto& c : cases) {
        const std::string svg = scores_chart_svg(c.rows, 720, 260);
        std::vector<double> xs;
        std::set<std::pair<std::string, std::string>> places;
        for (auto m = std::sregex_iterator(svg.begin(), svg.end(), circle); m != std::sregex_iterator(); ++m) {
            xs.push_back(std::stod((*m)[1]));
            // The set keeps each position once, so its size equals the number of games only if no
            // two dots share both coordinates.
            places.insert({(*m)[1], (*m)[2]});
        }
        EXPECT_EQ(xs.size(), c.rows.size()) << c.what;  // a dot a game
        EXPECT_EQ(places.size(), c.rows.size()) << c.what;
        // The dots must also come from left to right in the text, each more than 2 units after the
        // one before, so that they can be told apart even when forty fall in one moment.
        for (std::size_t k = 1; k < xs.size(); ++k) EXPECT_GT(xs[k] - xs[k - 1], 2.0) << c.what << " " << k;
        std::vector<std::string> dates;
        for (auto m = std::sregex_iterator(svg.begin(), svg.end(), label); m != std::sregex_iterator(); ++m)
            dates.push_back((*m)[1]);
        // Each day is labelled once however many games it has, as month and day, from the earliest
        // on.
        EXPECT_EQ(dates, c.dates) << c.what << "\n" << svg;
    }
    // The played order: the earlier game's dot first, at the lower score of the two.
    const std::string svg = scores_chart_svg(cases[1].rows, 720, 260);
    EXPECT_NE(svg.find("<title>2026-12-20 09:00: 900</title>"), std::string::npos);
    // The rows were given with the later game first, so the chart has to sort them itself.
    EXPECT_LT(svg.find("2026-12-20 09:00: 900"), svg.find("2026-12-23 09:00: 300"));
}

TEST(progress, a_pupil_stuck_now_is_named_with_the_reasons) {
    const std::vector<record_row> rows = {
        // Ada: two poor runs of divide, recently.
        run(6, 1, 6, "2027-01-03"), run(6, 2, 6, "2027-01-04"),
        // Bo: poor, but a month ago; then fine.
        run(6, 0, 6, "2026-12-01", 0, "finished", "Bo"), run(6, 1, 6, "2026-12-02", 0, "finished", "Bo"),
        // Cy: help at every answer, and runs left.
        run(1, 5, 6, "2027-01-04", 6, "finished", "Cy"), run(2, 2, 2, "2027-01-04", 2, "left", "Cy"),
        run(3, 1, 1, "2027-01-04", 0, "left", "Cy"),
        // Di: one poor run only.
        run(5, 0, 6, "2027-01-04", 0, "finished", "Di")};
    // Today's date is passed in, so the result does not hang on the clock of the machine. Runs of
    // 3 and 4 January are recent; Bo's last, 34 days back, is not. Di's single poor run is too
    // little to go by.
    const std::vector<stuck_pupil> stuck = pupils_needing_help(rows, "2027-01-05");
    ASSERT_EQ(stuck.size(), 2u);
    EXPECT_EQ(stuck[0].account, "Ada");
    ASSERT_EQ(stuck[0].reasons.size(), 1u);
    EXPECT_NE(stuck[0].reasons[0].find("6 Divide"), std::string::npos);
    EXPECT_EQ(stuck[1].account, "Cy");
    EXPECT_EQ(stuck[1].reasons.size(), 1u);  // the help in the two before the last, not the last two
    EXPECT_NE(stuck[1].reasons[0].find("left 2 of the last 3"), std::string::npos);
}

TEST(progress, wrong_answers_in_a_row_and_help_again_and_again_are_seen_as_they_happen) {
    // Four wrong answers in a row are a reason, and so is help at three of the last four. In the
    // mixed case the exercise's own answers had help 1, 1, 2 and 0 times, so 3 of 4; had the
    // quiz's answer been counted among the last four, only 2 would be left and the pupil would be
    // overlooked.
    struct {
        const char* what;
        std::vector<record_row> rows;
        const char* reason;  // nullptr: not stuck
    } cases[] = {
        {"four wrong in a row",
         {answer(6, "a", true), answer(6, "b", false), answer(6, "c", false), answer(6, "d", false),
          answer(6, "e", false)},
         "the last 4 answers wrong, the last in 6 Divide"},
        {"three wrong, then right",
         {answer(6, "b", false), answer(6, "c", false), answer(6, "d", false), answer(6, "e", true)},
         nullptr},
        {"help at three of the last four",
         {answer(2, "a", true, 1), answer(2, "b", true, 0), answer(2, "c", true, 2), answer(2, "d", true, 1)},
         "opened the help at 3 of the last 4 answers"},
        {"the game's and the quiz's answers are answers too",
         {answer(6, "a", false), asked_in("game answer", 3, "10^2 x 10^3", false),
          asked_in("quiz answer", 0, "10^-3 means", false), asked_in("game answer", 7, "(10^2)^3", false)},
         "the last 4 answers wrong, the last in the game (7 Raise a power of ten)"},
        {"no help in the game and the quiz: the help at the exercise's answers alone",
         {answer(2, "a", true, 1), asked_in("game answer", 1, "10^2", true), answer(2, "b", true, 1),
          asked_in("quiz answer", 0, "10^4 means", true), answer(2, "c", true, 2), answer(2, "d", true, 0)},
         "opened the help at 3 of the last 4 answers"},
        {"wrong answers a month ago",
         {answer(6, "b", false, 0, "Ada", "2026-12-01"), answer(6, "c", false, 0, "Ada", "2026-12-01"),
          answer(6, "d", false, 0, "Ada", "2026-12-01"), answer(6, "e", false, 0, "Ada", "2026-12-01")},
         nullptr},
    };
    for (const auto& c : cases) {
        const std::vector<stuck_pupil> stuck = pupils_needing_help(c.rows, "2027-01-05");
        // A null reason cannot be made into a string, so these cases have to end here.
        if (!c.reason) {
            EXPECT_TRUE(stuck.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(stuck.size(), 1u) << c.what;
        // The whole list is compared, so a second reason beside the expected one would fail as
        // well.
        EXPECT_EQ(stuck[0].reasons, std::vector<std::string>{c.reason}) << c.what;
    }
}

TEST(progress, the_hardest_problems_are_those_most_often_answered_wrong) {
    const std::vector<record_row> rows = {answer(6, "10^5 : 10^2", false),
                                          answer(6, "10^5 : 10^2", false, 0, "Bo"),
                                          answer(6, "10^5 : 10^2", true, 0, "Cy"),
                                          answer(1, "10^-2", false),
                                          answer(1, "10^-2", true),
                                          answer(1, "10^3", true),
                                          answer(1, "10^3", true),
                                          answer(3, "once only", false)};
    // The share of wrong answers sets the order: 2 of 3 for the division comes before 1 of 2 for
    // 10^-2. Ten is only the upper limit on how many are given. Pupils are counted once each, so
    // Ada's two answers to 10^-2 are of one pupil.
    const std::vector<problem_difficulty> hardest = hardest_problems(rows, 10);
    ASSERT_EQ(hardest.size(), 2u);  // every answer right, or answered once: left out
    EXPECT_EQ(hardest[0].problem, "10^5 : 10^2");
    EXPECT_EQ(hardest[0].item, 6);
    EXPECT_EQ(hardest[0].wrong, 2);
    EXPECT_EQ(hardest[0].answers, 3);
    EXPECT_EQ(hardest[0].pupils, 3);
    EXPECT_EQ(hardest[1].problem, "10^-2");
    EXPECT_EQ(hardest_problems(rows, 1).size(), 1u);
    // An answer's seconds are in its run's line already.
    EXPECT_EQ(time_per_week(rows, {"Ada"}, week_mondays("2027-01-04", 1))[0].seconds, std::vector<int>{0});
}

TEST(progress, the_games_and_the_quizs_answers_are_problems_of_their_own_and_no_runs) {
    const std::vector<record_row> rows = {asked_in("game answer", 3, "10^2 x 10^3", false),
                                          asked_in("game answer", 3, "10^2 x 10^3", false, "Bo"),
                                          answer(3, "10^2 x 10^3", true),
                                          answer(3, "10^2 x 10^3", true, 0, "Bo"),
                                          asked_in("quiz answer", 0, "10^-3 means", false),
                                          asked_in("quiz answer", 0, "10^-3 means", true, "Bo")};
    // Problems are grouped by where they were asked as well as by their text. Pooled with the
    // exercise's right answers, 10^2 x 10^3 would stand at 2 wrong of 4; kept apart, the game has
    // 2 of 2.
    const std::vector<problem_difficulty> hardest = hardest_problems(rows, 10);
    ASSERT_EQ(hardest.size(), 2u);  // the exercise's answers of the same problem, all right, are left out
    EXPECT_EQ(hardest[0].place, "the game (3 Multiplicate (level 1))");
    EXPECT_EQ(hardest[0].wrong, 2);
    EXPECT_EQ(hardest[0].answers, 2);
    EXPECT_EQ(hardest[1].place, "the quiz");
    EXPECT_EQ(hardest[1].problem, "10^-3 means");
    // Neither a run of an exercise nor time of its own.
    for (const pupil_levels& pupil : class_levels(rows, {"Ada", "Bo"}))
        EXPECT_EQ(pupil.runs, (std::array<int, exercise_count>{})) << pupil.account;
    EXPECT_EQ(hardest_exercises(rows).size(), 0u);
    EXPECT_EQ(time_per_week(rows, {"Ada"}, week_mondays("2027-01-04", 1))[0].seconds, std::vector<int>{0});
    // Nobody has four wrong answers in a row here: Ada has a right one between her two wrong, so
    // these rows give no reason.
    EXPECT_TRUE(pupils_needing_help(rows, "2027-01-05").empty());
}

TEST(progress, the_hardest_exercises_and_the_time_of_each_week) {
    const std::vector<record_row> rows = {run(1, 6, 6), run(6, 1, 6), run(6, 3, 6, "2027-01-04", 0, "finished", "Bo"),
                                          run(3, 4, 6), run(3, 1, 1, "2026-12-28")};
    // Right and asked are summed over all runs and pupils: exercise 6 has 1 + 3 of 6 + 6, so 4 of
    // 12, exercise 3 has 5 of 7 and exercise 1 has 6 of 6. Unlike the problems, an exercise with
    // every answer right stays in the list, at its end.
    const std::vector<exercise_difficulty> hardest = hardest_exercises(rows);
    ASSERT_EQ(hardest.size(), 3u);
    EXPECT_EQ(hardest[0].item, 6);
    EXPECT_EQ(hardest[0].right, 4);
    EXPECT_EQ(hardest[0].asked, 12);
    EXPECT_EQ(hardest[0].pupils, 2);
    EXPECT_EQ(hardest[2].item, 1);

    // The weeks come oldest first and end with the one the date falls in. A Monday belongs to the
    // week it begins, and a Sunday such as 3 March 2024 to the Monday six days before.
    EXPECT_EQ(week_mondays("2027-01-06", 3), (std::vector<std::string>{"2026-12-21", "2026-12-28", "2027-01-04"}));
    EXPECT_EQ(week_mondays("2027-01-04", 1), (std::vector<std::string>{"2027-01-04"}));
    EXPECT_EQ(week_mondays("2024-03-03", 1), (std::vector<std::string>{"2024-02-26"}));  // over a 29 February
    const std::vector<pupil_time> times = time_per_week(rows, {"Ada", "Bo", "Cy"}, week_mondays("2027-01-06", 2));
    ASSERT_EQ(times.size(), 3u);
    // Each run is 60 seconds. Ada has one in the week of 28 December, itself a Monday, and three
    // in the next: 60 and 180. Cy, without any row, still gets a zero for each week, so the lists
    // keep the same length.
    EXPECT_EQ(times[0].seconds, (std::vector<int>{60, 180}));
    EXPECT_EQ(times[1].seconds, (std::vector<int>{0, 60}));
    EXPECT_EQ(times[2].seconds, (std::vector<int>{0, 0}));
    EXPECT_EQ(duration_text(0), "");
    EXPECT_EQ(duration_text(45), "45 s");
    // 3900 seconds are 65 minutes; the minutes after an hour have two digits, and no time at all
    // gives an empty text rather than "0 s".
    EXPECT_EQ(duration_text(3900), "1 h 05 min");
}

TEST(progress, a_line_whose_clock_is_not_plausible_is_dated_by_its_arrival_and_marked) {
    // A run of exercise 2, all right, with the time its line claims and the time it came in; the
    // two are compared to judge the clock.
    auto sent = [](const char* date, const char* time, const char* arrived) {
        record_row row = run(2, 6, 6, date);
        row.time = time;
        row.arrived = arrived;
        return row;
    };
    // Both bounds belong to the plausible side: 15 minutes ahead and 28 days behind still pass,
    // one second beyond either does not. Without an arrival there is nothing to compare with, so
    // the line keeps its date.
    struct {
        const char* what;
        record_row row;
        bool plausible;
    } cases[] = {
        {"a line of before, no arrival kept", sent("2002-01-01", "08:00:00", ""), true},
        {"sent at once", sent("2027-01-05", "09:14:00", "2027-01-05 09:14:03"), true},
        {"a clock 15 minutes ahead", sent("2027-01-05", "09:29:03", "2027-01-05 09:14:03"), true},
        {"a clock more ahead than that", sent("2027-01-05", "09:29:04", "2027-01-05 09:14:03"), false},
        {"kept while the server was away, 28 days", sent("2026-12-08", "09:14:03", "2027-01-05 09:14:03"), true},
        {"older than that", sent("2026-12-08", "09:14:02", "2027-01-05 09:14:03"), false},
        {"a clock reset to 2002", sent("2002-01-01", "00:01:00", "2027-01-05 09:14:03"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(plausibly_dated(c.row), c.plausible) << c.what;
        // The date is replaced only in the rows returned, together with the mark; c.row still has
        // the line's own date for the comparison below.
        const std::vector<record_row> dated = dated_rows({c.row});
        EXPECT_EQ(dated[0].by_arrival, !c.plausible) << c.what;
        EXPECT_EQ(dated[0].date + " " + dated[0].time, c.plausible ? c.row.date + " " + c.row.time : c.row.arrived)
            << c.what;
    }
    // Ordered by those dates: the run of a reset clock, played last, is the last run and not the first, so
    // the level is that of the last three runs as played; the grid and the chart say when it came in, marked.
    record_row reset = sent("2002-01-01", "00:01:00", "2027-01-05 10:00:00");
    // Only this run is a poor one, so its place in the order decides the level: first, it falls
    // outside the last three and leaves 6/6 three times; last, it is one of them.
    reset.right = 1;
    const std::vector<record_row> sent_rows = {reset, sent("2027-01-05", "09:00:00", ""),
                                               sent("2027-01-05", "09:10:00", "2027-01-05 09:10:01"),
                                               sent("2027-01-05", "09:20:00", "2027-01-05 09:20:02")};
    EXPECT_EQ(class_levels(sent_rows, {"Ada"})[0].levels[1], level::mastered);  // by the lines' own dates
    const std::vector<record_row> rows = dated_rows(sent_rows);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].date + " " + rows[3].time, "2027-01-05 10:00:00");
    EXPECT_TRUE(rows[3].by_arrival);
    EXPECT_TRUE(any_by_arrival(rows));
    EXPECT_FALSE(any_by_arrival({rows[0], rows[1], rows[2]}));
    // After dating, the last three are 6/6, 6/6 and 1/6, which is neither secure nor mastered.
    EXPECT_EQ(class_levels(rows, {"Ada"})[0].levels[1], level::practising);
    const std::string grid = class_grid_html(class_levels(rows, {"Ada"}), build_report(rows, {"Ada"}), {});
    EXPECT_NE(grid.find("<td>2027-01-05 10:00 (received)</td>"), std::string::npos) << grid;
    const std::string chart = exercise_chart_svg(rows, 2, 300, 120);
    EXPECT_NE(chart.find("<title>2027-01-05 10:00 (received): 1 of 6</title>"), std::string::npos) << chart;
    EXPECT_NE(chart.find("<title>2027-01-05 09:10: 6 of 6</title>"), std::string::npos) << chart;
    EXPECT_EQ(chart.find("2002"), std::string::npos);
}

TEST(progress, a_pupils_chart_has_a_dot_a_run_none_on_another) {
    // The three runs of exercise 4 have the same date and time, and two of them the same result,
    // so only a shift to the side can keep the dots apart. The run of exercise 5 must not be
    // drawn.
    const std::string svg = exercise_chart_svg({run(4, 6, 6), run(4, 6, 6), run(4, 1, 6), run(5, 2, 6)}, 4, 300, 120);
    std::vector<std::string> xs;
    for (std::size_t at = svg.find("<circle cx=\""); at != std::string::npos; at = svg.find("<circle cx=\"", at + 1))
        xs.push_back(svg.substr(at + 12, svg.find('"', at + 12) - at - 12));
    EXPECT_EQ(xs.size(), 3u);
    EXPECT_EQ(std::set<std::string>(xs.begin(), xs.end()).size(), 3u);
    EXPECT_NE(exercise_chart_svg({}, 4, 300, 120).find("Not started"), std::string::npos);
}

TEST(rate_limit, a_teacher_waits_a_minute_after_five_wrong_passwords_then_may_try) {
    // Five failures inside ten minutes start a pause of one minute, counted from the last of them.
    // With the last at 5000 it is over at 65,000, though all five are still in the window; a
    // failure_limit of the same numbers would hold until the first left it, at 601,000. A further
    // failure at 70,000 starts a full minute again.
    const pause_limit limit(5, 60'000, 600'000);
    const std::vector<std::int64_t> five = {1000, 2000, 3000, 4000, 5000};
    const struct {
        std::vector<std::int64_t> failures;
        std::int64_t now, wait;
    } cases[] = {
        {{1000, 2000, 3000, 4000}, 5000, 0},
        {five, 5000, 60'000},
        {five, 64'999, 1},
        {five, 65'000, 0},                                         // the right password now gets in
        {{1000, 2000, 3000, 4000, 5000, 70'000}, 70'000, 60'000},  // a wrong one starts the pause again
        {five, 601'000, 0},                                        // out of the window
    };
    for (const auto& c : cases) EXPECT_EQ(limit.wait_ms(c.failures, c.now), c.wait) << c.now;
}

TEST(rate_limit, wrong_codes_lock_their_name_and_a_spent_address_locks_no_more) {
    using kind = sign_in_verdict::kind;
    const std::int64_t now = 10'000'000;
    const std::vector<std::int64_t> none, one = {now - 1000};
    // Round brackets make this a list of so many equal times; with braces it would be a list of
    // just two numbers. The sizes come from the constants of the rules, so the cases stay on the
    // edge when these change.
    const std::vector<std::int64_t> ten(pupil_lock_failures, now - 60'000);
    const std::vector<std::int64_t> old_ten(pupil_lock_failures, now - sign_in_window_ms);
    const std::vector<std::int64_t> budget(address_budget, now - 60'000);
    const std::vector<std::int64_t> under_budget(address_budget - 1, now - 60'000);
    // The three lists are the failures for the name, those from the address, and those from this
    // address for this name. The last one decides what a spent address may still do: a name it has
    // not tried may be tried, but that failure no longer counts towards locking the name. One it
    // has tried is refused. A locked name is judged first, whatever the address.
    const struct {
        const char* what;
        sign_in_counts counts;
        kind verdict;
        bool counts_for_name;
    } cases[] = {
        {"nothing wrong yet", {none, none, none}, kind::may_try, true},
        {"nine for the name", {std::vector<std::int64_t>(9, now - 1), none, none}, kind::may_try, true},
        {"ten for the name", {ten, none, none}, kind::name_locked, true},
        {"ten out of the window", {old_ten, none, none}, kind::may_try, true},
        {"an address under its budget", {one, under_budget, one}, kind::may_try, true},
        {"a spent address, a name it has not tried", {none, budget, none}, kind::may_try, false},
        {"a spent address, a name it has tried", {one, budget, one}, kind::address_spent, false},
        {"a locked name from a spent address", {ten, budget, one}, kind::name_locked, true},
    };
    for (const auto& c : cases) {
        const sign_in_verdict verdict = judge_sign_in(c.counts, now);
        EXPECT_EQ(verdict.what, c.verdict) << c.what;
        // For a locked name no try takes place, so whether it would count is left unchecked.
        if (c.verdict != kind::name_locked) {
            EXPECT_EQ(verdict.counts_for_name, c.counts_for_name) << c.what;
        }
        // A wait is given exactly when the sign-in is refused, so a caller may show it without
        // looking at which refusal it was.
        EXPECT_EQ(verdict.wait_ms > 0, c.verdict != kind::may_try) << c.what;
    }
}
