// The layouts of the seven pairs of kinds, their Wrong pop-ups, the tidy form
// of a right answer of kinds 7 and 8, and the fixed screens of the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exercises/problems.h"
#include "exercises/question_layouts.h"
#include "game/game.h"
#include "game/game_internal.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "tests/game/pupil_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// One problem of `kind` on a fresh game screen, as problem 1 of a game.
void show_problem(int kind, std::uint32_t seed) {
    // The session works on these two locals, so they must outlive it; a right answer is counted in
    // `right` itself.
    std::int16_t right = 0, score = 0;
    game_session game{right, score};
    draw_game_screen();
    read_start_time(game);
    // Seeded last, right before the problem, so that the draws depend on the seed alone and the
    // screen can be compared with a stored one.
    console.random_seed = seed;
    try {
        run_game_problem(game, game_problem_of(kind, console.random_seed), 1);
        // Reached only if the problem got all the keys it asked for; running out of keys is the
        // expected way out and leaves the screen as it stood at the wait.
        ADD_FAILURE() << "the problem did not wait";
    } catch (const keys_exhausted&) {
    }
}

// One seed for each pair, indexed by pair - 1. Both kinds of a pair share it, which lets them
// share one golden screen.
constexpr std::uint32_t seeds[] = {11, 22, 33, 44, 55, 66, 77};

}  // namespace

TEST(game_layout, every_kind_drawn_waiting_for_its_answer) {
    for (int pair = 1; pair <= 7; ++pair) {
        for (int kind : {2 * pair - 1, 2 * pair}) {
            // No keys are scripted, so the problem stops at its first read. Pair 3, for example,
            // runs kinds 5 and 6 and compares both with game_kind_5_problem.
            fake_device dev;
            show_problem(kind, seeds[pair - 1]);
            // Both kinds of a pair are drawn alike.
            EXPECT_TRUE(matches_golden("game_kind_" + std::to_string(2 * pair - 1) + "_problem")) << kind;
            EXPECT_EQ(console.screen.cursor_hidden(), pair == 7) << kind;
        }
    }
}

TEST(game_layout, every_kind_with_its_wrong_pop_up) {
    for (int pair = 1; pair <= 7; ++pair) {
        pupil_device dev;
        dev.wrong_at = {1};
        // One problem has been seen when the first Enter bar appears, so the pupil stops there and
        // the pop-up is still open for the checks.
        dev.stop_at_enter_bar = 1;
        show_problem(2 * pair - 1, seeds[pair - 1]);
        EXPECT_TRUE(matches_golden("game_kind_" + std::to_string(2 * pair - 1) + "_wrong")) << pair;
        // The pupil works the exercise out from the screen alone, so this also shows that the
        // layout can be told from the other six.
        EXPECT_EQ(dev.exercises.front(), pair);
        // The first progress cell is red; the pop-up is black on red and sounded 300 Hz for a second.
        EXPECT_EQ(read_screen_char(41, 15), 219);
        EXPECT_EQ(fg_at(41, 15), 4);
        EXPECT_TRUE(colours_are(54, 3, 23, 0, 4));
        // Must end the test when nothing was played, since back() on an empty list is undefined.
        ASSERT_FALSE(dev.played().empty());
        EXPECT_EQ(dev.played().back().hz, 300);
        EXPECT_EQ(dev.played().back().length_ms, 1000);
    }
}

TEST(game_layout, closing_the_wrong_pop_up_restores_the_screen_in_yellow) {
    pupil_device dev;
    dev.wrong_at = {1};
    // Zero never equals the number of problems seen, which is already 1 at the first bar.
    dev.stop_at_enter_bar = 0;  // Enter closes the pop-up; the next prompt finds no keys
    std::int16_t right = 0, score = 0;
    game_session game{right, score};
    draw_game_screen();
    read_start_time(game);
    console.random_seed = seeds[0];
    run_game_problem(game, game_problem_of(1, console.random_seed), 1);
    EXPECT_TRUE(matches_golden("game_wrong_closed"));
}

TEST(game_layout, a_negative_exponent_stands_one_column_further_right) {
    // Column c for a blank-led exponent, c + 1 for one with a minus sign, so that
    // its digits follow its "10"; kinds 7 and 8 place the expected exponent alike.
    struct placed {
        // Counted within the problem's window or, with in_pop_up set, within the pop-up; the loop
        // below adds the matching offset.
        int column, row;
        std::string text;
        bool in_pop_up;
    };
    // Without these the test would pass even if the seeds gave exponents of one sign only.
    bool negative_seen = false, positive_seen = false;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        for (int kind : {5, 7, 11, 13}) {
            pupil_device dev;
            dev.wrong_at = {1};
            dev.stop_at_enter_bar = 1;
            // show_problem sets the same seed again, so the problem made here for its expected
            // texts is the one that later appears on the screen.
            console.random_seed = seed;
            std::vector<placed> exponents;
            if (kind == 5) {
                const auto p = make_multiply1_problem();
                exponents = {{13, 5, p.a, false}, {20, 5, p.b, false}};
            } else if (kind == 7) {
                const auto p = make_multiply2_problem();
                // The answer "0", "0" is only a filler: the call is made for the expected
                // exponent, v.re.
                const auto v = check_multiply2_answer(p.f1, p.f2, p.e1, p.e2, "0", "0");
                exponents = {{12, 5, p.e1, false}, {24, 5, p.e2, false}, {14, 4, v.re, true}};
            } else if (kind == 11) {
                const auto p = make_divide_problem();
                exponents = {{15, 4, p.a, false}, {15, 7, p.b, false}};
            } else {
                exponents = {{16, 5, make_raise_problem().a, false}};
            }
            show_problem(kind, seed);
            for (const auto& e : exponents) {
                const bool negative = e.text[0] == '-';
                (negative ? negative_seen : positive_seen) = true;
                // For kind 5 the first exponent, column 13 and row 5, starts at x = 28, y = 9 when
                // blank-led and at x = 29 with a minus sign. The blank is part of the text
                // compared.
                const int x = e.column + (negative ? 1 : 0) + (e.in_pop_up ? 52 : 15);
                const int y = e.row + (e.in_pop_up ? 1 : 4);
                EXPECT_EQ(text_at(x, y, static_cast<int>(e.text.size())), e.text)
                    << "kind " << kind << " seed " << seed;
            }
        }
    }
    EXPECT_TRUE(negative_seen && positive_seen);
}

TEST(game_layout, the_right_pop_up_and_its_close) {
    // Open: the box, its shadow, the running score of a first answer in no time.
    {
        pupil_device dev;
        dev.stop_at_enter_bar = 1;
        show_problem(1, seeds[0]);
        // One right answer after zero seconds scores 70 - 2 * 0 = 70.
        EXPECT_TRUE(matches_golden("game_right_box"));
    }
    // Closed: the rectangles cleared in their colours, the characters brought back.
    pupil_device dev;
    std::int16_t right = 0, score = 0;
    game_session game{right, score};
    draw_game_screen();
    read_start_time(game);
    console.random_seed = seeds[0];
    run_game_problem(game, game_problem_of(1, console.random_seed), 1);
    EXPECT_TRUE(matches_golden("game_right_closed"));
}

TEST(game_layout, with_sound_off_the_pop_ups_are_silent_but_wait_as_long) {
    struct pop_up_case {
        bool wrong;
        long waited_ms;
    };
    for (const auto& c : {pop_up_case{false, 160}, pop_up_case{true, 1000}}) {
        pupil_device dev;
        console.sound_on = false;
        if (c.wrong) dev.wrong_at = {1};
        std::int16_t right = 0, score = 0;
        game_session game{right, score};
        draw_game_screen();
        read_start_time(game);
        console.random_seed = seeds[0];
        run_game_problem(game, game_problem_of(1, console.random_seed), 1);
        EXPECT_EQ(right, c.wrong ? 0 : 1);
        EXPECT_TRUE(dev.played().empty()) << c.wrong;
        // The pupil takes no time to think, so the clock has moved by the pop-up's wait alone.
        EXPECT_EQ(dev.now_ms(), c.waited_ms) << c.wrong;
    }
}

TEST(game_layout, right_answers_of_kinds_7_and_8_are_shown_tidy) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
        pupil_device dev;
        dev.untidy = true;
        // The game runs on, with right answers and Enter at each bar, until the first problem of
        // exercise 4 has its pop-up open.
        dev.stop_at_exercise = 4;
        // The hundredths feed the random seed, so each round brings another order and other
        // problems.
        dev.set_clock({2026, 3, 4, 3, 10, 0, 0, static_cast<int>(seed)});
        dev.type("\rAda\r");
        std::int16_t right = 0, score = 0;
        EXPECT_THROW(play_for_high_score(right, score), keys_exhausted);
        // The parsing below relies on an answer of two fields, each ended by Enter.
        ASSERT_EQ(dev.exercises.back(), 4);
        EXPECT_TRUE(text_is_at("Right!", 64, 4));
        // The pupil typed "F,\r+0S\r" or the like; the right factor F and exponent S show tidy.
        const std::string typed = dev.last_answer;
        const std::string factor = typed.substr(0, typed.find('\r'));
        // Leaves out both Enters: "3,\r-02\r" has 7 characters with the first Enter at 2, so 7 - 2
        // - 2 = 3 characters remain, "-02".
        const std::string exponent = typed.substr(typed.find('\r') + 1, typed.size() - typed.find('\r') - 2);
        // A final comma turns into a blank, which keeps the digits in their column: "3," is
        // expected as "  3 " in the four cells.
        const std::string shown_factor = factor.back() == ',' ? factor.substr(0, factor.size() - 1) + " " : factor;
        EXPECT_EQ(text_at(47, 10, 4), std::string(4 - shown_factor.size(), ' ') + shown_factor) << typed;
        const int s = std::stoi(exponent);
        // std::to_string writes no plus sign, so it is added for positive values; zero stays bare.
        // "-02" is expected as "-2  ", flush left.
        const std::string shown_exponent = s > 0 ? "+" + std::to_string(s) : std::to_string(s);
        EXPECT_EQ(text_at(54, 9, 4), shown_exponent + std::string(4 - shown_exponent.size(), ' ')) << typed;
    }
}

TEST(game_layout, tidy_form_drops_leading_zeros_and_signed_zero) {
    struct tidy_case {
        const char* typed;
        const char* factor;
        // Null for texts with a comma, which are tried as factors only.
        const char* exponent;
    };
    const tidy_case cases[] = {
        {"03", "3", "3"},        {"+02", "+2", "+2"},       {"-0", "0", "0"},         {"+0", "0", "0"},
        {"0005", "5", "5"},      {"000", "0", "0"},         {"-005", "-5", "-5"},     {"+00", "0", "0"},
        {"0", "0", "0"},         {"10", "10", "10"},        {"-10", "-10", "-10"},    {"2,", "2,", nullptr},
        {"0,5", "0,5", nullptr}, {"-0,5", "-0,5", nullptr}, {"00,5", "0,5", nullptr}, {",5", ",5", nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tidy_factor(c.typed), c.factor) << c.typed;
        if (c.exponent) {
            EXPECT_EQ(tidy_exponent(c.typed), c.exponent) << c.typed;
        }
    }
}

TEST(game_screens, introduction_name_and_game_screen) {
    fake_device dev;
    // The name lacks its closing Enter, so the game waits in the name field with the cursor
    // showing.
    dev.type("\rAda");
    std::int16_t right = -1, score = -1;
    EXPECT_THROW(play_for_high_score(right, score), keys_exhausted);
    EXPECT_TRUE(matches_golden("game_name"));
    EXPECT_FALSE(console.screen.cursor_hidden());

    // With no keys at all the game stops at its first wait, the introduction.
    fake_device dev_intro;
    EXPECT_THROW(play_for_high_score(right, score), keys_exhausted);
    EXPECT_TRUE(matches_golden("game_intro"));
    EXPECT_TRUE(console.screen.cursor_hidden());

    fake_device dev2;
    draw_game_screen();
    EXPECT_TRUE(matches_golden("game_screen"));
}
