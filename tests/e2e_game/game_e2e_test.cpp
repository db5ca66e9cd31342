// A whole game in the real tutor under tmux at 80x25, with the file that
// scoreclean makes: the pupil types a name, reads each problem off the
// screen, answers all fourteen right, and finds the name in the list of best
// players and in pfile.dat.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/game/game_solver.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int score_of(const std::string& record) {
    return static_cast<unsigned char>(record[0]) + 256 * static_cast<unsigned char>(record[1]);
}

// The game window (16, 5)-(64, 17) as the pupil reads it.
game_solver::cell_reader game_window_of(const screen_capture& screen) {
    return [screen](int x, int y, int length) { return screen.text_at(15 + x, 4 + y, length); };
}

bool asks_for_an_answer(const screen_capture& screen) {
    return screen.text_at(20, 20, 33) == "  Please answer and press [Enter]" &&
           game_solver::exercise_on_screen(game_window_of(screen)) != 0;
}

}  // namespace

TEST(game_e2e, fourteen_right_answers_put_the_player_first_in_the_list_and_the_file) {
    // scoreclean makes the file.
    std::string defaults;
    {
        tmux_session reset;
        ASSERT_TRUE(reset.start(SCORECLEAN_BINARY));
        ASSERT_TRUE(reset.wait_for_text("(Y/N)"));
        reset.type("y");
        ASSERT_TRUE(reset.wait_for_text("Press a key"));
        reset.type("x");
        EXPECT_EQ(reset.wait_for_exit(), 0);
        defaults = file_bytes(fs::path(reset.folder()) / "pfile.dat");
    }
    ASSERT_EQ(defaults.size(), 2580u);

    tmux_session tutor;
    ASSERT_TRUE(tutor.start(TUTOR_BINARY));
    const fs::path pfile = fs::path(tutor.folder()) / "pfile.dat";
    std::ofstream(pfile, std::ios::binary) << defaults;

    // Title, the welcome without sound, key 4 of the main menu, the introduction, the name.
    ASSERT_TRUE(tutor.wait_for_text("press [Enter]"));
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("Otherwise, press"));
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("Make a choise"));
    tutor.type("4");
    ASSERT_TRUE(tutor.wait_for_text("A lot of luck!"));
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("What is your name?"));
    tutor.type("Zoë Hopper");  // ë arrives as its code page 437 code, 137
    tutor.send_keys({"Enter"});

    for (int problem = 1; problem <= 14; ++problem) {
        ASSERT_TRUE(tutor.wait_until(asks_for_an_answer)) << "problem " << problem << "\n" << tutor.capture().text();
        const screen_capture screen = tutor.capture();
        const std::string answer = game_solver::answer_keys(game_window_of(screen), false);
        // Field by field; kinds 7 and 8 have two.
        std::string field;
        for (char c : answer) {
            if (c != '\r') {
                field += c;
                continue;
            }
            tutor.type(field);
            tutor.send_keys({"Enter"});
            field.clear();
        }
        ASSERT_TRUE(tutor.wait_for_text("Right!")) << "problem " << problem << "\n" << tutor.capture().text();
        // The pop-up is white on blue, the progress cell light blue.
        const screen_capture right = tutor.capture();
        EXPECT_EQ(right.at(64, 4).old_foreground(), 15);
        EXPECT_EQ(right.at(64, 4).old_background(), 1);
        EXPECT_EQ(right.text_at(40 + problem, 15, 1), "█");
        EXPECT_EQ(right.at(40 + problem, 15).old_foreground(), 9);
        tutor.send_keys({"Enter"});
        ASSERT_TRUE(tutor.wait_until([](const screen_capture& s) { return !s.contains("Right!"); }));
    }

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
