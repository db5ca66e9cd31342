// Help in exercises 4 and 5: the rebuilt screen paints the result area of
// every wrongly answered question light red and leaves the others yellow, and
// help asked in exercise 4's exponent field gives the pupil back that field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/keys.h"
#include "kit/screen_kit.h"
#include "tests/exercises2/run_driver.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

bool rect_colours_are(screen_rect r, int fg, int bg) {
    for (int y = r.y1; y <= r.y2; ++y)
        if (!colours_are(r.x1, y, r.x2 - r.x1 + 1, fg, bg)) return false;
    return true;
}

}  // namespace

TEST(multiply2_root_help, rebuilds_each_answered_questions_result_area_in_its_colour) {
    struct help_case {
        const char* name;
        void (*run)(std::int16_t&);
        void (*answer)(fake_device&, const std::string&);
        const char* pattern;  // the questions answered before help
        std::vector<screen_rect> areas;
    };
    const help_case cases[] = {
        {"multiply2",
         run_exercise_multiply2,
         answer_multiply2,
         "wrw",
         {{43, 6, 58, 8}, {43, 9, 58, 11}, {43, 12, 58, 14}, {43, 15, 58, 17}}},
        {"multiply2",
         run_exercise_multiply2,
         answer_multiply2,
         "rwr",
         {{43, 6, 58, 8}, {43, 9, 58, 11}, {43, 12, 58, 14}, {43, 15, 58, 17}}},
        {"root",
         run_exercise_root,
         answer_root,
         "wrwrw",
         {{33, 8, 40, 10}, {33, 11, 40, 13}, {33, 14, 40, 16}, {59, 8, 67, 10}, {59, 11, 67, 13}, {59, 14, 67, 16}}},
        {"root",
         run_exercise_root,
         answer_root,
         "rwrwr",
         {{33, 8, 40, 10}, {33, 11, 40, 13}, {33, 14, 40, 16}, {59, 8, 67, 10}, {59, 11, 67, 13}, {59, 14, 67, 16}}},
    };
    for (const auto& c : cases) {
        fake_device dev;
        console.random_seed = 5150;
        const std::string pattern = c.pattern;
        c.answer(dev, pattern);
        dev.type("h\x1b");
        std::int16_t score = 0;
        ASSERT_TRUE(runs_until_keys_run_out(c.run, score)) << c.name;
        for (std::size_t i = 0; i < c.areas.size(); ++i) {
            const bool wrong = i < pattern.size() && pattern[i] == 'w';
            EXPECT_TRUE(rect_colours_are(c.areas[i], wrong ? 12 : 14, 1))
                << c.name << " " << pattern << ": question " << i + 1 << " should be "
                << (wrong ? "light red" : "yellow");
        }
    }
}

TEST(multiply2_root_help, help_in_the_exponent_field_returns_to_that_field) {
    fake_device dev;
    console.random_seed = 5151;
    const multiply2_problem p = next_problems(make_multiply2_problem, 1)[0];
    const multiply2_verdict v = expected_pair(p);
    // The right exponent typed as a sign and its digits, with help between them.
    const std::string exponent = v.re[0] == '-' ? v.re : "+" + v.re.substr(1);
    const std::string factor = without_blanks(v.rf);
    dev.type(factor + "\r" + exponent.substr(0, 1) + "a");
    dev.type("\x1b");
    dev.type(exponent.substr(1) + "\r");
    std::int16_t score = 0;
    ASSERT_TRUE(runs_until_keys_run_out(run_exercise_multiply2, score));
    // Question 1's factor field at (43, 8) and exponent field at (50, 7) hold what was typed.
    EXPECT_TRUE(text_is_at(factor, 43, 8)) << text_at(43, 8, 4);
    EXPECT_TRUE(text_is_at(exponent, 50, 7)) << text_at(50, 7, 4);
    EXPECT_TRUE(text_is_at("Right!", 64, 4));
}
