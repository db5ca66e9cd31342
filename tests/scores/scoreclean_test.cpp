// scoreclean on the fake device: the question over the dots, the answers, the
// refused keys with the bell, the reset and the list read back from the file,
// a crafted file drawn as glyphs, and failures stopping with a run-time error.
#include "scoreclean/scoreclean.h"

#include "kit/console.h"
#include "kit/keys.h"
#include "kit/screen_kit.h"
#include "tests/scores/scores_fixture.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// Most tests keep pfile.dat in memory, in a store each device of the test uses.
class scoreclean : public ::testing::Test {
   protected:
    void write_file(const std::string& bytes) { disk.file = kit::table_bytes(bytes.begin(), bytes.end()); }
    // No value means that there is no file at all, which the tests must tell apart from a file
    // that is empty.
    std::optional<std::string> file_bytes() const {
        if (!disk.file) return std::nullopt;
        return std::string(disk.file->begin(), disk.file->end());
    }
    // The store belongs to the test and not to a device, so its file outlives each fake_device
    // that points to it. Tests that loop over cases must therefore reset what they depend on.
    memory_store disk;
};

// The tests of what the system refuses work on a real file.
using scoreclean_on_a_file = in_temp_folder;

// Runs the utility until it waits for a key it was not given.
void run_until_waiting() {
    // The fake device throws keys_exhausted when a key is asked for and none is left. The screen
    // then stays as it was at that moment, ready to be checked. A normal return means that the
    // program did not wait, and that fails the test.
    try {
        scoreclean_main();
        ADD_FAILURE() << "scoreclean ended without waiting for a key";
    } catch (const keys_exhausted&) {
    }
}

bool screen_is_blank_light_grey() {
    for (int row = 1; row <= 25; ++row)
        if (row_text(row) != std::string(80, ' ') || !colours_are(1, row, 80, 7, 0)) return false;
    return true;
}

// The window (12, 3)-(67, 22) read row by row as code page 437 bytes.
std::string box_cells() {
    // The 20 rows of 56 cells are joined without a break, so a text that wraps from one row to the
    // next can still be found in one piece.
    std::string cells;
    for (int row = 3; row <= 22; ++row)
        for (int col = 12; col <= 67; ++col) cells += static_cast<char>(read_screen_char(col, row));
    return cells;
}

}  // namespace

TEST_F(scoreclean, asks_in_a_yellow_on_blue_box_over_the_dots_with_the_cursor_shown) {
    fake_device dev;
    dev.table = &disk;
    run_until_waiting();
    EXPECT_TRUE(matches_golden("scores_question"));
    EXPECT_TRUE(text_is_at("With this program you can \"clean\" the ", 19, 7));
    EXPECT_TRUE(text_is_at("This file contains the High Scores  ", 19, 10));
    EXPECT_TRUE(text_is_at("Talliveronska.", 19, 12));
    EXPECT_TRUE(text_is_at("Are you sure to clean it? (Y/N)", 19, 14));
    EXPECT_TRUE(colours_are(12, 3, 56, 14, 1));
    EXPECT_TRUE(text_is_at("╔", 12, 3));
    EXPECT_TRUE(text_is_at("╗", 66, 3));
    EXPECT_TRUE(text_is_at("╚", 12, 22));
    EXPECT_TRUE(text_is_at("╝ ", 66, 22));  // the window's last column stays blank
    EXPECT_FALSE(console.screen.cursor_hidden());
    // The position counts from the window's corner at (12, 3): column 8 is screen column 19 and
    // row 13 is screen row 15, just under the question.
    EXPECT_EQ(where_x(), 8);
    EXPECT_EQ(where_y(), 13);
    EXPECT_EQ(dev.beeps, 0);

    // The dots are the star background from the generator's fixed start.
    const console_model question = console.screen;
    // The question's screen was copied first, since drawing the stars again replaces what the
    // console holds. Only cells outside the box are compared, because the box covers the dots
    // beneath it.
    console.random_seed = 0;
    draw_starfield();
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col)
            if (col < 12 || col > 67 || row < 3 || row > 22) {
                ASSERT_EQ(question.at(col, row).ch, read_screen_char(col, row)) << col << "," << row;
            }
}

TEST_F(scoreclean, a_table_elsewhere_is_named_by_its_path_in_the_question_and_the_rest_stays) {
    // The path has 5 + 50 + 10 = 65 characters, too many for the 47 cells of the row.
    const std::string long_path = "/srv/" + std::string(50, 'b') + "/pfile.dat";
    struct named_case {
        std::string name;
        std::string row_8;  // from column 19 up to the frame (47 cells)
    };
    // A path that is too long keeps its end, where the file name is: "file " takes 5 cells, the
    // three dots 3, the last 38 characters of the path 38 and the full stop 1, which makes exactly
    // 47.
    const named_case cases[] = {
        {"/srv/class/pfile.dat", "file /srv/class/pfile.dat."},
        {"a.dat", "file a.dat."},  // shorter than pfile.dat: nothing of it is left
        {long_path, "file ..." + long_path.substr(long_path.size() - 38) + "."},
    };
    console_model as_drawn_for_pfile_dat;
    {
        fake_device plain;
        plain.table = &disk;
        run_until_waiting();
        as_drawn_for_pfile_dat = console.screen;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        disk.given_name = c.name;
        fake_device dev;
        dev.table = &disk;
        run_until_waiting();
        // The expected text is padded with spaces to the full 47 cells, so letters left over from
        // a longer name would show up as a difference.
        EXPECT_EQ(text_at(19, 8, 47), (c.row_8 + std::string(47, ' ')).substr(0, 47));
        EXPECT_TRUE(colours_are(19, 8, 47, 14, 1));
        EXPECT_TRUE(text_is_at("║", 66, 8));
        // Every cell except the 47 that hold the name must match the plain drawing, so a long path
        // can neither push the frame nor wrap into the next row.
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col)
                if (row != 8 || col < 19 || col > 65) {
                    ASSERT_EQ(as_drawn_for_pfile_dat.at(col, row).ch, console.screen.at(col, row).ch)
                        << col << "," << row;
                }
    }
}

TEST_F(scoreclean, two_runs_show_the_same_dots) {
    console_model first;
    {
        fake_device dev;
        dev.table = &disk;
        run_until_waiting();
        first = console.screen;
    }
    fake_device dev;
    dev.table = &disk;
    console.random_seed = 12345;  // whatever ran before, the utility starts the generator afresh
    run_until_waiting();
    EXPECT_EQ(snapshot_chars(first), snapshot_chars());
    EXPECT_EQ(snapshot_colours(first), snapshot_colours());
}

TEST_F(scoreclean, no_leaves_an_existing_file_unchanged_and_a_missing_one_missing) {
    // The 1003 bytes are no valid table, so a rewrite of any kind, even one that only put the file
    // in order, would change them and be noticed.
    const std::string crafted = file_of(default_high_score_table()).substr(0, 1000) + "odd";
    // The last answer is the Escape key, which counts as a no.
    const char* answers[] = {"n", "N", "\x1b"};
    for (const char* answer : answers) {
        for (bool existing : {true, false}) {
            disk.file.reset();
            if (existing) write_file(crafted);
            fake_device dev;
            dev.table = &disk;
            dev.type(answer);
            scoreclean_main();
            // The one key typed is used up and no further key was asked for, as that would have
            // thrown keys_exhausted.
            EXPECT_EQ(dev.keys_left(), 0u);
            if (existing) {
                EXPECT_EQ(file_bytes(), crafted) << answer;
            } else {
                EXPECT_FALSE(disk.file) << answer;
            }
            EXPECT_TRUE(screen_is_blank_light_grey()) << answer;
            EXPECT_EQ(dev.beeps, 0) << answer;
        }
    }
}

TEST_F(scoreclean, other_keys_ring_the_bell_and_are_not_translated) {
    fake_device dev;
    dev.table = &disk;
    dev.type(".hHx1\r");
    dev.type_extended(key_up);  // 0 and then 72, both refused: the reader is in plain mode
    run_until_waiting();
    // Six typed characters and the two codes of the extended key give eight refusals, each with
    // its own bell.
    EXPECT_EQ(dev.beeps, 8);
    EXPECT_TRUE(dev.tones.empty()) << "the bell sounds whatever the sound setting; no speaker tone";
    EXPECT_TRUE(text_is_at("Are you sure to clean it? (Y/N)", 19, 14));
    EXPECT_EQ(where_x(), 8);
    EXPECT_EQ(where_y(), 13);
    EXPECT_FALSE(disk.file);
}

TEST_F(scoreclean, yes_writes_the_defaults_and_lists_them_as_read_back) {
    for (bool existing : {false, true}) {
        // A fresh store also sets the count of writes back to zero, so the single write checked
        // below belongs to this round.
        disk = memory_store{};
        if (existing) write_file("a short file that is not a table");
        fake_device dev;
        dev.table = &disk;
        dev.type(existing ? "Y" : "y");
        run_until_waiting();
        EXPECT_EQ(file_bytes(), file_of(default_high_score_table())) << existing;
        EXPECT_EQ(disk.writes, 1);
        EXPECT_TRUE(matches_golden("scores_list")) << existing;
    }
    // Rows 6 to 15 of the screen, from column 16 of the box.
    EXPECT_TRUE(text_is_at("        1 : Newton       900 ", 16, 6));
    EXPECT_TRUE(text_is_at("        9 : Descartes    580 ", 16, 14));
    // Names are filled up to ten cells and three spaces follow: Newton has 6 + 4 + 3 and Descartes
    // 9 + 1 + 3. Oliver Twist has 12 letters and is not cut, so with the two-digit number its
    // score stands three columns further right.
    EXPECT_TRUE(text_is_at("        10 : Oliver Twist   540 ", 16, 15));
    EXPECT_TRUE(text_is_at("The High Scores are clean now. ", 16, 17));
    EXPECT_TRUE(text_is_at("Press a key    ", 16, 20));
    EXPECT_TRUE(text_is_at("╔", 12, 3));
    EXPECT_TRUE(colours_are(12, 3, 56, 14, 1));

    // The runs above stopped at the wait for a key. This one is given that key, so it goes on to
    // clear the screen and end. An extended key sends two codes, and keys_left shows that both
    // were read.
    fake_device dev;
    dev.table = &disk;
    dev.type("y");
    dev.type_extended(key_down);  // any key, even an extended one, ends the list
    scoreclean_main();
    EXPECT_EQ(dev.keys_left(), 0u);
    EXPECT_TRUE(screen_is_blank_light_grey());
}

TEST_F(scoreclean, names_from_a_file_are_drawn_as_glyphs_whatever_bytes_they_hold) {
    // The last entry holds 255 bytes that run through every code: bell, line
    // feed, carriage return, backspace and escape included.
    for (int first : {0, 1}) {
        // A name holds at most 255 bytes here but there are 256 codes, so two rounds are needed:
        // the first covers 0 to 254, the second 1 to 255.
        high_score_table crafted = default_high_score_table();
        for (auto& r : crafted) r.name = std::string(255, '\x07');
        std::string every;
        for (int b = first; b < first + 255; ++b) every += static_cast<char>(b);
        crafted[9] = {65535, every};
        write_file(file_of(crafted));

        fake_device dev;
        dev.table = &disk;
        // The whole screen is cleared to black before the box window is set, so any cell that the
        // list touches outside the box would stand out from attribute 0x07.
        window(1, 1, 80, 25);
        text_background(0);
        clear_window();
        window(12, 3, 67, 22);
        text_color(14);
        text_background(1);
        list_high_score_file();
        EXPECT_EQ(dev.beeps, 0) << first;
        // The tenth entry takes 13 + 255 + 3 + 5 = 276 cells and wraps over five rows. Ten such
        // entries are more than the 20 rows hold, so the earlier ones scroll away and the last is
        // the one looked for.
        EXPECT_NE(box_cells().find("        10 : " + every + "   65535"), std::string::npos) << first;
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col)
                if (col < 12 || col > 67 || row < 3 || row > 22) {
                    ASSERT_EQ(attr_at(col, row), 0x07) << "outside the box at " << col << "," << row;
                }
    }
}

TEST_F(scoreclean, a_file_one_byte_short_stops_the_list_at_the_tenth_record) {
    // A table has 2580 bytes, 258 for each of its ten entries. One byte less leaves nine entries
    // whole and only the tenth cut short.
    write_file(file_of(default_high_score_table()).substr(0, 2579));
    fake_device dev;
    dev.table = &disk;
    window(12, 3, 67, 22);
    try {
        list_high_score_file();
        ADD_FAILURE() << "the short file was listed whole";
    } catch (const program_end& end) {
        EXPECT_TRUE(end.run_time_error);
        EXPECT_EQ(end.code, error_disk_read);
    }
    EXPECT_TRUE(text_is_at("        9 : Descartes    580", 16, 14));
    EXPECT_TRUE(text_is_at("   ", 16, 15));
}

TEST_F(scoreclean_on_a_file, a_table_it_cannot_write_stops_it_with_a_run_time_error_and_keeps_the_old_file) {
    const std::string old_bytes = file_of(default_high_score_table()).substr(0, 2000);
    write_file(old_bytes);
    // Without write permission on the file it cannot be changed in place, and without it on the
    // folder no new file can be made beside it. Others may read both, as the child runs under
    // another account than the owner.
    std::filesystem::permissions(high_score_file_name,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // The work is done in a child process because giving up root cannot be undone, and the parent
    // still has to restore the folder. The codes 95, 96 and 97 tell a normal end, an end without a
    // run-time error and a failed drop_root apart from the error expected.
    const int code = exit_code_of_child([this] {
        if (!drop_root()) return 97;
        fake_device dev;
        dev.table = &posix;
        dev.type("y");
        try {
            scoreclean_main();
        } catch (const program_end& end) {
            return end.run_time_error ? end.code : 96;
        }
        return 95;
    });
    EXPECT_EQ(code, error_access_denied);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(file_bytes(), old_bytes);
    // The failed save must leave no temporary file and no backup behind either.
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"pfile.dat"});
}

TEST_F(scoreclean, the_list_reads_the_table_under_its_lock_and_waits_while_another_program_holds_it) {
    write_file(file_of(default_high_score_table()));
    struct lock_case {
        int busy_attempts;  // -1: held all along
        file_outcome outcome;
    };
    for (const lock_case c : {lock_case{3, file_outcome::ok}, lock_case{-1, file_outcome::busy}}) {
        SCOPED_TRACE(c.busy_attempts);
        fake_device dev;
        dev.table = &disk;
        disk.busy_attempts = c.busy_attempts;
        disk.attempts = 0;
        std::string text;
        EXPECT_EQ(list_high_score_text(text).outcome, c.outcome);
        if (c.outcome == file_outcome::ok) {
            // Three refused attempts and the one that gets the lock make four. The fake clock must
            // have moved on by at least the three waits between them.
            EXPECT_EQ(disk.attempts, 4);
            EXPECT_GE(dev.now_ms(), 3 * table_busy_retry_ms);
            EXPECT_NE(text.find("900"), std::string::npos) << text;
        } else {
            // With the lock held all along, the list gives up only after the full time limit, and
            // hands back no text at all.
            EXPECT_GE(dev.now_ms(), table_busy_limit_ms);
            EXPECT_TRUE(text.empty());
        }
    }
}

TEST_F(scoreclean, yes_and_list_without_a_screen_say_at_once_that_the_table_is_busy_and_a_failed_read_says_read) {
    write_file(file_of(default_high_score_table()));
    struct busy_case {
        bool reset, list;
        const char* err;
    };
    for (const busy_case c :
         {busy_case{false, true,
                    "scoreclean: run-time error 5: pfile.dat: cannot read: the table is in use by another "
                    "program\n"},
          busy_case{true, false,
                    "scoreclean: run-time error 5: pfile.dat: cannot write: the table is in use by another "
                    "program\n"}}) {
        fake_device dev;
        dev.table = &disk;
        disk.busy_attempts = -1;
        std::vector<std::pair<long, std::string>> said;
        // The callback notes the device's clock beside each text, so the test can check when the
        // notice was given and that it came only once during the long wait.
        const screenless_run run = run_scoreclean_without_screen(
            c.reset, c.list, "pfile.dat", [&](const std::string& text) { said.emplace_back(dev.now_ms(), text); });
        ASSERT_EQ(said.size(), 1u);
        EXPECT_GE(said[0].first, table_busy_notice_ms);
        // The notice can only be given between two attempts, so it may come a little after its
        // time, but less than two retry waits.
        EXPECT_LT(said[0].first, table_busy_notice_ms + 2 * table_busy_retry_ms);
        EXPECT_EQ(said[0].second, "scoreclean: pfile.dat: the table is busy; waiting for it (15 seconds at most)\n");
        EXPECT_EQ(run.exit_code, 5);
        EXPECT_EQ(run.err, c.err);
    }
}

TEST_F(scoreclean, yes_says_where_the_old_table_is_kept_and_keeps_only_what_the_store_can) {
    write_file(file_of(default_high_score_table()));
    fake_device dev;
    dev.table = &disk;
    const screenless_run kept = run_scoreclean_without_screen(true, false, "pfile.dat");
    EXPECT_EQ(kept.out, "pfile.dat: the ten default entries are in place; the old table is kept as pfile.dat~\n");
    disk.can.keeps_old = false;  // a store that keeps no copy claims none
    const screenless_run not_kept = run_scoreclean_without_screen(true, false, "pfile.dat");
    EXPECT_EQ(not_kept.out, "pfile.dat: the ten default entries are in place\n");
}

TEST_F(scoreclean_on_a_file, yes_in_a_sticky_folder_keeps_the_old_table_dated_when_the_tilde_copy_is_another_accounts) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make the other account's copy";
    // The name of the first entry starts at byte 3, so Newton becomes Oldton. The old table can
    // then be told from the defaults that replace it.
    const std::string old_table = file_of(default_high_score_table()).replace(3, 3, "Old");
    ::write_file(old_table);
    ::write_file("another pupil's copy", "pfile.dat~");
    ASSERT_EQ(::chown("pfile.dat~", 12345, 12345), 0);
    ASSERT_EQ(::chmod("pfile.dat", 0666), 0);
    // In a sticky folder anybody may make files, but only a file's owner, the folder's owner or
    // root may rename or remove them. The child can therefore not replace the other account's
    // pfile.dat~ and needs another name.
    ASSERT_EQ(::chmod(".", 01777), 0);
    EXPECT_EQ(
        exit_code_of_child([&] {
            if (!drop_root()) return 2;
            const screenless_run run = run_scoreclean_without_screen(true, false, "pfile.dat");
            if (run.exit_code != 0) return 3;
            const std::string start = "pfile.dat: the ten default entries are in place; the old table is kept as ";
            // Only the start of the message is compared in full, as the rest depends on the date.
            // The search for "pfile.dat." with a full stop matches a dated name but not
            // pfile.dat~.
            return run.out.compare(0, start.size(), start) == 0 && run.out.find("pfile.dat.") != std::string::npos ? 0
                                                                                                                   : 1;
        }),
        0);
    EXPECT_EQ(file_bytes("pfile.dat~"), "another pupil's copy");
    int dated = 0;
    for (const std::string& name : folder_entries())
        if (name.rfind("pfile.dat.", 0) == 0 && name.back() == '~') {
            ++dated;
            EXPECT_EQ(file_bytes(name.c_str()), old_table);
        }
    // Exactly one dated copy may exist, and the loop has checked that it holds the old table byte
    // for byte.
    EXPECT_EQ(dated, 1);
    EXPECT_EQ(file_bytes()->substr(3, 6), "Newton");
}
