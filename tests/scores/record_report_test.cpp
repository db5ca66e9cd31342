// The teacher's report from the record: per account the best finished and
// the last result of each exercise, the quiz and the games, with helps and
// time, unknown lines skipped and counted, and a clear line and exit code for
// a record that is missing, empty, unreadable or damaged. (The line itself is
// tested in tests/record.)
#include "scoreclean/record_report.h"

#include <gtest/gtest.h>

#include <string>

#include "record/record_line.h"

namespace {

// Both line forms in one record: an old line of six columns, then a second header and lines of
// twelve. The last line, stamped 09:31, stands after one of 09:50, so the order of lines and the
// order of time differ.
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

TEST(record_report, per_account_the_best_and_last_result_of_each_activity_and_the_last_activity) {
    // Nine activities are the one old line, four of ada's and four of bo's. The two headers count
    // neither as activities nor as skipped; the two lines added here are the skipped ones.
    const record::summary summary = record::summarise_text(morning + "a line from elsewhere\n\x01\x02\n");
    EXPECT_EQ(summary.activities, 9);
    EXPECT_EQ(summary.skipped, 2);
    ASSERT_EQ(summary.accounts.size(), 3u);
    EXPECT_EQ(summary.accounts[0].account, "ada");
    EXPECT_EQ(summary.accounts[1].account, "bo");
    EXPECT_EQ(summary.accounts[2].account, "") << "the old lines name nobody, and come last";

    const record::account_summary& ada = summary.accounts[0];
    // The index is the exercise's number from the record, so [1] holds the three runs of exercise
    // 1.
    const record::activity_summary& first = ada.exercises[1];
    EXPECT_EQ(first.runs, 3);
    EXPECT_EQ(first.left, 1);
    // Runs of 5/6, 6/6 and 2/3 give a best of 6. The third was left early, so it counts in runs
    // and may be the last result, but it cannot be the best.
    EXPECT_EQ(first.best.right, 6) << "the best is the best finished run";
    EXPECT_EQ(first.last.right, 2);
    EXPECT_EQ(first.last.asked, 3);
    EXPECT_TRUE(first.last.left);
    EXPECT_EQ(ada.quiz.best.right, 9);
    EXPECT_EQ(ada.last.time, "09:20:00");
    EXPECT_EQ(ada.last_kind, "quiz");

    const record::account_summary& bo = summary.accounts[1];
    EXPECT_EQ(bo.game.runs, 3);
    // Games are compared by score: of 640, 700 and 510 the best is 700, while the last is the 510
    // of 09:50.
    EXPECT_EQ(bo.game.best.score, 700);
    EXPECT_EQ(bo.game.last.score, 510);
    EXPECT_EQ(bo.last.time, "09:50:00") << "by the stamp, not by the order of the lines";

    const std::string text = record_report_text(summary, "pfile.csv");
    // Helps and time are sums over all runs, left ones included: 40 + 35 + 12 = 87 seconds is
    // 1:27, and bo's 290 + 280 + 300 = 870 is 14:30. Exercises and the quiz show right/asked,
    // games show the score.
    EXPECT_EQ(text,
              "Record pfile.csv: 9 activities of 3 accounts, the last on 2026-12-25 09:50:00.\n"
              "\n"
              "ada  (last activity 2026-12-25 09:20:00, quiz)\n"
              "  activity                                         runs  left  best  last      helps   time  last run\n"
              "  Exercise 1: Write as a decimal number (level 1)     3     1  6/6   2/3 left      1   1:27  2026-12-25 "
              "09:10:00\n"
              "  Theory quiz                                         1     0  9/11  9/11          0   1:00  2026-12-25 "
              "09:20:00\n"
              "\n"
              "bo  (last activity 2026-12-25 09:50:00, game)\n"
              "  activity                                         runs  left  best  last      helps   time  last run\n"
              "  Exercise 7: Raise a power of ten                    1     0  4/4   4/4           2   0:50  2026-12-25 "
              "09:31:00\n"
              "  Game                                                3     0  700   510           0  14:30  2026-12-25 "
              "09:50:00\n"
              "\n"
              "(no account)  (last activity 2026-12-24 10:00:00, game)\n"
              "  activity                                         runs  left  best  last      helps   time  last run\n"
              "  Game                                                1     0  812   812           0   5:00  2026-12-24 "
              "10:00:00\n"
              "\n"
              "2 lines were skipped: they are no record line.\n");

    const std::string sheet = record_report_sheet(summary);
    // The first three bytes are the UTF-8 byte order mark, by which a spreadsheet program can
    // recognise the encoding. The comparison covers the first line only, without its line break.
    EXPECT_EQ(sheet.substr(0, sheet.find('\n')),
              "\xEF\xBB\xBF"
              "account,activity,exercise,name,runs,left,best right,best asked,best score,last right,last asked,"
              "last score,last ended,last date,last time,helps,seconds,answers,answers right,last activity date,"
              "last activity time");
    // The searched text begins with a line break, so the row must start a line. Both score columns
    // stay empty for an exercise, and the final date and time are those of the account's last
    // activity, the quiz at 09:20, not of this exercise.
    EXPECT_NE(sheet.find("\n\"ada\",exercise,1,\"Exercise 1: Write as a decimal number (level 1)\",3,1,6,6,,2,3,,left,"
                         "2026-12-25,09:10:00,1,87,0,0,2026-12-25,09:20:00\n"),
              std::string::npos)
        << sheet;
    // Best right and best asked, 13 and 14, come from the same run as the best score of 700, not
    // from separate maxima.
    EXPECT_NE(sheet.find("\n\"bo\",game,,\"Game\",3,0,13,14,700,9,14,510,finished,2026-12-25,09:50:00,0,870,0,0,"
                         "2026-12-25,09:50:00\n"),
              std::string::npos)
        << sheet;
}

TEST(record_report, an_account_from_the_record_reaches_neither_terminal_nor_sheet_as_control_bytes_or_a_formula) {
    // A line with control bytes in it is no line the tutor writes: skipped.
    const std::string raw = "2026-12-25,09:00:00,\"\",5,,40,exercise,1,6,1,\"ada\x1b]0;owned\x07\xff\",finished\n";
    const record::summary refused = record::summarise_text(raw);
    // The whole line is dropped rather than cleaned, so no account is made from it.
    EXPECT_EQ(refused.skipped, 1);
    EXPECT_TRUE(refused.accounts.empty());
    const std::string line = "2026-12-25,09:00:00,\"\",5,,40,exercise,1,6,1,\"'=HYPERLINK(\"\"x\"\")\",finished\n";
    const record::summary summary = record::summarise_text(line);
    ASSERT_EQ(summary.accounts.size(), 1u);
    // The file's name is printed too, so the escape byte in it has to come out as a question mark.
    EXPECT_NE(record_report_text(summary, "pfile\x1b.csv").find("Record pfile?.csv"), std::string::npos);
    const std::string sheet = record_report_sheet(summary);
    // Reading turns each doubled quote into one, and the sheet doubles it again. The leading
    // apostrophe must survive both steps, since it makes a spreadsheet take the cell as text.
    EXPECT_NE(sheet.find("\n\"'=HYPERLINK(\"\"x\"\")\",exercise"), std::string::npos) << sheet;
}

TEST(record_report, a_missing_empty_unreadable_or_damaged_record_gives_a_clear_line_and_its_exit_code) {
    // found, text, failure and denied match what read_record_file returns, so each way of failing
    // can be tried here without a file on disk.
    struct report_case {
        const char* what;
        bool found;
        std::string text, failure;
        bool denied;
        int exit_code;
        const char* says;  // in the line on standard output or standard error
    };
    // The exit codes: 2 for no record, 5 for a refused permission, 100 for another read failure or
    // a record without one good line. An empty record, a header alone and a few bad lines among
    // good ones all end with 0.
    for (const auto& c : {
             // In the damaged case the length of 10 is given because the text holds zero bytes,
             // and it cuts off the last line break; the unfinished second line still counts, hence
             // "2 lines". Its literal is split after \x7f because the E that follows would be read
             // as another hex digit.
             report_case{"missing", false, "", "", false, 2, "there is no record here yet"},
             report_case{"empty", true, "", "", false, 0, "no game, exercise or quiz is recorded yet"},
             report_case{"a header alone", true, record::header, "", false, 0, "is recorded yet"},
             report_case{"not to be read", true, "", "Permission denied", true, 5, "cannot read: Permission denied"},
             report_case{"a folder", true, "", "Is a directory", false, 100, "cannot read: Is a directory"},
             report_case{"damaged", true,
                         std::string("\x7f"
                                     "ELF\x02\x01\n\0\0\0\n",
                                     10),
                         "", false, 100, "damaged: not one of its 2 lines"},
             report_case{"partly damaged", true, morning + "\xff\xfe\n", "", false, 0, "1 line was skipped"},
         }) {
        // The text report and the sheet must agree on exit code and message for every case.
        for (const bool sheet : {false, true}) {
            const report_run run = run_record_report("pfile.csv", c.found, c.text, c.failure, c.denied, sheet);
            EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
            // The message may come on either stream, depending on the case and the form asked for,
            // so both are searched together.
            const std::string said = run.out + run.err;
            EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
            EXPECT_NE(said.find("pfile.csv"), std::string::npos) << c.what;
            if (c.exit_code != 0) {
                // On failure standard output stays empty, so a sheet sent to a file never holds an
                // error message in place of rows.
                EXPECT_EQ(run.out, "") << c.what;
            }
        }
    }
}
