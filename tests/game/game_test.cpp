// Whole games on the fake device, played by a pupil who reads every problem
// off the screen: the pop-ups and tones, the results, the table in pfile.dat
// and its failures, the post-game menu and the printout.
#include "game/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/game_internal.h"
#include "kit/activity_record.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "tests/game/pupil_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// Every test keeps its pfile.dat in a store of its own, which each device
// of the test uses.
class game_in_folder : public ::testing::Test {
   protected:
    // An empty string still makes a file, one of 0 bytes. That is not the same as no file: the
    // first leads to the box for an unreadable table, the second to the default table.
    void write_file(const std::string& bytes) { disk.file = kit::table_bytes(bytes.begin(), bytes.end()); }
    // No file and a file of 0 bytes both come back as "", so a test that must tell them apart
    // looks at disk.file itself.
    std::string file_bytes() const { return disk.file ? std::string(disk.file->begin(), disk.file->end()) : ""; }

    // The introduction's Enter and the name, at 10:05 on 4 March 2026.
    static void start(pupil_device& dev, const std::string& name = "Ada") {
        // Year, month and day come first, the hour is the fifth number and the minute the sixth.
        // The printout of a short game shows this time again as 10:5.
        dev.set_clock({2026, 3, 4, 3, 10, 5, 0, 0});
        // Only the keys before the first problem are queued here; the pupil works out the answers
        // from the screen. What a test types after this call is left for the screens that follow
        // the game.
        dev.type("\r" + name + "\r");
    }
    // Plays the game; false when the scripted keys ran out.
    bool play_on(pupil_device&) {
        // The exception is how a test halts the game on a screen that waits for a key: it queues
        // no key for it, expects false, and then looks at the screen as it stands. True means the
        // game returned by itself.
        try {
            play_for_high_score(right_answers, score);
            return true;
        } catch (const keys_exhausted&) {
            return false;
        }
    }

    // One store serves all the devices a test creates, so the file, the record and the count of
    // writes carry over from one case of a loop to the next unless the test resets them.
    memory_store disk;
    // A game gives neither value as -1, so a test that still finds -1 knows the game never set it.
    std::int16_t right_answers = -1, score = -1;
};

// One entry of the table is 258 bytes: the score in two bytes, low byte first, then the length of
// the name, then the name in a field of 255 bytes filled up with zeros. A score of 974 is 0x03CE
// and is stored as CE 03. A name over 255 bytes does not fit.
std::string record_bytes_of(int score, const std::string& name) {
    std::string r(258, '\0');
    r[0] = static_cast<char>(score & 0xFF);
    r[1] = static_cast<char>(score >> 8);
    r[2] = static_cast<char>(name.size());
    r.replace(3, name.size(), name);
    return r;
}

// A file of ten entries 900, 860, ... 540 named "Entry 1" to "Entry 10".
std::string ten_entries_file() {
    std::string bytes;
    // The steps of 40 leave room between neighbours, so a test can pick a score that lands at a
    // known place: 830 goes between 860 and 820. Ten entries of 258 bytes make the 2580 bytes of a
    // whole table.
    for (int k = 0; k < 10; ++k) bytes += record_bytes_of(900 - 40 * k, "Entry " + std::to_string(k + 1));
    return bytes;
}

// The length has to be compared as well as the pitch, because the run of tones after the
// fourteenth right answer also holds a tone of 500 Hz, of 60 ms.
int refusal_tones(const fake_device& dev) {
    int n = 0;
    for (const auto& t : dev.played())
        if (t.hz == 500 && t.length_ms == 20) ++n;
    return n;
}

std::string stars(int n) { return std::string(static_cast<std::size_t>(n), '*'); }

// The post-game menu, with or without printing.
bool menu_offers_printing() { return text_is_at("   2   =  Print your score", 20, 14); }
// Row 14, where the printing line would stand, is not looked at here. A test that wants printing
// gone asks menu_offers_printing too.
bool menu_without_printing() {
    return text_is_at("   1   =  The best players      ", 20, 13) &&
           text_is_at(" [Esc] =  Back to the main menu     ", 20, 15);
}

}  // namespace

// The whole path of a perfect game: the count and score handed back, the text sent to the printer,
// the menu after it and the bytes of the saved table.
TEST_F(game_in_folder, all_fourteen_right_print_once_and_the_menu_then_drops_printing) {
    write_file(ten_entries_file());
    pupil_device dev;
    dev.table = &disk;
    start(dev, "Ada Lovelace");
    dev.type("\r2\r2");  // results, print, its Enter, then 2 again at the menu
    // False is the expected end: the second 2 is refused, the menu waits for another key, and none
    // is queued.
    EXPECT_FALSE(play_on(dev));

    // Two problems of every exercise.
    ASSERT_EQ(dev.exercises.size(), 14u);
    // The length of fourteen checked before and two of each of the seven exercises together rule
    // out any exercise number outside 1 to 7, such as the 0 of a screen the solver does not know.
    for (int e = 1; e <= 7; ++e) EXPECT_EQ(std::count(dev.exercises.begin(), dev.exercises.end(), e), 2) << e;
    EXPECT_EQ(right_answers, 14);
    // Fourteen right boxes of 160 ms and the bar's run of 1400 ms: 3.64 s, so 980 - 2 x 3.
    EXPECT_EQ(score, 974);

    // The text is compared byte for byte, so the unequal rows of 81 and 80 stars are part of what
    // is checked. The date and time carry no leading zeros: 10:05 prints as 10:5, and a game of
    // under four seconds is still in that minute.
    const std::string expected = " \r\n" + stars(81) + "\r\n" + stars(81) + "\r\n" + stars(21) + " TALLIVERONSKA " +
                                 stars(45) + "\r\n" + stars(80) + "\r\n" + stars(80) + "\r\n***\r\n" +
                                 "***  Of 14 problems  Ada Lovelace has solved correctly 14\r\n***\r\n" +
                                 "***  Your score is 974\r\n***\r\n" + stars(80) + "\r\n" + stars(80) + "\r\n" +
                                 stars(80) + "\r\n" + stars(80) + "\r\n" + stars(80) + "\r\n" +
                                 "\x01*** 4-3-2026     10:5\r\n";
    EXPECT_EQ(dev.printed, expected);

    // Back at the menu, which no longer offers printing and refuses 2.
    EXPECT_TRUE(menu_without_printing());
    // Both checks are needed, since the one for the menu without printing leaves row 14 open.
    EXPECT_FALSE(menu_offers_printing());
    // The first 2 printed and the second was refused, so exactly one tone shows that printing is
    // offered until it is done and not after.
    EXPECT_EQ(refusal_tones(dev), 1);

    // The player leads the file, the old tenth is gone, the file is whole.
    const std::string file = file_bytes();
    // Asserted before the substr calls below, which throw when their start lies beyond the end of
    // a shorter file.
    ASSERT_EQ(file.size(), 2580u);
    EXPECT_EQ(file.substr(0, 258), record_bytes_of(974, "Ada Lovelace"));
    // The old entries 1 to 9 follow unchanged, one place lower; Entry 10 with its 540 points has
    // no place left.
    EXPECT_EQ(file.substr(258), ten_entries_file().substr(0, 9 * 258));
}

TEST_F(game_in_folder, the_fourteenth_right_answer_fills_the_bar_with_rising_tones) {
    write_file(ten_entries_file());
    pupil_device dev;
    dev.table = &disk;
    // The pupil does not press Enter at the bar of problem 14, and no key is queued for it, so the
    // game halts with the pop-up open and the full bar still on the screen.
    dev.stop_at_enter_bar = 14;
    start(dev);
    EXPECT_FALSE(play_on(dev));
    // The bar is columns 41 to 54 of row 15, one cell for a right answer. 219 is the full block in
    // the console's character set; a cell not yet earned holds 177, as the test of the running
    // score shows.
    for (int i = 1; i <= 14; ++i) {
        EXPECT_EQ(read_screen_char(40 + i, 15), 219) << i;
        EXPECT_EQ(fg_at(40 + i, 15), 9) << i;
    }
    const auto tones = dev.played();
    ASSERT_GE(tones.size(), 16u);
    // Counted from the end, because the number of tones before the run depends on the thirteen
    // earlier answers. The last sixteen are fourteen rising steps and two closing tones.
    const std::size_t run = tones.size() - 16;
    for (int k = 1; k <= 14; ++k) {
        // The steps go from 460 Hz at k = 1 to 1240 Hz at k = 14. At 100 ms each they take the
        // 1400 ms that count towards the time of a perfect game.
        EXPECT_EQ(tones[run + k - 1].hz, 60 * k + 400);
        EXPECT_EQ(tones[run + k - 1].length_ms, 100);
    }
    EXPECT_EQ(tones[run + 14].hz, 500);
    EXPECT_EQ(tones[run + 14].length_ms, 60);
    EXPECT_EQ(tones[run + 15].hz, 1400);
    EXPECT_EQ(tones[run + 15].length_ms, 100);
    // The thirteenth right answer had the plain second tone.
    EXPECT_EQ(tones[run - 1].hz, 800);
    EXPECT_TRUE(text_is_at("Right!", 64, 4));
    EXPECT_TRUE(colours_are(64, 4, 6, 15, 1));
}

TEST_F(game_in_folder, thirteen_right_no_printing_the_list_shows_the_merged_table) {
    write_file(ten_entries_file());
    pupil_device dev;
    dev.table = &disk;
    // Problems are numbered from 1 here, as in the other sets of wrong answers.
    dev.wrong_at = {5};
    start(dev, "Bo");
    // Printing is offered for a perfect game only, so with thirteen right the 2 must be refused
    // and the 1 after it must still work.
    dev.type("\r21");  // results, 2 refused, 1 = the best players
    EXPECT_FALSE(play_on(dev));
    EXPECT_EQ(right_answers, 13);
    EXPECT_EQ(refusal_tones(dev), 1);

    // 13 right in about 3 s: above every entry.
    ASSERT_GT(score, 900);
    // The script ends while the list is open, so it can be read off the screen.
    EXPECT_TRUE(text_is_at("    BEST PLAYERS:", 17, 7));
    EXPECT_TRUE(text_is_at("1  Bo", 17, 11));
    EXPECT_TRUE(text_is_at(std::to_string(score) + "  points", 48, 11));
    EXPECT_TRUE(text_is_at("2  Entry 1", 17, 12));
    EXPECT_TRUE(text_is_at("900  points", 48, 12));
    // Entry k stands in row k + 10. The new player pushed the others down one, so row 20, the
    // tenth, now holds the old Entry 9 with 900 - 40 x 8 = 580 points.
    EXPECT_TRUE(text_is_at("10 Entry 9", 17, 20));
    EXPECT_TRUE(text_is_at("580  points", 48, 20));
    // The list on the screen and the file are checked apart: a merge made only in memory would
    // pass the checks above and fail here.
    EXPECT_EQ(file_bytes().substr(0, 258), record_bytes_of(score, "Bo"));
}

// Covers the three endings of the results box: all solved, some solved and none solved.
TEST_F(game_in_folder, the_results_show_the_time_the_shown_score_and_the_problems_solved) {
    write_file(ten_entries_file());
    struct results_case {
        std::set<int> wrong;
        const char* solved;
        int colour;
    };
    const results_case cases[] = {
        {{}, " You have solved all problems!", 15},
        {{2, 9}, "  Of 14 problems you have solved 12", 14},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, "  Of 14 problems you have solved 0", 14},
    };
    // The table is not written anew for a case, so results of earlier cases stay in it. That does
    // no harm, as the game halts at the results box and only that box is checked.
    for (const auto& c : cases) {
        pupil_device dev;
        dev.table = &disk;
        dev.wrong_at = c.wrong;
        dev.think_ms = 4'000;
        start(dev);
        EXPECT_FALSE(play_on(dev));  // stops at the results' Enter
        EXPECT_TRUE(text_is_at(c.solved, 17, 13));
        EXPECT_TRUE(colours_are(17, 13, 30, c.colour, 1));
        // 14 x 4 s of thinking and the pop-ups' waits.
        const int seconds = static_cast<int>(dev.now_ms() / 1000);
        // The expected time comes from the device's own clock, so it includes the waits of the
        // pop-ups without repeating their lengths here. Both parts are plain numbers: 61 seconds
        // read "1 min y 1 s".
        EXPECT_TRUE(text_is_at(
            "  Time played: " + std::to_string(seconds / 60) + " min y " + std::to_string(seconds % 60) + " s", 17, 8));
        EXPECT_TRUE(text_is_at("  Score:  ", 17, 10));
        // With no right answer the score is 0 whatever the time. In the other cases it depends on
        // the seconds played, so only its label and the word after it are checked.
        if (c.wrong.size() == 14) {
            EXPECT_TRUE(text_is_at("  Score:  0", 17, 10));
        }
        EXPECT_TRUE(text_is_at("points", 39, 10));
    }
}

TEST_F(game_in_folder, the_running_score_after_a_first_right_answer) {
    struct first_answer_case {
        long after_ms;
        const char* shown;
    };
    // A slower first answer is worth less: 60 points after 5 seconds, 45 after 13.
    for (const auto& c : {first_answer_case{5'000, "60"}, first_answer_case{13'000, "45"}}) {
        pupil_device dev;
        dev.table = &disk;
        dev.think_ms = c.after_ms;
        dev.stop_at_enter_bar = 1;
        start(dev);
        EXPECT_FALSE(play_on(dev));
        // The blanks around the number are compared too, so a digit left over from an earlier,
        // longer number would show.
        EXPECT_EQ(text_at(23, 15, 5), std::string(" ") + c.shown + "  ");
        EXPECT_EQ(read_screen_char(41, 15), 219);
        EXPECT_EQ(read_screen_char(42, 15), 177);
    }
}

TEST_F(game_in_folder, esc_in_the_game_neither_scores_nor_touches_the_file_and_leaves_a_left_line_in_the_record) {
    // A 0 in either of the two escape fields means that Esc does not come at that point; each case
    // uses one of them.
    struct escape_case {
        int escape_at;      // the answer that is Esc
        int escape_at_bar;  // or the Enter bar after this problem
        std::set<int> wrong;
        std::size_t problems;  // problems shown
        int right;
        int answered;
    };
    // The cases separate shown from answered: an Esc at the third answer leaves three problems
    // shown but two answered, while an Esc at an Enter bar comes after its problem has been
    // counted.
    const escape_case cases[] = {
        {3, 0, {}, 3, 2, 2},   // at the third answer
        {0, 2, {}, 2, 2, 2},   // at the Enter bar of the second Right pop-up: it closes, no third problem
        {0, 1, {1}, 1, 0, 1},  // at the Enter bar of the first Wrong pop-up
    };
    for (const auto& c : cases) {
        // A short file would show the failure box if it were read.
        const std::string short_file = ten_entries_file().substr(0, 1000);
        write_file(short_file);
        pupil_device dev;
        dev.table = &disk;
        dev.escape_at = c.escape_at;
        // This keeps the pupil from pressing Enter at that bar, so the Esc queued below is the key
        // the bar reads. With nothing queued the script would run out there instead.
        dev.stop_at_enter_bar = c.escape_at_bar;
        dev.wrong_at = c.wrong;
        start(dev);
        dev.type("\x1b");  // for the Enter bar
        // Set back for each case, so that the check for -1 below shows that this game left the
        // score alone.
        score = -1;
        SCOPED_TRACE(c.problems);
        EXPECT_TRUE(play_on(dev));
        // The game has no return value; this flag tells the caller that it ended by Esc.
        EXPECT_TRUE(console.escape_pressed);
        EXPECT_EQ(dev.exercises.size(), c.problems);
        EXPECT_EQ(right_answers, c.right);
        EXPECT_EQ(score, -1);
        EXPECT_EQ(file_bytes(), short_file);
        // Counts writes of the table only: the record has been written by now, and the count is
        // still 0.
        EXPECT_EQ(disk.writes, 0);
        // The record has a line a problem answered, then the game, left, with what was answered and no score.
        ASSERT_TRUE(disk.record);
        ASSERT_EQ(disk.record->substr(0, std::string(activity_record_header).size()), activity_record_header);
        // The header has to be cut off first, since the parser is given the lines of data only.
        const std::vector<record::parsed_line> lines =
            record::parse_text(disk.record->substr(std::string(activity_record_header).size()));
        // One line for a problem answered and one for the game itself. With two answered that
        // makes three; a problem shown but left unanswered has no line.
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.answered) + 1);
        for (int k = 0; k < c.answered; ++k) {
            const record::row& given = lines[static_cast<std::size_t>(k)].line;
            EXPECT_EQ(given.kind, "game answer");
            EXPECT_EQ(given.asked, k + 1) << "its number of the fourteen";
            // Lines count from 0 and problems from 1, hence k + 1. One answer is one problem, so
            // its number of right ones is 1 or 0.
            EXPECT_EQ(given.right, c.wrong.count(k + 1) ? 0 : 1);
            EXPECT_FALSE(given.problem.empty());
        }
        // The parsed line is written out again because the check for the score needs the text: for
        // two right answers it looks for "Ada",2,, where the two commas enclose an empty score.
        const std::string line = record::line_of(lines.back().line);
        const record::parsed_line read = lines.back();
        ASSERT_EQ(read.reason, "") << line;
        EXPECT_EQ(read.line.kind, "game");
        EXPECT_EQ(read.line.name, "Ada");
        EXPECT_EQ(read.line.right, c.right);
        EXPECT_EQ(read.line.asked, c.answered);
        EXPECT_TRUE(read.line.is_left());
        EXPECT_NE(line.find("\"Ada\"," + std::to_string(c.right) + ",,"), std::string::npos) << "no score: " << line;
        // Lines are added to the record that is there, so without this the next case would find
        // those of this game before its own.
        disk.record.reset();
        // Nothing was drawn after the Esc: the problem rows left of the pop-ups stand as they were.
        for (int row = 8; row <= 12; ++row)
            for (int column = 16; column <= 52; ++column)
                EXPECT_EQ(console.screen.at(column, row).ch, dev.seen.at(column, row).ch) << column << "," << row;
        // A pop-up left by Esc was closed in the usual way.
        EXPECT_TRUE(text_is_at("  Please answer and press [Enter]", 20, 20));
        EXPECT_FALSE(text_is_at("Right!", 64, 4));
        EXPECT_FALSE(text_is_at("Wrong!", 55, 3));
    }
}

TEST_F(game_in_folder, esc_at_the_introduction_or_the_name_goes_back_at_once) {
    // The first script leaves at the introduction, the second in the middle of typing the name. In
    // both the game returns before it draws a problem.
    for (const char* keys : {"\x1b", "\rAd\x1b"}) {
        pupil_device dev;
        dev.table = &disk;
        dev.type(keys);
        EXPECT_TRUE(play_on(dev));
        EXPECT_TRUE(console.escape_pressed);
        EXPECT_TRUE(dev.exercises.empty());
        EXPECT_EQ(right_answers, -1);
    }
    // Neither the table nor the record is created by merely opening the game and leaving it.
    EXPECT_FALSE(disk.file);
    EXPECT_FALSE(disk.record) << "no game was played: no line";
}

TEST_F(game_in_folder, a_missing_file_starts_from_the_defaults_and_keeps_the_result) {
    pupil_device dev;
    dev.table = &disk;
    dev.wrong_at = {1};
    start(dev, "Cy");
    // Unlike the unreadable file below, a missing one is no failure: no box comes up and the menu
    // opens as usual.
    dev.type("\r\x1b");  // results, then back to the main menu
    EXPECT_TRUE(play_on(dev));
    const std::string file = file_bytes();
    ASSERT_EQ(file.size(), 2580u);
    const high_score_table defaults = default_high_score_table();
    EXPECT_EQ(file.substr(0, 258), record_bytes_of(score, "Cy"));
    // The defaults follow the player, so entry k of the file is default k - 1, and the tenth
    // default has dropped out. Only the score, the length and the name are compared; the bytes
    // after the name are left open.
    for (int k = 1; k < 10; ++k)
        EXPECT_EQ(
            file.substr(258 * static_cast<std::size_t>(k), 3 + defaults[k - 1].name.size()),
            record_bytes_of(defaults[k - 1].score, defaults[k - 1].name).substr(0, 3 + defaults[k - 1].name.size()));
}

TEST_F(game_in_folder, an_unreadable_file_shows_a_box_and_stays_as_it_was) {
    // One byte short of 2580, and a file that is there but has no bytes. The size must match
    // exactly for the table to be read.
    for (const std::string& bytes : {ten_entries_file().substr(0, 2579), std::string()}) {
        write_file(bytes);
        pupil_device dev;
        dev.table = &disk;
        start(dev);
        dev.type("\rx");  // results, then any key at the box; no menu follows
        // True without any Esc in the script: after the box the game returns by itself. A menu
        // would have asked for a key and run out of them.
        EXPECT_TRUE(play_on(dev));
        EXPECT_TRUE(text_is_at("  The file pfile.dat cannot be read.", 18, 11));
        EXPECT_TRUE(text_is_at("  It has " + std::to_string(bytes.size()) + " bytes, a table has 2580", 18, 12));
        EXPECT_TRUE(text_is_at("  Your score has not been stored.", 18, 13));
        EXPECT_TRUE(colours_are(18, 11, 30, 0, 4));
        // Saving a new table here would wipe out whatever could still be recovered from the old
        // bytes.
        EXPECT_EQ(file_bytes(), bytes);
    }
}

TEST_F(game_in_folder, a_failed_save_keeps_the_old_file_and_says_so) {
    write_file(ten_entries_file());
    // The plain fake device is enough, as no game is played: the finished result goes straight to
    // store_game_result.
    fake_device dev;
    dev.table = &disk;
    dev.type("x");
    // The score must be good enough to enter the table. One of 540 or less would stay out, nothing
    // would be written, and the failure set below would never come up.
    std::int16_t right = 14, final_score = 950;
    game_session game{right, final_score};
    game.player_name = "Di";
    high_score_table table{};
    disk.write_failure = store_result{file_outcome::write_failed, store_fault::no_space, "No space left on device"};
    const bool stored = store_game_result(game, table);
    EXPECT_FALSE(stored);
    EXPECT_TRUE(text_is_at("  Your score could not be saved in pfile.dat.", 18, 11));
    EXPECT_TRUE(text_is_at("  No space left on device", 18, 12));
    EXPECT_TRUE(text_is_at("  The file is as it was before the game.", 18, 13));
    EXPECT_EQ(file_bytes(), ten_entries_file());
    // The one key queued was taken, so the box did wait for a key before the call returned.
    EXPECT_EQ(dev.keys_left(), 0u);
}

TEST_F(game_in_folder, a_failed_save_gives_the_reason_on_its_second_line_and_keeps_what_there_was) {
    const store_result no_space{file_outcome::write_failed, store_fault::no_space, "No space left on device"};
    const store_result denied{file_outcome::write_failed, store_fault::access_denied, "Permission denied"};
    store_result uncertain{file_outcome::write_failed, store_fault::other, "Input/output error"};
    // This sets apart the failure after which the old bytes are no longer certain. The box must
    // then not claim that the file is as it was.
    uncertain.table = table_state::uncertain;
    struct failure_case {
        const char* what;
        bool had_file;
        store_result failure;
        // The number of attempts that find the table locked; -1 means that it stays locked. The
        // save must still come to an end and give its reason.
        int busy_attempts;
        std::vector<std::string> lines;  // from row 11 of the screen
    };
    // The third line depends on what there was before. Without an old file there is nothing to say
    // about it, so that row is blank. A long reason is broken between words and begins with a
    // capital; one more word, "one", would make its first row 47 cells, and a row has 46.
    const failure_case cases[] = {
        {"disk full",
         true,
         no_space,
         0,
         {"  Your score could not be saved in pfile.dat.", "  No space left on device",
          "  The file is as it was before the game."}},
        {"no file, and a folder it cannot write",
         false,
         denied,
         0,
         {"  Your score could not be saved in pfile.dat.", "  Permission denied", std::string(46, ' ')}},
        {"a lock that is never released",
         true,
         {},
         -1,
         {"  Your score could not be saved in pfile.dat.", "  The table is in use by another program",
          "  The file is as it was before the game."}},
        {"a write into the file whose flush failed, and the old bytes could not be put back",
         true,
         uncertain,
         0,
         {"  Your score could not be saved in pfile.dat.", "  Input/output error",
          "  Your score may be in the file all the same."}},
        {"a reason too long for one line",
         true,
         {file_outcome::write_failed, store_fault::other,
          "the system gave a reason much longer than one line of the box"},
         0,
         {"  Your score could not be saved in pfile.dat.", "  The system gave a reason much longer than",
          "  one line of the box", "  The file is as it was before the game."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh store clears the file, the record and the failures set by the case before.
        disk = memory_store{};
        if (c.had_file) write_file(ten_entries_file());
        // The case of the lock has an empty failure, which counts as ok, so there the lock alone
        // stops the save.
        if (!c.failure.ok()) disk.write_failure = c.failure;
        disk.busy_attempts = c.busy_attempts;
        fake_device dev;
        dev.table = &disk;
        dev.type("x");
        std::int16_t right = 14, final_score = 950;
        game_session game{right, final_score};
        game.player_name = "Di";
        high_score_table table{};
        EXPECT_FALSE(store_game_result(game, table));
        for (std::size_t k = 0; k < c.lines.size(); ++k)
            EXPECT_TRUE(text_is_at(c.lines[k], 18, 11 + static_cast<int>(k))) << c.lines[k];
        EXPECT_TRUE(colours_are(15, 11, 49, 0, 4));
        if (c.had_file) {
            EXPECT_EQ(file_bytes(), ten_entries_file());
        } else {
            // A failed first save must not leave a new, half-made table behind.
            EXPECT_FALSE(disk.file);
        }
        EXPECT_FALSE(disk.record) << "a score not stored leaves no record";

        // Where the store records refused games (Windows), its line is there all the same.
        disk = memory_store{};
        if (c.had_file) write_file(ten_entries_file());
        if (!c.failure.ok()) disk.write_failure = c.failure;
        disk.busy_attempts = c.busy_attempts;
        // The same failure runs a second time on a store that also records refused games. The box
        // must say the same, and the record must now hold the player's line.
        disk.can.records_refused_games = true;
        fake_device recording;
        recording.table = &disk;
        recording.type("x");
        EXPECT_FALSE(store_game_result(game, table));
        ASSERT_TRUE(disk.record);
        EXPECT_NE(disk.record->find("Di"), std::string::npos) << *disk.record;
        EXPECT_TRUE(text_is_at(c.lines[0], 18, 11)) << "said as before";
    }
}

TEST_F(game_in_folder, a_table_elsewhere_is_named_by_its_path_in_the_red_boxes_and_pfile_dat_as_before) {
    const store_result no_space{file_outcome::write_failed, store_fault::no_space, "No space left on device"};
    const store_result unreadable{file_outcome::read_failed, store_fault::access_denied, "Permission denied"};
    // 65 characters, so that with "/pfile.dat" the path has 75 and cannot fit in a row.
    const std::string long_folder = "/srv/" + std::string(60, 'a');
    struct named_case {
        const char* what;
        std::string name;                // the store's name: pfile.dat, or the path it was given
        bool save_fails;                 // else the table cannot be read
        std::vector<std::string> lines;  // from row 11 of the screen, then "press a key"
    };
    // The plain name stays inside the sentence, while a path gets a row of its own. Of the path of
    // 75 characters the last 40 are kept, from position 65 + 10 - 40 = 35. With two blanks, three
    // dots and the full stop that fills the 46 cells exactly.
    const named_case cases[] = {
        {"pfile.dat here, a save that fails",
         "pfile.dat",
         true,
         {"  Your score could not be saved in pfile.dat.", "  No space left on device",
          "  The file is as it was before the game."}},
        {"pfile.dat here, a table it cannot read",
         "pfile.dat",
         false,
         {"  The file pfile.dat cannot be read.", "  Permission denied", "  Your score has not been stored."}},
        {"a class table, a save that fails",
         "/srv/class/pfile.dat",
         true,
         {"  Your score could not be saved in", "  /srv/class/pfile.dat.", "  No space left on device",
          "  The file is as it was before the game."}},
        {"a class table it cannot read",
         "/srv/class/pfile.dat",
         false,
         {"  This file cannot be read:", "  /srv/class/pfile.dat", "  Permission denied",
          "  Your score has not been stored."}},
        {"a path too long for the box keeps its end",
         long_folder + "/pfile.dat",
         true,
         {"  Your score could not be saved in",
          "  ..." + (long_folder + "/pfile.dat").substr(long_folder.size() + 10 - 40) + ".",
          "  No space left on device", "  The file is as it was before the game."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        disk = memory_store{};
        disk.given_name = c.name;
        write_file(ten_entries_file());
        (c.save_fails ? disk.write_failure : disk.read_failure) = c.save_fails ? no_space : unreadable;
        fake_device dev;
        dev.table = &disk;
        dev.type("x");
        std::int16_t right = 14, final_score = 950;
        game_session game{right, final_score};
        game.player_name = "Di";
        high_score_table table{};
        EXPECT_FALSE(store_game_result(game, table));
        // The prompt stands in row 15 and would move down only for a text of more than four lines,
        // which would reach that row. The four lines of the longest case end in row 14.
        const int press_row = std::max(15, 11 + static_cast<int>(c.lines.size()));
        for (int row = 11; row < press_row; ++row) {
            const std::size_t k = static_cast<std::size_t>(row - 11);
            // Whole rows are compared, filled up with blanks, so that a remnant behind a shorter
            // text or in a row that should be empty is found.
            EXPECT_EQ(text_at(18, row, 46),
                      k < c.lines.size() ? (c.lines[k] + std::string(46, ' ')).substr(0, 46) : std::string(46, ' '))
                << "row " << row;
        }
        EXPECT_TRUE(text_is_at("  press a key ", 18, press_row));
        EXPECT_EQ(file_bytes(), ten_entries_file());
    }
}

TEST_F(game_in_folder, a_record_line_that_cannot_be_written_is_said_in_the_red_box_and_the_list_follows) {
    write_file(ten_entries_file());
    // Only the line of the record fails here; the table itself can be written.
    disk.record_failure = "Permission denied";
    fake_device dev;
    dev.table = &disk;
    dev.type("x");
    std::int16_t right = 14, final_score = 950;
    game_session game{right, final_score};
    game.player_name = "Di";
    high_score_table table{};
    // The return value speaks of the table alone, so a failed record line is reported in the box
    // and the result is still true.
    EXPECT_TRUE(store_game_result(game, table)) << "the score is saved; the list of the best follows";
    EXPECT_TRUE(text_is_at("  Your score is in pfile.dat, but this game", 18, 11));
    EXPECT_TRUE(text_is_at("  could not be added to pfile.csv:", 18, 12));
    EXPECT_TRUE(text_is_at("  Permission denied", 18, 13));
    EXPECT_TRUE(colours_are(15, 11, 49, 0, 4));
    EXPECT_EQ(table[0].name, "Di");

    // A store that keeps no record (the browser's) has nothing to say.
    disk.can.record_file = false;
    // No key is queued for this device: a box that waited for one would run out of keys and fail
    // the test.
    fake_device quiet;
    quiet.table = &disk;
    EXPECT_TRUE(store_game_result(game, table));
    EXPECT_FALSE(text_is_at("  Your score is in pfile.dat, but this game", 18, 11));
}

TEST_F(game_in_folder, a_busy_table_is_said_under_the_results_after_a_second_and_the_save_goes_on_when_it_is_free) {
    write_file(ten_entries_file());
    // The table is locked for three seconds of the device's clock from the
    // first attempt; what the results box shows is noted at every attempt.
    struct watching_store : memory_store {
        fake_device* dev = nullptr;
        std::vector<std::pair<long, std::string>> seen;
        kit::store_result update(const change_fn& change, const kit::update_request& request) override {
            // The entry must be added before the next line reads front(). At the first attempt it
            // is its own starting point, so the time passed is 0 and the table is busy.
            seen.emplace_back(dev->now_ms(), text_at(17, 18, 43));
            // Set anew at each attempt: 1 makes just this one find the lock, 0 lets it through
            // once three seconds have passed since the first.
            busy_attempts = dev->now_ms() - seen.front().first < 3000 ? 1 : 0;
            return memory_store::update(change, request);
        }
    } store;
    // This store is separate from the fixture's, so the table has to be copied into it.
    store.file = disk.file;
    pupil_device dev;
    store.dev = &dev;
    dev.table = &store;
    start(dev, "Ed");
    dev.type("\r");  // the results' Enter; the menu follows
    EXPECT_FALSE(play_on(dev));
    ASSERT_GT(store.seen.size(), 2u);
    const long first = store.seen.front().first;
    // The message has to be there exactly when more than a second has passed since the first
    // attempt. Earlier it would only flicker past in a short wait.
    for (const auto& [at, text] : store.seen) {
        const bool told = text == "  The table of scores is busy. Please wait.";
        EXPECT_EQ(told, at - first > 1000) << at - first << " ms: " << text;
        // Bounds the pause between attempts: the one that succeeds must come soon after the three
        // seconds are over.
        EXPECT_LT(at - first, 3000 + 2 * table_busy_retry_ms);
    }
    EXPECT_TRUE(text_is_at("   Choose:", 20, 9)) << "the save went on to the menu";
    ASSERT_TRUE(store.file);
    // Five bytes are the score, the length and the two letters of the name.
    EXPECT_EQ(std::string(store.file->begin(), store.file->begin() + 5), record_bytes_of(score, "Ed").substr(0, 5));
    for (bool waited : store.waited_for_lock) EXPECT_FALSE(waited) << "the core waits, never the store";
}

TEST_F(game_in_folder, a_rewritten_table_keeps_every_byte_of_the_records_it_read) {
    // Bytes after each name that a reader never looks at, as other programs leave them.
    std::string old_file = ten_entries_file();
    // The filling starts at byte 11, behind the longest name, "Entry 10" with its 8 letters, so no
    // name is touched. Each record gets a byte of its own, which shows if the tail of one ends up
    // in another.
    for (int k = 0; k < 10; ++k)
        for (std::size_t i = 3 + 8; i < 258; ++i)
            old_file[258 * static_cast<std::size_t>(k) + i] = static_cast<char>(0xA0 + k);
    write_file(old_file);
    fake_device dev;
    dev.table = &disk;
    std::int16_t right = 14, final_score = 830;  // enters at place 3
    game_session game{right, final_score};
    game.player_name = "Eve";
    high_score_table table{};
    ASSERT_TRUE(store_game_result(game, table));
    const std::string file = file_bytes();
    ASSERT_EQ(file.size(), 2580u);
    EXPECT_EQ(file.substr(0, 2 * 258), old_file.substr(0, 2 * 258));
    // The new record has zeros after its name and takes over nothing from the record that stood at
    // this place.
    EXPECT_EQ(file.substr(2 * 258, 258), record_bytes_of(830, "Eve"));
    // Seven records, the old third to ninth, move down by one; the old tenth is dropped.
    EXPECT_EQ(file.substr(3 * 258), old_file.substr(2 * 258, 7 * 258)) << "moved down whole";
}

TEST_F(game_in_folder, every_finished_game_leaves_one_line_in_the_record_whether_it_got_in_or_not) {
    write_file(ten_entries_file());
    // The first name has a letter outside ASCII, quotes and a comma, which would each break a
    // careless line of the record. With 950 points it enters the table; with 100 the second player
    // stays below the last entry.
    for (const auto& [name, points] : {std::pair<std::string, int>{"Zo\x89 \"Z\", 2", 950}, {"Al", 100}}) {
        fake_device dev;
        dev.table = &disk;
        dev.account = name == "Al" ? "al" : "zoe";
        dev.set_clock({2026, 3, 4, 3, 9, 7, 5, 0});
        std::int16_t right = 13, final_score = static_cast<std::int16_t>(points);
        game_session game{right, final_score};
        game.player_name = name;
        game.seconds_played = 131;
        high_score_table table{};
        ASSERT_TRUE(store_game_result(game, table));
    }
    // The header comes once although two devices wrote. The byte 0x89 has become the UTF-8 of ë,
    // the quotes inside the name are doubled, and the account follows the device of each game.
    EXPECT_EQ(disk.record, std::string(activity_record_header) +
                               "2026-03-04,09:07:05,\"Zo\u00eb \"\"Z\"\", 2\",13,950,131,game,,14,0,\"zoe\",finished\n"
                               "2026-03-04,09:07:05,\"Al\",13,100,131,game,,14,0,\"al\",finished\n");
}

TEST_F(game_in_folder, merge_places_the_player_strictly_above_the_first_lower_score) {
    struct merge_case {
        int score;
        int place;  // 0: stays out
    };
    // A tie goes below the entry that was there first: 900 takes place 2, behind the old 900. So
    // 541 just gets in above the last entry's 540, and 540 itself stays out.
    const merge_case cases[] = {{900, 2}, {901, 1}, {860, 3}, {541, 10}, {540, 0}, {0, 0}};
    for (const auto& c : cases) {
        write_file(ten_entries_file());
        // The store lives on through the loop and its count with it, so only the difference tells
        // whether this case wrote.
        const int writes_before = disk.writes;
        fake_device dev;
        dev.table = &disk;
        std::int16_t right = 14, final_score = static_cast<std::int16_t>(c.score);
        game_session game{right, final_score};
        game.player_name = "Eve";
        high_score_table table{};
        ASSERT_TRUE(store_game_result(game, table));
        const std::string file = file_bytes();
        ASSERT_EQ(file.size(), 2580u) << c.score;
        std::vector<std::string> expected;
        for (int k = 0; k < 10; ++k)
            expected.push_back(record_bytes_of(900 - 40 * k, "Entry " + std::to_string(k + 1)));
        if (c.place > 0) {
            // Inserted first and cut back to ten afterwards, as the merge has to do; place 10 thus
            // replaces the last entry.
            expected.insert(expected.begin() + (c.place - 1), record_bytes_of(c.score, "Eve"));
            expected.pop_back();
        } else {
            // A player who stays out changes nothing, so the file must not be written at all.
            EXPECT_EQ(disk.writes, writes_before) << c.score;
        }
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(file.substr(258 * static_cast<std::size_t>(k), 258), expected[static_cast<std::size_t>(k)])
                << c.score << " entry " << k + 1;
            // The table handed back must agree with the file. The casts matter where char is
            // signed: 900 is stored as 84 03, and 0x84 would otherwise count as -124.
            EXPECT_EQ(table[static_cast<std::size_t>(k)].score,
                      static_cast<unsigned char>(expected[k][0]) + 256 * static_cast<unsigned char>(expected[k][1]));
        }
    }
}

TEST_F(game_in_folder, printer_failures_show_the_red_box_and_keep_printing_offered) {
    struct printer_case {
        bool ready;
        int fail_after;
        int cancelled;
    };
    // A printer that is not ready never gets a job, so there is none to cancel. One that fails
    // after three writes has a job open, which must be cancelled.
    for (const auto& c : {printer_case{false, -1, 0}, printer_case{true, 3, 1}}) {
        write_file(ten_entries_file());
        pupil_device dev;
        dev.table = &disk;
        dev.printer_ready = c.ready;
        dev.printer_fail_after_writes = c.fail_after;
        start(dev);
        dev.type("\r2");
        dev.type_extended(72);  // any key closes the box, an extended one too
        EXPECT_FALSE(play_on(dev));
        // Holds for the second case too, in which three writes went through: a cancelled job
        // leaves no part of the page.
        EXPECT_TRUE(dev.printed.empty());
        EXPECT_EQ(dev.printer_jobs_cancelled, c.cancelled);
        // Printing goes away only after a page that worked, so the player can try again.
        EXPECT_TRUE(menu_offers_printing());
        // The key that closed the box must be used up whole; a rest of it would reach the menu and
        // be refused with a tone.
        EXPECT_EQ(refusal_tones(dev), 0);
    }
}

TEST_F(game_in_folder, the_printer_box_waits_for_any_key) {
    write_file(ten_entries_file());
    pupil_device dev;
    dev.table = &disk;
    dev.printer_ready = false;
    start(dev);
    dev.type("\r2");
    // Nothing is queued for the box, so the game halts with it on the screen.
    EXPECT_FALSE(play_on(dev));
    EXPECT_TRUE(text_is_at("  The printer does not work or is not  ", 18, 11));
    EXPECT_TRUE(text_is_at("  connected!", 18, 12));
    EXPECT_TRUE(text_is_at("  press a key ", 18, 15));
    EXPECT_TRUE(colours_are(15, 7, 49, 0, 4));
}

TEST_F(game_in_folder, more_than_two_hours_end_the_program_at_a_right_answer) {
    pupil_device dev;
    dev.table = &disk;
    dev.set_clock({2026, 3, 4, 3, 10, 59, 0, 0});
    dev.think_ms = (2 * 60 + 1) * 60'000L;  // the first answer comes at 13:00
    // Typed here and not through start, which would set the clock back to 10:05.
    dev.type("\rAl\r");
    // Called directly, because play_on catches only the end of the keys and this test needs the
    // exit code.
    try {
        play_for_high_score(right_answers, score);
        FAIL() << "the game went on";
    } catch (const program_end& end) {
        EXPECT_EQ(end.code, 0);
    }
    EXPECT_EQ(dev.exercises.size(), 1u);
    // The program ends before the table is touched, so not even the defaults are written.
    EXPECT_FALSE(disk.file);
}

TEST_F(game_in_folder, a_game_over_midnight_goes_on) {
    write_file(ten_entries_file());
    pupil_device dev;
    dev.table = &disk;
    // Fourteen answers of 50 seconds take 700 seconds, so the game ends after 0:01. A time worked
    // out from the clock alone would come out negative.
    dev.set_clock({2026, 3, 4, 3, 23, 50, 0, 0});
    dev.think_ms = 50'000;  // the fourteenth answer comes after midnight
    dev.type("\rMo\r\r\x1b");
    EXPECT_TRUE(play_on(dev));
    EXPECT_EQ(right_answers, 14);
    EXPECT_EQ(get_time().hour, 0);
    // About twelve minutes: the floor of 630, between 660 and 620.
    EXPECT_EQ(score, 630);
    // Entry 7 has 660 points and Entry 8 has 620, so 630 takes place 8, which starts after seven
    // records.
    EXPECT_EQ(file_bytes().substr(7 * 258, 258), record_bytes_of(630, "Mo"));
}

TEST(best_players, names_from_the_file_are_drawn_as_glyphs_never_as_controls) {
    fake_device dev;
    high_score_table table = default_high_score_table();
    // The text is in two pieces because "\x0ab" would be read as one escape. With the split it has
    // six characters: a, four control codes and b.
    table[0].name = std::string(
        "a\x07\x08\x0d\x0a"
        "b",
        6);
    dev.type("\r");
    show_best_players(table);
    // Code 7 rings the bell when it is sent as a control, so silence shows that it was drawn.
    EXPECT_EQ(dev.beeps, 0);
    // Entry 1: window (14, 5), box row k + 6, the name after "1" and two blanks.
    EXPECT_TRUE(text_is_at("1  a•◘♪◙b", 17, 11)) << row_text(11);
}

// A game a class server issues is drawn from the server's seed, and what the
// game sends with its line (the game's id and the answers as typed) counts,
// drawn again from that seed alone, to the right answers the game counted.
TEST_F(game_in_folder, an_issued_game_draws_from_its_seed_and_its_answers_count_as_the_game_counted) {
    struct issuing_store : memory_store {
        std::uint32_t seed = 0;
        int issued = 0;
        // Keeps the last request the game sent, so that it can be checked after the game has
        // ended.
        kit::update_request sent;
        std::optional<kit::issued_game> issue_game() override {
            ++issued;
            return kit::issued_game{"game-1", seed};
        }
        kit::store_result update(const change_fn& change, const kit::update_request& request) override {
            sent = request;
            return memory_store::update(change, request);
        }
    };
    for (const std::uint32_t seed : {1u, 2027u, 0xDEADBEEFu}) {
        issuing_store store;
        store.seed = seed;
        pupil_device dev;
        dev.table = &store;
        // Four wrong of fourteen leave the ten right ones that both the game and the count from
        // the seed must find.
        dev.wrong_at = {2, 7, 8, 13};
        start(dev, "Ada");
        dev.type("\r");
        play_on(dev);
        // A game asks for its seed once; a second request would be for another game.
        EXPECT_EQ(store.issued, 1);
        EXPECT_EQ(right_answers, 10) << seed;
        EXPECT_EQ(store.sent.game_id, "game-1");
        ASSERT_EQ(store.sent.game_answers.size(), 14u) << seed;
        // The exercises shown are those the seed gives, in its order.
        std::uint32_t again = seed;
        // The seed and these counts both move on with each problem drawn, so the problems must be
        // drawn in order from the first. Two kinds make one exercise: kinds 9 and 10 both give 5.
        kinds_given given{};
        for (std::size_t k = 0; k < dev.exercises.size(); ++k)
            EXPECT_EQ(dev.exercises[k], (next_game_problem(again, given).kind + 1) / 2) << seed << " problem " << k + 1;
        // Works from the seed and the typed answers alone, without the count the game made, so it
        // is an independent check of it.
        const answers_count count = count_game_answers(seed, store.sent.game_answers);
        EXPECT_EQ(count.reason, "");
        EXPECT_EQ(count.right, 10) << seed;
        // The same answers under another seed are other problems' answers.
        EXPECT_LT(count_game_answers(seed + 1, store.sent.game_answers).right, 10) << seed;
    }
}
