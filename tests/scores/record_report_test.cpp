// The teacher's report from the record: lines read back (old six-column lines
// too), per account the best and last result of each exercise, the quiz and
// the games, unknown lines skipped and counted, and a clear line and exit code
// for a record that is missing, empty, unreadable or damaged.
#include "scoreclean/record_report.h"

#include <gtest/gtest.h>

#include <string>

#include "kit/activity_record.h"

using namespace kit;

namespace {

// Nine activities in all: the old six-column line and the eight twelve-column ones. Both headers
// are passed over without counting as activities or as skipped lines. Bo's 09:31 exercise stands
// after his 09:50 game on purpose, so file order and time order differ.
const std::string morning =
    "date,time,name,right answers,score,seconds\n"
    "2026-12-24,10:00:00,\"Ada\",14,812,300\n"
    "date,time,name,right answers,score,seconds,kind,item,asked,helps,account,ended\n"
    "2026-12-25,09:00:00,\"\",5,,40,exercise,1,6,1,\"ada\",finished\n"
    "2026-12-25,09:05:00,\"\",6,,35,exercise,1,6,0,\"ada\",finished\n"
    "2026-12-25,09:10:00,\"\",2,,12,exercise,1,3,0,\"ada\",left\n"
    "2026-12-25,09:20:00,\"\",9,,60,quiz,,11,0,\"ada\",finished\n"
    "2026-12-25,09:30:00,\"Bo\",12,640,290,game,,14,0,\"bo\",finished\n"
    "2026-12-25,09:40:00,\"Bo\",13,700,280,game,,14,0,\"bo\",finished\n"
    "2026-12-25,09:50:00,\"Bo\",9,510,300,game,,14,0,\"bo\",finished\n"
    "2026-12-25,09:31:00,\"\",4,,50,exercise,7,4,2,\"bo\",finished\n";

}  // namespace

TEST(record_line_reading, every_line_the_tutor_writes_reads_back_and_anything_else_is_refused) {
    activity_record written;
    // The 5 after the date turns up in neither the date nor the time read back: the hour is the 8
    // that follows it, hence 08:04:03.
    written.when = {2026, 12, 25, 5, 8, 4, 3, 0};
    written.kind = activity_kind::exercise;
    written.item = 5;
    written.right = 2;
    written.asked = 3;
    written.helps = 4;
    written.seconds = 77;
    // One name gathers what a comma-separated line finds hard: a leading equals sign, a comma,
    // quotes and a line end. A line end kept as it is would split the record line in two, so it
    // comes back as a question mark.
    written.account = "=ada, \"the\" first\n";
    written.left = true;
    read_activity back;
    ASSERT_TRUE(parse_activity_line(activity_record_line(written), back));
    EXPECT_EQ(back.date, "2026-12-25");
    EXPECT_EQ(back.time, "08:04:03");
    EXPECT_EQ(back.item, 5);
    EXPECT_EQ(back.right, 2);
    EXPECT_EQ(back.asked, 3);
    EXPECT_EQ(back.helps, 4);
    EXPECT_EQ(back.seconds, 77);
    EXPECT_TRUE(back.left);
    EXPECT_EQ(back.account, "=ada, \"the\" first?") << "the guard comes off, a line end never gets in";

    // This is the pattern for the refused lines below. It is shown to be accepted first, so that a
    // refusal there comes from the one thing changed and not from the rest of the line.
    const std::string good = "2026-12-25,09:00:00,\"\",5,,40,exercise,1,6,1,\"ada\",finished";
    EXPECT_TRUE(parse_activity_line(good, back));
    EXPECT_TRUE(parse_activity_line(good + "\r\n", back));
    EXPECT_TRUE(parse_activity_line("2026-12-24,10:00:00,\"Ada\",14,812,300", back)) << "an old line";
    // The old line has no kind and no asked column, so the reader itself has to supply both: a
    // game, with 14 asked.
    EXPECT_EQ(back.kind, activity_kind::game);
    EXPECT_EQ(back.asked, 14);
    // After the empty text and the header, each text breaks one rule of a line that would
    // otherwise be read. The header is refused here too, so summarise_record must tell headers
    // from unknown lines by itself to leave them out of its skipped count.
    for (const char* bad : {
             "", "date,time,name,right answers,score,seconds",
             "2026-12-25,09:00:00,\"\",5,,40,exercise,8,6,1,\"ada\",finished",    // no exercise 8
             "2026-12-25,09:00:00,\"\",7,,40,exercise,1,6,1,\"ada\",finished",    // more right than asked
             "2026-12-25,09:00:00,\"\",12,,40,quiz,,12,0,\"ada\",finished",       // the quiz has 11
             "2026-12-25,09:00:00,\"\",5,,40,drill,1,6,1,\"ada\",finished",       // no such kind
             "2026-12-25,09:00:00,\"\",5,,40,exercise,1,6,1,\"ada\",maybe",       // finished or left
             "2026-12-25,09:00:00,\"\",5,,40,exercise,1,6,1,\"ada\"",             // eleven fields
             "2026-12-25,09:00:00,\"\",5,,40,exercise,1,6,1,\"ada,finished",      // an open quote
             "25.12.2026,09:00:00,\"Ada\",14,812,300",                            // not the tutor's date
             "2026-12-24,10:00,\"Ada\",14,812,300",                               // nor its time
             "2026-12-24,10:00:00,\"Ada\",14,-3,300",                             // a score below 0
             "2026-12-25,09:00:00,\"\",5,70,40,exercise,1,6,1,\"ada\",finished",  // an exercise has no points
         })
        EXPECT_FALSE(parse_activity_line(bad, back)) << bad;
}

TEST(record_report, per_account_the_best_and_last_result_of_each_activity_and_the_last_activity) {
    // The two extra lines, one of plain words and one of control bytes, are the only ones that may
    // be counted as skipped.
    const record_summary summary = summarise_record(morning + "a line from elsewhere\n\x01\x02\n");
    EXPECT_EQ(summary.activities, 9);
    EXPECT_EQ(summary.skipped, 2);
    ASSERT_EQ(summary.accounts.size(), 3u);
    EXPECT_EQ(summary.accounts[0].account, "ada");
    EXPECT_EQ(summary.accounts[1].account, "bo");
    EXPECT_EQ(summary.accounts[2].account, "") << "the old lines name nobody, and come last";

    const account_summary& ada = summary.accounts[0];
    // The list is indexed by the exercise's own number, so exercise 1 is at index 1, not 0.
    const activity_summary& first = ada.exercises[1];
    // A run that was left counts among the runs as well: two finished and one left make 3 runs, 1
    // of them left.
    EXPECT_EQ(first.runs, 3);
    EXPECT_EQ(first.left, 1);
    // Of the finished runs, 6 of 6 beats 5 of 6. The run that was left can be the last one but
    // does not compete for the best.
    EXPECT_EQ(first.best.right, 6) << "the best is the best finished run";
    EXPECT_EQ(first.last.right, 2);
    EXPECT_EQ(first.last.asked, 3);
    EXPECT_TRUE(first.last.left);
    EXPECT_EQ(ada.quiz.best.right, 9);
    EXPECT_EQ(ada.last.time, "09:20:00");
    EXPECT_EQ(ada.last_kind, activity_kind::quiz);

    const account_summary& bo = summary.accounts[1];
    EXPECT_EQ(bo.game.runs, 3);
    // Games are ranked by points: 640, 700 and 510 give 700 as the best, while the latest by time,
    // at 09:50, has 510.
    EXPECT_EQ(bo.game.best.score, 700);
    EXPECT_EQ(bo.game.last.score, 510);
    EXPECT_EQ(bo.last.time, "09:50:00") << "by the stamp, not by the order of the lines";

    const std::string text = record_report_text(summary, "pfile.csv");
    // The whole text is compared, so column widths count too. Activities without a run get no row,
    // exercises and the quiz show right/asked where a game shows its points, and the date in the
    // first line is the latest of all accounts.
    EXPECT_EQ(text,
              "Record pfile.csv: 9 activities of 3 accounts, the last on 2026-12-25 09:50:00.\n"
              "\n"
              "ada  (last activity 2026-12-25 09:20:00, quiz)\n"
              "  activity                                         runs  left  best  last      last run\n"
              "  Exercise 1: Write as a decimal number (level 1)     3     1  6/6   2/3 left  2026-12-25 09:10:00\n"
              "  Theory quiz                                         1     0  9/11  9/11      2026-12-25 09:20:00\n"
              "\n"
              "bo  (last activity 2026-12-25 09:50:00, game)\n"
              "  activity                                         runs  left  best  last      last run\n"
              "  Exercise 7: Raise a power of ten                    1     0  4/4   4/4       2026-12-25 09:31:00\n"
              "  Game                                                3     0  700   510       2026-12-25 09:50:00\n"
              "\n"
              "(no account)  (last activity 2026-12-24 10:00:00, game)\n"
              "  activity                                         runs  left  best  last      last run\n"
              "  Game                                                1     0  812   812       2026-12-24 10:00:00\n"
              "\n"
              "2 lines were skipped: they are no record line.\n");

    const std::string sheet = record_report_sheet(summary);
    EXPECT_EQ(sheet.substr(0, sheet.find('\n')),
              "account,activity,exercise,name,runs,left,best right,best asked,best score,last right,last asked,"
              "last score,last ended,last date,last time,last activity date,last activity time");
    // The leading line end ties the match to the start of a row. The score cells stay empty for an
    // exercise. The last two pairs differ: 09:10 is the last run of this exercise, 09:20 the
    // account's last activity, which was the quiz.
    EXPECT_NE(sheet.find("\n\"ada\",exercise,1,\"Exercise 1: Write as a decimal number (level 1)\",3,1,6,6,,2,3,,left,"
                         "2026-12-25,09:10:00,2026-12-25,09:20:00\n"),
              std::string::npos)
        << sheet;
    // For a game it is the other way round: the exercise number and the right and asked cells are
    // empty, and only the scores 700 and 510 are filled in.
    EXPECT_NE(sheet.find("\n\"bo\",game,,\"Game\",3,0,,,700,,,510,finished,2026-12-25,09:50:00,2026-12-25,09:50:00\n"),
              std::string::npos)
        << sheet;
}

TEST(record_report, an_account_from_the_record_reaches_neither_terminal_nor_sheet_as_control_bytes_or_a_formula) {
    // Inside the quoted field a doubled quote stands for one quote. The name also carries an
    // escape sequence that sets a terminal's window title, the bell byte that ends it, and a byte
    // above 127.
    const std::string line =
        "2026-12-25,09:00:00,\"\",5,,40,exercise,1,6,1,\"=HYPERLINK(\"\"x\"\")\x1b]0;owned\x07\xff\",finished\n";
    const record_summary summary = summarise_record(line);
    ASSERT_EQ(summary.accounts.size(), 1u);
    const std::string text = record_report_text(summary, "pfile.csv");
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    EXPECT_EQ(text.find('\x07'), std::string::npos);
    // The escape, the bell and the last byte each become one question mark. The equals sign stays
    // as it is, since it means nothing to a terminal.
    EXPECT_NE(text.find("=HYPERLINK(\"x\")?]0;owned??"), std::string::npos) << text;
    const std::string sheet = record_report_sheet(summary);
    // In the sheet an apostrophe goes in front, so that a spreadsheet takes the cell as text and
    // not as a formula, and the quotes are doubled again for the field.
    EXPECT_NE(sheet.find("\n\"'=HYPERLINK(\"\"x\"\")?]0;owned??\",exercise"), std::string::npos) << sheet;
}

TEST(record_report, a_missing_empty_unreadable_or_damaged_record_gives_a_clear_line_and_its_exit_code) {
    struct report_case {
        const char* what;
        bool found;
        std::string text, failure;
        bool denied;
        int exit_code;
        const char* says;  // in the line on standard output or standard error
    };
    // The damaged text is given a length of 10 because its zero bytes would otherwise end it
    // early. It makes two lines, the second without a line end. One readable line is enough for
    // exit code 0, as the partly damaged case shows.
    for (const auto& c : {
             report_case{"missing", false, "", "", false, 2, "there is no record here yet"},
             report_case{"empty", true, "", "", false, 0, "no game, exercise or quiz is recorded yet"},
             report_case{"a header alone", true, activity_record_header, "", false, 0, "is recorded yet"},
             report_case{"not to be read", true, "", "Permission denied", true, 5, "cannot read: Permission denied"},
             report_case{"a folder", true, "", "Is a directory", false, 100, "cannot read: Is a directory"},
             report_case{"damaged", true,
                         std::string("\x7f"
                                     "ELF\x02\x01\n\0\0\0\n",
                                     10),
                         "", false, 100, "damaged: not one of its 2 lines"},
             report_case{"partly damaged", true, morning + "\xff\xfe\n", "", false, 0, "1 line was skipped"},
         }) {
        // Both forms of the report must give the same message and exit code, so each case runs as
        // text and as sheet.
        for (const bool sheet : {false, true}) {
            const report_run run = run_record_report("pfile.csv", c.found, c.text, c.failure, c.denied, sheet);
            EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
            const std::string said = run.out + run.err;
            EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
            EXPECT_NE(said.find("pfile.csv"), std::string::npos) << c.what;
            // On failure nothing may reach standard output, or a report redirected into a file
            // would hold the error message instead of a report.
            if (c.exit_code != 0) {
                EXPECT_EQ(run.out, "") << c.what;
            }
        }
    }
}
