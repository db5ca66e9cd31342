// The record's summary, the one every report reads: the best run is the best
// finished run, helps and time add up, answers count per exercise.
#include "record/record_summary.h"

#include <gtest/gtest.h>

#include <string>

// Eight lines from one account, with the answers placed last so that any mixing of answers into
// the activities' totals or into the last activity would show in the numbers below.
TEST(record_summary, the_best_is_the_best_finished_run_and_a_run_left_is_never_it) {
    // Exercise 1: 2 of 2 answered and left with Esc, then 4 of 6 finished.
    const std::string lines =
        "2026-12-25,09:00:00,\"\",2,,20,exercise,1,2,1,\"ada\",left\n"
        "2026-12-25,09:05:00,\"\",4,,60,exercise,1,6,2,\"ada\",finished\n"
        "2026-12-25,09:10:00,\"\",3,,30,exercise,2,3,0,\"ada\",left\n"
        "2026-12-25,09:20:00,\"Ada\",5,,100,game,,6,0,\"ada\",left\n"
        "2026-12-25,09:30:00,\"Ada\",9,510,200,game,,14,0,\"ada\",finished\n"
        "2026-12-25,09:40:00,\"Ada\",9,480,230,game,,14,0,\"ada\",finished\n"
        "2026-12-25,09:41:00,\"\",1,,9,answer,1,1,0,\"ada\",right,\"3,4 \xc2\xb7 10^2\",\"340\"\n"
        "2026-12-25,09:41:20,\"\",0,,20,answer,1,2,2,\"ada\",wrong,\"5 \xc2\xb7 10^-1\",\"5\"\n";
    const record::summary summary = record::summarise_text(lines);
    ASSERT_EQ(summary.accounts.size(), 1u);
    // Eight lines less the two answers, which are counted apart.
    EXPECT_EQ(summary.activities, 6);
    EXPECT_EQ(summary.answers, 2);
    const record::account_summary& ada = summary.accounts[0];
    // The list is indexed by the exercise's own number, so [1] is exercise 1.
    const record::activity_summary& first = ada.exercises[1];
    EXPECT_EQ(first.runs, 2);
    EXPECT_EQ(first.left, 1);
    ASSERT_TRUE(first.has_best);
    // The run that was left had 2 of 2 right, a better share than 4 of 6, yet it can't be the best
    // because it was not finished.
    EXPECT_EQ(first.best.right, 4);
    EXPECT_EQ(first.best.asked, 6);
    // Helps are 1 + 2 from the two runs and seconds 20 + 60. The answer lines carry 2 helps and 29
    // seconds of their own, which would be counted twice if added.
    EXPECT_EQ(first.helps, 3);
    EXPECT_EQ(first.seconds, 80);
    EXPECT_EQ(first.answers, 2);
    EXPECT_EQ(first.answers_right, 1);
    EXPECT_FALSE(ada.exercises[2].has_best) << "only a run left: no best yet";
    // Unlike the best, the last run may be one that was left.
    EXPECT_EQ(ada.exercises[2].last.right, 3);
    EXPECT_EQ(ada.game.runs, 3);
    EXPECT_EQ(ada.game.left, 1);
    EXPECT_EQ(ada.game.best.score, 510);
    EXPECT_EQ(ada.game.last.score, 480);
    // All six activities, left or finished: 20 + 60 + 30 + 100 + 200 + 230.
    EXPECT_EQ(ada.seconds, 640);
    EXPECT_EQ(ada.last_kind, "game") << "an answer is no activity of its own";

    const std::string sheet = record::summary_sheet(summary);
    EXPECT_EQ(sheet.substr(0, 3), record::utf8_bom);
    // The leading line feed ties the match to the start of a row. With no finished run the three
    // cells of the best stay empty, while the last run shows 3 of 3, no score, and left.
    EXPECT_NE(sheet.find("\n\"ada\",exercise,2,\"Exercise 2: Write as a decimal number (level 2)\",1,1,,,,3,3,,left,"),
              std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find("\n\"ada\",game,,\"Game\",3,1,9,14,510,9,14,480,finished,"), std::string::npos) << sheet;
}

// The rows are copies of one game that differ in the account alone, so only the account can decide
// the order.
TEST(record_summary, the_roster_comes_first_in_its_order_then_the_others_sorted_nobody_last) {
    const record::row game = record::parse_line("2026-12-25,09:00:00,\"Ada\",9,510,200,game,,14,0,\"x\",finished").line;
    std::vector<record::row> rows(3, game);
    rows[0].account = "";
    rows[1].account = "zed";
    rows[2].account = "amy";
    // Bo has no rows and still gets a place. The roster puts zed before amy, which sorting would
    // reverse, and the empty account goes last although it would sort first.
    const record::summary summary = record::summarise(rows, {"Bo", "zed"});
    std::vector<std::string> order;
    for (const auto& account : summary.accounts) order.push_back(account.account);
    EXPECT_EQ(order, (std::vector<std::string>{"Bo", "zed", "amy", ""}));
    const std::string sheet = record::summary_sheet(summary);
    const std::string nothing = "\n\"Bo\",,,\"(nothing yet)\",0,0,,,,,,,,,,0,0,0,0,,\n";
    EXPECT_NE(sheet.find(nothing), std::string::npos) << sheet;
    // Every row of the sheet has the header's columns.
    std::size_t columns = 0;
    for (const char c : std::string(record::summary_sheet_header)) columns += c == ',';
    // Starts behind the header row. Each row has to end in a line feed, because the next start is
    // taken from it.
    for (std::size_t at = sheet.find('\n') + 1; at < sheet.size();) {
        const std::size_t end = sheet.find('\n', at);
        std::vector<std::string> fields;
        // Split as CSV rather than by counting commas, since a quoted field may contain one. The
        // header has one field more than it has commas.
        ASSERT_TRUE(record::split_fields(sheet.substr(at, end - at), fields));
        EXPECT_EQ(fields.size(), columns + 1) << sheet.substr(at, end - at);
        at = end + 1;
    }
}
