// The pieces of exercises 2, 4 and 5 that differ only in their texts and
// places: the prompt bar, the help page and footer, the right box.
#include <gtest/gtest.h>

#include "kit/keys.h"
#include "tests/exercises2/run_driver.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

struct exercise_texts {
    const char* name;
    void (*run)(std::int16_t&);
    std::string (*right_keys)();    // a right answer to the next question, up to the right box
    int prompt_column, prompt_row;  // absolute start of the answer prompt
    const char* prompt;
    const char* page_mark;  // the help page's number as it stands on the page
    const char* footer;     // at (3, 25) during help
    const char* right_text;
};

const exercise_texts exercises[] = {
    {"root", run_exercise_root, [] { return root_keys(next_problems(make_root_problem, 1)[0], 'r'); }, 17, 22,
     "Please answer and press [Enter]  (H=help)", "-6-",
     "  [Esc] back      [Page Up] last page         [Page Down] next page", "Right!"},
    {"multiply2", run_exercise_multiply2,
     [] { return multiply2_keys(next_problems(make_multiply2_problem, 1)[0], 'r'); }, 16, 23,
     "Please answer and press [Enter]  (H=help)", "-4-",
     "  [Esc] back      [Page Up] last page         [Page Down] next page", "Right!"},
    {"decimal2", run_exercise_decimal2, [] { return decimal2_keys(next_decimal2_problems(1)[0], 'r'); }, 15, 22,
     "  Please answer and press [Enter]  (H=help)", "-3-",
     "  [Esc] back      [Page Up] last page      [Page Down] next page", "Good!"},
};

}  // namespace

TEST(exercise_texts, start_prompt_help_page_and_help_prompt) {
    for (const auto& e : exercises) {
        fake_device dev;
        console.random_seed = 404;
        dev.type("H");
        std::int16_t score = 0;
        ASSERT_TRUE(runs_until_keys_run_out(e.run, score)) << e.name;
        EXPECT_NE(row_text(2).find(e.page_mark), std::string::npos) << e.name << ": " << row_text(2);
        EXPECT_TRUE(text_is_at(e.footer, 3, 25)) << e.name << ": " << row_text(25);
        EXPECT_TRUE(colours_are(3, 25, 10, 14, 1)) << e.name;
    }
    for (const auto& e : exercises) {
        fake_device dev;
        console.random_seed = 404;
        dev.type("1h");
        dev.type_key(key_escape);
        std::int16_t score = 0;
        ASSERT_TRUE(runs_until_keys_run_out(e.run, score)) << e.name;
        // Back at the field: the prompt again, the typed character kept.
        EXPECT_TRUE(text_is_at(e.prompt, e.prompt_column, e.prompt_row)) << e.name << ": " << row_text(e.prompt_row);
        EXPECT_EQ(std::string(1, static_cast<char>(read_screen_char(console.screen.win_x1 - 1 + where_x() - 1,
                                                                    console.screen.win_y1 - 1 + where_y()))),
                  "1")
            << e.name;
    }
}

TEST(exercise_texts, right_box_says_its_text_after_two_tones) {
    for (const auto& e : exercises) {
        fake_device dev;
        console.random_seed = 405;
        dev.type(e.right_keys());
        std::int16_t score = 0;
        ASSERT_TRUE(runs_until_keys_run_out(e.run, score)) << e.name;
        // Box (60, 2)-(72, 6), its text at box-relative (5, 3).
        EXPECT_TRUE(text_is_at(e.right_text, 64, 4)) << e.name;
        EXPECT_TRUE(colours_are(60, 2, 13, 15, 1)) << e.name;
        const auto tones = dev.played();
        ASSERT_GE(tones.size(), 2u) << e.name;
        EXPECT_EQ(tones[tones.size() - 2].hz, 500) << e.name;
        EXPECT_EQ(tones[tones.size() - 2].length_ms, 60) << e.name;
        EXPECT_EQ(tones.back().hz, 800) << e.name;
        EXPECT_EQ(tones.back().length_ms, 100) << e.name;
    }
}
