// The answer field of a run: first keys, signs only first, one comma, Enter on
// empty or lone-sign fields, Backspace and its erase width, the full field.
#include <gtest/gtest.h>

#include <vector>

#include "exercises/exercises.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "tests/exercises/exercise_driver.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

const tone refusal{500, 20};
const std::vector<tone> right_box_tones{{500, 60}, {800, 100}};

}  // namespace

TEST(answer_field, takes_a_sign_only_first_and_refuses_enter_on_an_empty_field_and_backspace_there) {
    fake_device dev;
    const std::string expected = next_expected_answers(7, 1)[0];
    dev.type("\r");   // empty field: refused with the tone
    dev.type("+\r");  // a lone sign: Enter is taken without effect
    dev.type("-");    // a sign after the first character: refused
    dev.type("\b");   // the field is empty again
    dev.type("\b");   // Backspace on an empty field: refused
    dev.type(expected + "\r");
    std::int16_t score = 0;
    ASSERT_TRUE(run_until_keys_run_out(7, score));

    std::vector<tone> tones{refusal, refusal, refusal};
    tones.insert(tones.end(), right_box_tones.begin(), right_box_tones.end());
    EXPECT_EQ(tones_of(dev), tones);
    EXPECT_TRUE(text_is_at(expected, 35, 8));
    EXPECT_TRUE(text_is_at("Right!", 65, 4));
}

TEST(answer_field, a_sign_may_be_typed_again_after_the_field_is_emptied) {
    fake_device dev;
    dev.type("-\b+3\b\b-4");
    std::int16_t score = 0;
    ASSERT_TRUE(run_until_keys_run_out(7, score));
    EXPECT_TRUE(tones_of(dev).empty());
    EXPECT_EQ(text_at(35, 8, 4), "-4  ");
    EXPECT_FALSE(console.screen.cursor_hidden());
}

TEST(answer_field, a_full_field_drops_the_key_with_the_tone_only_where_the_exercise_wants_it) {
    struct full_field_case {
        int exercise;
        const char* keys;
        int column, row;  // the answer position, absolute
        const char* shown;
        bool tone;
    };
    const full_field_case cases[] = {
        {7, "-259", 35, 8, "-25 ", false},
        {6, "+109", 34, 7, "+10 ", false},
        {3, "-104", 36, 9, "-10 ", false},
        {1, "10000000", 29, 10, "1000000 ", true},
    };
    for (const auto& c : cases) {
        fake_device dev;
        dev.type(c.keys);
        std::int16_t score = 0;
        ASSERT_TRUE(run_until_keys_run_out(c.exercise, score));
        EXPECT_EQ(text_at(c.column, c.row, static_cast<int>(std::string(c.shown).size())), c.shown) << c.exercise;
        EXPECT_EQ(tones_of(dev), c.tone ? std::vector<tone>{refusal} : std::vector<tone>{}) << c.exercise;
    }
}

TEST(answer_field, takes_one_comma_after_the_first_character_and_a_full_stop_as_a_comma) {
    fake_device dev;
    dev.type(",");    // a comma cannot come first
    dev.type("0.");   // the full stop arrives as a comma
    dev.type(",");    // a second comma is refused
    dev.type("\b,");  // deleting the comma allows it again
    dev.type("01");
    std::int16_t score = 0;
    ASSERT_TRUE(run_until_keys_run_out(1, score));
    EXPECT_EQ(tones_of(dev), (std::vector<tone>{refusal, refusal}));
    EXPECT_EQ(text_at(29, 10, 8), "0,01    ");
}

TEST(answer_field, backspace_blanks_the_erase_width_and_writes_the_text_again) {
    struct erase_case {
        int exercise;
        const char* keys;
        int column, row, width;
        const char* shown;
    };
    const erase_case cases[] = {
        {1, "1234567\b", 29, 10, 11, "123456     "},
        {7, "-25\b\b", 35, 8, 5, "-    "},
    };
    for (const auto& c : cases) {
        fake_device dev;
        dev.type(c.keys);
        std::int16_t score = 0;
        ASSERT_TRUE(run_until_keys_run_out(c.exercise, score));
        EXPECT_EQ(text_at(c.column, c.row, c.width), c.shown) << c.exercise;
        EXPECT_TRUE(colours_are(c.column, c.row, c.width, 14, 1)) << c.exercise;
    }
}
