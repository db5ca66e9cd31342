// The results box of exercises 2, 4 and 5 by score: the singular, the plural
// with the score, and the blinking all-right text on white and blue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/exercises2/run_driver.h"
#include "tests/support/screen_check.h"

using namespace kit;

// Plays whole scripted runs of three exercises and reads the results box that ends them. Each run
// seeds the generator, queues answers built from a pattern of r and w, and plays until the keys
// give out, which leaves the screen as it stood when the next key was wanted. The seed must be set
// before the answer helper is called, because the helper works out the coming problems from it and
// puts it back for the run. The second test adds one more key to follow the two ways out of the
// box.
TEST(run_results, texts_and_colours_by_score) {
    enum { root, multiply2, decimal2 };
    struct {
        int exercise;
        const char* pattern;
        int top;  // the box's top row; its texts start in column 44
        const char *line1, *line2;
        bool all_right;
    } cases[] = {
        {root, "wwwwww", 2, " You have given 0", " correct answers", false},
        {root, "rwwwww", 2, "  You have given 1", "  right answer!", false},
        {root, "rrwwwr", 2, " You have given 3", " correct answers", false},
        {root, "rrrrrr", 2, "                  ", "    All right!", true},
        {multiply2, "wwww", 1, " You have given 0", " right answers    ", false},
        {multiply2, "wrww", 1, "  You have given 1", "  right answer   ", false},
        {multiply2, "rrwr", 1, " You have given 3", " right answers    ", false},
        {multiply2, "rrrr", 1, "    All right!", "                  ", true},
        {decimal2, "wwwwww", 2, " You have given 0", " right answers  ", false},
        {decimal2, "wwwwwr", 2, "  You have given 1", "  right answer    ", false},
        {decimal2, "rrrrrw", 2, " You have given 5", " right answers  ", false},
        {decimal2, "rrrrrr", 2, "                  ", "     All right!", true},
    };
    for (const auto& t : cases) {
        fake_device dev;
        console.random_seed = 271828;
        // No pattern can score -1, so a run that never writes the score cannot pass by luck.
        std::int16_t score = -1;
        bool waiting = false;
        switch (t.exercise) {
            case root:
                answer_root(dev, t.pattern), waiting = runs_until_keys_run_out(run_exercise_root, score);
                break;
            case multiply2:
                answer_multiply2(dev, t.pattern), waiting = runs_until_keys_run_out(run_exercise_multiply2, score);
                break;
            default:
                answer_decimal2(dev, t.pattern), waiting = runs_until_keys_run_out(run_exercise_decimal2, score);
                break;
        }
        ASSERT_TRUE(waiting) << t.pattern;
        EXPECT_EQ(score, std::count(t.pattern, t.pattern + std::strlen(t.pattern), 'r')) << t.pattern;
        EXPECT_TRUE(text_is_at(t.line1, 44, t.top + 1)) << t.pattern << ": '" << text_at(44, t.top + 1, 18) << "'";
        EXPECT_TRUE(text_is_at(t.line2, 44, t.top + 2)) << t.pattern << ": '" << text_at(44, t.top + 2, 18) << "'";
        EXPECT_EQ(fg_at(42, t.top), t.all_right ? 15 : 0) << t.pattern;
        EXPECT_EQ(bg_at(42, t.top), t.all_right ? 1 : 4) << t.pattern;
        // The all-right text sits on the box's first text row in multiply2 (row 2) and on the
        // second in the others (row 4). Column 50 is the seventh cell of the text, a letter with
        // either indent, and the same cell must not blink at a lower score.
        const int all_right_row = t.top + (t.exercise == multiply2 ? 1 : 2);
        EXPECT_EQ(blink_at(50, all_right_row), t.all_right) << t.pattern;
    }
}

TEST(run_results, y_starts_a_fresh_run_and_n_returns_to_the_menu) {
    for (const char* again : {"y", "n"}) {
        fake_device dev;
        console.random_seed = 55;
        answer_root(dev, "rrwwww");
        // The Enter after the sixth answer closes its pop-up, so this key is the first one the
        // results box receives.
        dev.type(again);
        std::int16_t score = -1;
        const bool waiting = runs_until_keys_run_out(run_exercise_root, score);
        if (std::string(again) == "n") {
            EXPECT_FALSE(waiting);
            EXPECT_EQ(score, 2);
            continue;
        }
        ASSERT_TRUE(waiting);
        // A new screen: the score back at 0, question 1 waiting, question 2's place empty.
        EXPECT_EQ(score, 0);
        EXPECT_TRUE(text_is_at("?   ", 36, 9));
        EXPECT_TRUE(text_is_at("                  ", 18, 13));
        // These cells held the first text row of the results box, so 14 on 1 shows that its
        // colours are gone too.
        EXPECT_TRUE(colours_are(44, 3, 18, 14, 1));
    }
}
