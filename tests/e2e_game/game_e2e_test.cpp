// A whole game in the real tutor under tmux at 80x25, with the file that
// scoreclean makes: the pupil types a name, reads each problem off the
// screen, answers all fourteen right, and finds the name in the list of best
// players and in pfile.dat.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e_game/game_steps.h"

namespace {

namespace fs = std::filesystem;

int score_of(const std::string& record) {
    return static_cast<unsigned char>(record[0]) + 256 * static_cast<unsigned char>(record[1]);
}

}  // namespace

TEST(game_e2e, fourteen_right_answers_put_the_player_first_in_the_list_and_the_file) {
    // scoreclean makes the file.
    const std::string defaults = scoreclean_file();
    ASSERT_EQ(defaults.size(), 2580u);

    tmux_session tutor;
    ASSERT_TRUE(tutor.start(TUTOR_BINARY));
    const fs::path pfile = fs::path(tutor.folder()) / "pfile.dat";
    std::ofstream(pfile, std::ios::binary) << defaults;

    // Title, the welcome without sound, key 4 of the main menu, the introduction, the name.
    start_a_game(tutor, "Zoë Hopper");  // ë arrives as its code page 437 code, 137
    if (HasFatalFailure()) return;
    answer_fourteen_right(tutor, [](int problem, const screen_capture& right) {
        // The pop-up is white on blue, the progress cell light blue.
        EXPECT_EQ(right.at(64, 4).old_foreground(), 15);
        EXPECT_EQ(right.at(64, 4).old_background(), 1);
        EXPECT_EQ(right.text_at(40 + problem, 15, 1), "█");
        EXPECT_EQ(right.at(40 + problem, 15).old_foreground(), 9);
    });
    if (HasFatalFailure()) return;

    ASSERT_TRUE(tutor.wait_for_text("You have solved all problems!"));
    const screen_capture results = tutor.capture();
    EXPECT_EQ(results.at(18, 13).old_foreground(), 15);
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("2   =  Print your score"));
    tutor.type("1");
    ASSERT_TRUE(tutor.wait_for_text("BEST PLAYERS:"));
    const screen_capture list = tutor.capture();
    EXPECT_EQ(list.text_at(17, 11, 13), "1  Zoë Hopper");
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("Back to the main menu"));
    tutor.send_keys({"Escape"});
    ASSERT_TRUE(tutor.wait_for_text("Make a choise"));
    tutor.type("9");
    EXPECT_EQ(tutor.wait_for_exit(), 0);

    // Fourteen right in well under three minutes: above every default entry,
    // which all move down one place; the tenth is gone.
    const std::string file = file_bytes(pfile);
    ASSERT_EQ(file.size(), 2580u);
    const int score = score_of(file);
    EXPECT_GT(score, 900);
    EXPECT_LE(score, 980);
    EXPECT_TRUE(list.contains(std::to_string(score) + "  points"));
    EXPECT_EQ(file.substr(2, 11), std::string("\x0a") + "Zo\x89 Hopper");
    for (int k = 1; k < 10; ++k) {
        const auto at = static_cast<std::size_t>(258 * k), was = static_cast<std::size_t>(258 * (k - 1));
        EXPECT_EQ(score_of(file.substr(at)), score_of(defaults.substr(was))) << k;
        EXPECT_EQ(file.substr(at + 2, 1 + static_cast<unsigned char>(defaults[was + 2])),
                  defaults.substr(was + 2, 1 + static_cast<unsigned char>(defaults[was + 2])))
            << k;
    }
}
