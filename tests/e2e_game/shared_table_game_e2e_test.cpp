// Whole games in the real tutor on a table that is not simply pfile.dat in
// the current folder: one named by --table (which wins over TUTOR_TABLE)
// with the teacher's record beside it, and one that a file-size limit keeps
// from being saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "record/record_line.h"
#include "tests/e2e_game/game_steps.h"

namespace {

namespace fs = std::filesystem;

// Plays fourteen right answers as `name` up to the results' Enter.
void play_to_the_save(tmux_session& tutor, const std::string& name) {
    start_a_game(tutor, name);
    // An ASSERT that fails inside a helper returns from that helper only, so the failure flag is
    // looked at after each one. Without this the next step would go on typing into a screen that
    // never came.
    if (testing::Test::HasFatalFailure()) return;
    answer_fourteen_right(tutor);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(tutor.wait_for_text("You have solved all problems!"));
    tutor.send_keys({"Enter"});
}

}  // namespace

// The variable and the option name different files, so the test can tell which one won:
// class/scores.dat must exist at the end, and neither elsewhere.dat nor pfile.dat may.
TEST(game_shared_table, the_option_names_the_table_and_the_game_leaves_its_line_in_the_record_beside_it) {
    tmux_session tutor;
    // Only the folder is made, not the table, so the tutor has to start the table itself.
    fs::create_directory(fs::path(tutor.folder()) / "class");
    ASSERT_TRUE(tutor.start(std::string(TUTOR_BINARY) + " --table class/scores.dat", "TUTOR_TABLE=elsewhere.dat"));
    // The name tries both formats at once: its comma and quotes need quoting in the record, and
    // its ë is one byte in the table but two in the record's UTF-8.
    play_to_the_save(tutor, "Zo\u00eb, \"Z\"");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tutor.wait_for_text("2   =  Print your score")) << tutor.capture().text();
    tutor.send_keys({"Escape"});
    ASSERT_TRUE(tutor.wait_for_text("Make a choise"));
    tutor.type("9");
    EXPECT_EQ(tutor.wait_for_exit(), 0);

    const fs::path folder = tutor.folder();
    const std::string table = file_bytes(folder / "class/scores.dat");
    ASSERT_EQ(table.size(), 2580u) << "a missing table is started where the option says";
    // The first entry begins with two bytes of score, then a length byte, then the name. Zoë, "Z"
    // has eight characters, so nine bytes are compared from offset 2.
    EXPECT_EQ(table.substr(2, 9), "\x08Zo\x89, \"Z\"");
    EXPECT_FALSE(fs::exists(folder / "elsewhere.dat"));
    EXPECT_FALSE(fs::exists(folder / "pfile.dat"));

    const std::string record = file_bytes(folder / "class/scores.csv");
    const std::string header =
        "date,time,name,right answers,score,seconds,kind,item,asked,helps,account,ended,problem,answer\n";
    ASSERT_EQ(record.substr(0, header.size()), header) << record;
    // A line for each of the fourteen problems answered, then the game's.
    const std::vector<record::parsed_line> answers = record::parse_text(record.substr(header.size()));
    // Fourteen answer lines and the game's own. The loop stops before the fifteenth, which is
    // checked below as raw text so that its quoting is seen too.
    ASSERT_EQ(answers.size(), 15u) << record;
    for (std::size_t k = 0; k < 14; ++k) {
        ASSERT_TRUE(answers[k].ok()) << answers[k].reason;
        EXPECT_EQ(answers[k].line.kind, "game answer");
        EXPECT_EQ(answers[k].line.asked, static_cast<int>(k) + 1);
        EXPECT_EQ(answers[k].line.ended, "right");
        EXPECT_FALSE(answers[k].line.problem.empty());
        EXPECT_FALSE(answers[k].line.answer.empty());
    }
    // The search starts at size - 2 to step over the newline that ends the record. It finds the
    // one before it, and the last line starts just after that.
    const std::string line = record.substr(record.rfind('\n', record.size() - 2) + 1);
    // 2026-12-24,07:15:03,"Zoë, ""Z""",14,<score>,<seconds>,game,,14,0,"<account>",finished
    EXPECT_EQ(line.size() > 20 ? line.substr(10, 1) + line.substr(13, 1) + line.substr(16, 1) + line.substr(19, 1) : "",
              ",::,");
    // Ten characters of date, a comma, eight of time and a comma make twenty, so the name starts
    // at offset 20.
    const std::string rest = line.substr(20);
    const std::string quoted = "\"Zo\u00eb, \"\"Z\"\"\",14,";
    EXPECT_EQ(rest.substr(0, quoted.size()), quoted);
    // The score is stored low byte first: 980 is the bytes 0xD4 0x03, and 212 + 3 * 256 = 980. The
    // casts matter where char is signed, as 0xD4 would otherwise turn negative and spoil the sum.
    const int score = (static_cast<unsigned char>(table[0]) | static_cast<unsigned char>(table[1]) << 8);
    const std::string tail = rest.substr(quoted.size());
    EXPECT_EQ(tail.substr(0, tail.find(',')), std::to_string(score));
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    const std::string ending = ",game,,14,0,\"" + std::string(account->pw_name) + "\",finished\n";
    // Keeps the unsigned subtraction below from wrapping round when the tail is shorter than the
    // ending.
    ASSERT_GT(tail.size(), ending.size());
    EXPECT_EQ(tail.substr(tail.size() - ending.size()), ending) << "the login name of the pupil's account";
    // The header, fourteen answers and one game make 16 lines.
    EXPECT_EQ(std::count(record.begin(), record.end(), '\n'), 16);
}

TEST(game_shared_table, a_file_size_limit_shows_the_red_box_with_its_reason_and_keeps_the_table) {
    const std::string defaults = scoreclean_file();
    // scoreclean_file returns an empty string when it fails, so the size is checked before its
    // bytes serve as the table and as the yardstick at the end.
    ASSERT_EQ(defaults.size(), 2580u);
    tmux_session tutor;
    const fs::path pfile = fs::path(tutor.folder()) / "pfile.dat";
    std::ofstream(pfile, std::ios::binary) << defaults;
    // Whether the shell counts blocks of 512 or 1024 bytes, two of them (1024 or 2048) are less
    // than the table's 2580, so no whole table can be written. The limit outlives exec, which puts
    // the tutor in the shell's place.
    ASSERT_TRUE(tutor.start("sh -c " + shell_quote(std::string("ulimit -f 2; exec ") + TUTOR_BINARY)));
    play_to_the_save(tutor, "Lim");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tutor.wait_for_text("press a key")) << tutor.capture().text();
    const screen_capture box = tutor.capture();
    EXPECT_EQ(box.text_at(18, 11, 45), "  Your score could not be saved in pfile.dat.");
    EXPECT_EQ(box.text_at(18, 12, 16), "  File too large");
    EXPECT_EQ(box.text_at(18, 13, 40), "  The file is as it was before the game.");
    EXPECT_EQ(box.at(18, 12).old_background(), 4);
    EXPECT_EQ(box.at(20, 12).old_foreground(), 0);
    tutor.type("x");
    ASSERT_TRUE(tutor.wait_for_text("Make a choise"));
    tutor.type("9");
    EXPECT_EQ(tutor.wait_for_exit(), 0);
    EXPECT_TRUE(tutor.tty_is_sane());
    EXPECT_EQ(file_bytes(pfile), defaults);
    // The problems answered have their lines (as far as the limit let them be written), the game none.
    const fs::path record = fs::path(tutor.folder()) / "pfile.csv";
    if (fs::exists(record)) {
        // The commas on both sides matter: the answer lines have the kind "game answer", which
        // ",game," does not match.
        EXPECT_EQ(file_bytes(record).find(",game,"), std::string::npos) << "a score not stored leaves no game's line";
    }
}

TEST(game_shared_table, a_lock_held_by_another_program_shows_the_busy_line_then_gives_up_after_fifteen_seconds) {
    const std::string defaults = scoreclean_file();
    ASSERT_EQ(defaults.size(), 2580u);
    tmux_session tutor;
    const fs::path pfile = fs::path(tutor.folder()) / "pfile.dat";
    std::ofstream(pfile, std::ios::binary) << defaults;
    const int fd = ::open(pfile.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Zeroed, so start and length are 0, and a length of 0 locks through to the end of the file.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // This kind of lock belongs to the process and is dropped when the process closes any
    // descriptor of the file. The test must therefore not read pfile.dat, even through file_bytes,
    // until the tutor has given up.
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);

    ASSERT_TRUE(tutor.start(TUTOR_BINARY));
    play_to_the_save(tutor, "Wai");
    if (HasFatalFailure()) return;
    // The clock starts after the Enter that sets off the save, so the measured wait can come out a
    // little under fifteen seconds; hence the bound of 13.
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(tutor.wait_for_text("The table of scores is busy. Please wait.", std::chrono::seconds(3)))
        << tutor.capture().text();
    const screen_capture busy = tutor.capture();
    EXPECT_EQ(busy.text_at(17, 18, 43), "  The table of scores is busy. Please wait.");
    EXPECT_EQ(busy.at(19, 18).old_foreground(), 14);
    EXPECT_EQ(busy.at(19, 18).old_background(), 1);
    EXPECT_EQ(busy.text_at(17, 10, 10), "  Score:  ") << "on the results screen";
    ASSERT_TRUE(tutor.wait_for_text("press a key", std::chrono::seconds(20))) << tutor.capture().text();
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_GT(waited, 13.0);
    const screen_capture box = tutor.capture();
    EXPECT_EQ(box.text_at(18, 11, 45), "  Your score could not be saved in pfile.dat.");
    // The program's account, on the line under it (this test's own).
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    const std::string whose = "  (account " + std::string(me->pw_name) + ")";
    EXPECT_EQ(box.text_at(18, 12, 41), "  The table is in use by another program ");
    // The width comes from the string itself, as account names differ in length.
    EXPECT_EQ(box.text_at(18, 13, static_cast<int>(whose.size())), whose);
    EXPECT_EQ(box.text_at(18, 14, 40), "  The file is as it was before the game.");
    tutor.type("x");
    ASSERT_TRUE(tutor.wait_for_text("Make a choise"));
    ::close(fd);
    tutor.type("9");
    EXPECT_EQ(tutor.wait_for_exit(), 0);
    EXPECT_EQ(file_bytes(pfile), defaults);
}

TEST(game_shared_table, a_record_line_that_cannot_be_written_beside_a_table_elsewhere_is_said_after_the_results) {
    tmux_session tutor;
    const fs::path folder = tutor.folder();
    // A directory in the record's place makes the write fail even for root, whom file permissions
    // would not stop, while the table beside it can still be saved.
    fs::create_directories(folder / "class" / "scores.csv");  // a folder where the record belongs
    ASSERT_TRUE(tutor.start(std::string(TUTOR_BINARY) + " --table class/scores.dat"));
    play_to_the_save(tutor, "Rec");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tutor.wait_for_text("the record beside it:")) << tutor.capture().text();
    const screen_capture box = tutor.capture();
    EXPECT_EQ(box.text_at(18, 11, 18), "  Your score is in");
    EXPECT_EQ(box.text_at(18, 12, 19), "  class/scores.dat,");
    EXPECT_EQ(box.text_at(18, 13, 37), "  but this game could not be added to");
    EXPECT_EQ(box.text_at(18, 14, 23), "  the record beside it:");
    EXPECT_EQ(box.text_at(18, 15, 16), "  Is a directory");
    EXPECT_EQ(box.at(20, 15).old_background(), 4);
    tutor.type("x");
    ASSERT_TRUE(tutor.wait_for_text("1   =  The best players")) << "the choice follows as after any saved game";
    tutor.type("1");
    // The score is looked for twice: here in the list the tutor shows, and after it has ended in
    // the file's own bytes.
    ASSERT_TRUE(tutor.wait_for_text("1  Rec")) << tutor.capture().text();
    ASSERT_TRUE(tutor.wait_for_text("press [Enter]")) << tutor.capture().text();
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("2   =  Print your score")) << tutor.capture().text();
    tutor.send_keys({"Escape"});
    ASSERT_TRUE(tutor.wait_for_text("Make a choise"));
    tutor.type("9");
    EXPECT_EQ(tutor.wait_for_exit(), 0);
    const std::string table = file_bytes(folder / "class/scores.dat");
    ASSERT_EQ(table.size(), 2580u);
    EXPECT_EQ(table.substr(2, 4), "\x03Rec") << "the score is in the table";
}
