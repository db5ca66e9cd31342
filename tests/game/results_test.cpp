// The screens after the fourteenth problem cell by cell, the score they show,
// and where Esc leads from each of them.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "game/game.h"
#include "game/game_internal.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "tests/game/pupil_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// Each test keeps its pfile.dat in a store of its own, which each device of the test uses.
class results_in_folder : public ::testing::Test {
   protected:
    void write_file(const kit::table_bytes& bytes) { disk.file = bytes; }
    std::optional<std::string> file_bytes() const {
        if (!disk.file) return std::nullopt;
        return std::string(disk.file->begin(), disk.file->end());
    }
    memory_store disk;
};

// Runs a screen until it waits for a key it was not given.
void until_it_waits(const std::function<void()>& screen) {
    try {
        screen();
        ADD_FAILURE() << "the screen did not wait for a key";
    } catch (const keys_exhausted&) {
    }
}

// The introduction's Enter and the name, at 10:05 on 4 March 2026.
void start(pupil_device& dev) {
    dev.set_clock({2026, 3, 4, 3, 10, 5, 0, 0});
    dev.type("\rAda\r");
}

}  // namespace

TEST(results_screens, every_screen_after_the_game_cell_by_cell) {
    high_score_table table = default_high_score_table();
    ASSERT_TRUE(merge_player(table, "Ada Lovelace", 974));
    std::int16_t all_right = 14, perfect_score = 972, some_right = 13, some_score = 905;
    game_session perfect{all_right, perfect_score}, thirteen{some_right, some_score};
    perfect.player_name = thirteen.player_name = "Ada Lovelace";

    struct screen_case {
        const char* golden;
        std::function<void(fake_device&)> show;
    };
    const screen_case cases[] = {
        // One hour, two minutes and five seconds show as 62 minutes.
        {"game_results_all_solved",
         [](fake_device&) {
             show_time_played({1, 2, 5}, 974, 14);
         }},
        {"game_results_none_solved",
         [](fake_device&) {
             show_time_played({0, 0, 41}, 0, 0);
         }},
        {"game_results_menu_with_printing", [&](fake_device&) { run_post_game_menu(perfect, table); }},
        {"game_results_menu_without_printing", [&](fake_device&) { run_post_game_menu(thirteen, table); }},
        {"game_results_best_players", [&](fake_device&) { show_best_players(table); }},
        {"game_results_printing", [&](fake_device&) { print_score(perfect); }},
        {"game_results_printer_box",
         [&](fake_device& dev) {
             dev.printer_ready = false;
             print_score(perfect);
         }},
    };
    for (const auto& c : cases) {
        fake_device dev;
        console.random_seed = 2026;
        until_it_waits([&] { c.show(dev); });
        EXPECT_TRUE(matches_golden(c.golden)) << c.golden;
        EXPECT_TRUE(console.screen.cursor_hidden()) << c.golden;
    }
}

TEST_F(results_in_folder, esc_at_the_results_goes_on_and_esc_at_the_list_or_the_printout_comes_back_to_the_menu) {
    struct escape_case {
        const char* keys;  // after the last problem
        bool printed;
        const char* menu_line;  // the line that tells the two menus apart
        int menu_row;
    };
    const escape_case cases[] = {
        {"\x1b", false, "   2   =  Print your score", 14},          // the merge and the menu follow
        {"\r1\x1b", false, "   2   =  Print your score", 14},       // from the best players
        {"\r2\x1b", true, "   1   =  The best players      ", 13},  // from the printout
    };
    for (const auto& c : cases) {
        write_file(encode_high_score_table(default_high_score_table()));
        pupil_device dev;
        dev.table = &disk;
        start(dev);
        dev.type(c.keys);
        std::int16_t right = 0, score = 0;
        until_it_waits([&] { play_for_high_score(right, score); });
        EXPECT_TRUE(text_is_at("   Choose:", 20, 9)) << c.keys;
        EXPECT_TRUE(text_is_at(c.menu_line, 20, c.menu_row)) << c.keys;
        EXPECT_EQ(dev.printed.empty(), !c.printed) << c.keys;
        // The player leads the file, whichever way the results were left.
        const std::string file = file_bytes().value_or("");
        ASSERT_EQ(file.size(), 2580u);
        const record_bytes first = encode_score_record({static_cast<std::uint16_t>(score), "Ada"});
        EXPECT_EQ(file.substr(0, 258), std::string(first.begin(), first.end())) << c.keys;
    }
}

TEST_F(results_in_folder, the_results_show_the_score_of_the_last_right_answer_not_the_lower_final_one) {
    write_file(encode_high_score_table(default_high_score_table()));
    pupil_device dev;
    dev.table = &disk;
    dev.wrong_at = {14};  // four seconds of thinking and the Wrong box's second after the last right answer
    dev.think_ms = 4'000;
    start(dev);
    std::int16_t right = 0, score = 0;
    until_it_waits([&] { play_for_high_score(right, score); });  // at the results' Enter
    ASSERT_TRUE(text_is_at("  Score:  ", 17, 10));
    const int shown = std::stoi(text_at(27, 10, 5));
    EXPECT_EQ(right, 13);
    EXPECT_GT(score, 13 * 45);
    EXPECT_GE(shown - score, 2 * 5);
    EXPECT_TRUE(text_is_at("  Of 14 problems you have solved 13", 17, 13));
}

TEST(results_screens, names_of_any_length_from_the_file_stay_on_their_row_a_blank_before_the_score) {
    high_score_table table = default_high_score_table();
    table[1].name = std::string(255, 'N');  // the longest name a record can hold
    table[2].name = std::string(27, 'S');   // the longest that is listed whole
    table[3].name = std::string(28, 'L');   // one more, which would touch the score
    table[9].name = std::string(255, 'Z');
    fake_device dev;
    until_it_waits([&] { show_best_players(table); });
    EXPECT_TRUE(text_is_at("╔═══", 14, 5));
    EXPECT_TRUE(text_is_at("BEST PLAYERS:", 21, 7));
    EXPECT_TRUE(text_is_at("1  Newton", 17, 11));
    EXPECT_TRUE(text_is_at("2  " + std::string(27, 'N') + " 860  points     ║", 17, 12));
    EXPECT_TRUE(text_is_at("3  " + std::string(27, 'S') + " 820  points     ║", 17, 13));
    EXPECT_TRUE(text_is_at("4  " + std::string(27, 'L') + " 780  points     ║", 17, 14));
    EXPECT_TRUE(text_is_at("5  Pascal ", 17, 15));
    EXPECT_TRUE(text_is_at("10 " + std::string(27, 'Z') + " 540  points     ║", 17, 20));
    EXPECT_TRUE(text_is_at("║                                                 ║", 14, 21));
    EXPECT_TRUE(text_is_at("press [Enter]", 19, 22));
}
