// The real tutor under tmux, printing through CUPS to a scheduler of the
// test's own: a perfect game meets a stopped printer first (the red box,
// printing still offered), then prints its score sheet once, as UTF-8 text.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "private_cupsd.h"
#include "tests/e2e_game/game_steps.h"

namespace {

namespace fs = std::filesystem;

// Name, fourteen right answers, the results: up to the post-game menu.
void play_a_perfect_game(tmux_session& tutor) {
    start_a_game(tutor, "Zoë Hopper");
    if (::testing::Test::HasFatalFailure()) return;
    answer_fourteen_right(tutor);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(tutor.wait_for_text("You have solved all problems!"));
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("2   =  Print your score"));
}

}  // namespace

TEST(print_e2e, a_perfect_game_prints_its_score_sheet_once_the_printer_is_back) {
    private_cupsd cupsd;
    ASSERT_TRUE(cupsd.running()) << cupsd.why_not();
    ASSERT_TRUE(cupsd.add_queue("desk", "capture"));
    ASSERT_TRUE(cupsd.make_default("desk"));
    ASSERT_TRUE(cupsd.stop_queue("desk"));
    const std::string defaults = scoreclean_file();
    ASSERT_EQ(defaults.size(), 2580u);

    tmux_session tutor;
    ASSERT_TRUE(tutor.start(TUTOR_BINARY, "CUPS_SERVER=" + shell_quote(cupsd.socket_path()) + " HOME=" +
                                              shell_quote(fs::path(cupsd.socket_path()).parent_path().string())));
    std::ofstream(fs::path(tutor.folder()) / "pfile.dat", std::ios::binary) << defaults;
    play_a_perfect_game(tutor);
    if (HasFatalFailure()) return;

    // Stopped: the red box, nothing printed, and printing still offered.
    tutor.type("2");
    ASSERT_TRUE(tutor.wait_for_text("The printer does not work or is not")) << tutor.capture().text();
    EXPECT_EQ(tutor.capture().at(20, 12).old_background(), 4);
    tutor.type("x");
    ASSERT_TRUE(tutor.wait_for_text("2   =  Print your score"));
    EXPECT_EQ(cupsd.captured("desk"), "");

    // Back on: the sheet goes out, and printing is offered no more.
    ASSERT_TRUE(cupsd.start_queue("desk"));
    tutor.type("2");
    ASSERT_TRUE(tutor.wait_for_text("Your score and your name are being printed"));
    ASSERT_TRUE(tutor.wait_for_text("       press [Enter]")) << tutor.capture().text();
    const std::time_t printed_at = std::time(nullptr);
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("Back to the main menu"));
    EXPECT_FALSE(tutor.capture().contains("Print your score"));
    tutor.send_keys({"Escape"});
    ASSERT_TRUE(tutor.wait_for_text("Make a choise"));
    tutor.type("9");
    EXPECT_EQ(tutor.wait_for_exit(), 0);

    const std::string pfile = file_bytes(fs::path(tutor.folder()) / "pfile.dat");
    ASSERT_EQ(pfile.size(), 2580u);
    const int score = static_cast<unsigned char>(pfile[0]) + 256 * static_cast<unsigned char>(pfile[1]);
    const std::string stars80(80, '*'), end = "\r\n";
    const std::string head = " \r\n" + stars80 + "*" + end + stars80 + "*" + end + std::string(21, '*') +
                             " TALLIVERONSKA " + std::string(45, '*') + end + stars80 + end + stars80 + end + "***" +
                             end + "***  Of 14 problems  Zoë Hopper has solved correctly 14" + end + "***" + end +
                             "***  Your score is " + std::to_string(score) + end + "***" + end + stars80 + end +
                             stars80 + end + stars80 + end + stars80 + end + stars80 + end;
    const std::string sheet = cupsd.captured("desk");
    ASSERT_GT(sheet.size(), head.size()) << sheet;
    EXPECT_EQ(sheet.substr(0, head.size()), head);

    std::tm local{};
    localtime_r(&printed_at, &local);
    const std::string date = std::to_string(local.tm_mday) + "-" + std::to_string(local.tm_mon + 1) + "-" +
                             std::to_string(local.tm_year + 1900);
    // The job is UTF-8 text: the name as typed, the date's line without the
    // control byte that the old printer took before it.
    const std::regex last_line("\\*\\*\\* " + date + "     ([0-9]{1,2}):([1-9]?[0-9])\r\n");
    EXPECT_TRUE(std::regex_match(sheet.substr(head.size()), last_line)) << sheet.substr(head.size());
}
