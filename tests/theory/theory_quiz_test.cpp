// The quiz: questions, verdicts and the score panel as drawn, the right and
// wrong tones, Esc ending the quiz at any read, and the three closing screens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/console.h"
#include "kit/cp437.h"
#include "kit/keys.h"
#include "kit/screen_table.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"
#include "theory/theory.h"

using namespace kit;

namespace {

// The right choice of each of the eleven questions.
const std::string all_right = "12221222121";

// Types the answers, each followed by Enter.
void answer(fake_device& dev, const std::string& choices) {
    for (char c : choices) {
        dev.type_key(static_cast<std::uint8_t>(c));
        dev.type_key(13);
    }
}

// The tones the verdicts of `choices` play: two rising short ones when right, one low long one when wrong.
std::vector<tone> verdict_tones(const std::string& choices) {
    std::vector<tone> out;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i] == all_right[i]) {
            out.push_back({500, 100});
            out.push_back({600, 100});
        } else {
            out.push_back({250, 400});
        }
    }
    return out;
}

// The bar on `row` of the score panel: `blocks` full blocks in `colour`, then shades in black.
bool bar_shows(int row, int blocks, int colour, const console_model& model = console.screen) {
    for (int i = 0; i < 11; ++i) {
        const auto& cell = model.at(57 + i, row);
        const bool block = i < blocks;
        if (cell.ch != (block ? 219 : 177)) return false;
        if ((cell.attr & 0x0F) != (block ? colour : 0) || ((cell.attr >> 4) & 7) != 3) return false;
    }
    return true;
}

struct recording_device : fake_device {
    std::vector<console_model> frames;
    void present(const console_model& model) override {
        fake_device::present(model);
        frames.push_back(model);
    }
};

bool text_in(const console_model& model, std::string_view utf8, int column, int row) {
    const std::string bytes = cp437(utf8);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (model.at(column + static_cast<int>(i), row).ch != static_cast<std::uint8_t>(bytes[i])) return false;
    return true;
}

}  // namespace

TEST(theory_quiz, a_question_before_and_after_its_verdict_matches_the_goldens) {
    fake_device dev;
    answer(dev, "1");  // question 1 right
    EXPECT_THROW(run_theory_quiz(), keys_exhausted);
    EXPECT_TRUE(matches_golden("theory_quiz_question_2"));
    EXPECT_TRUE(bar_shows(20, 1, 1));  // the count as it stood before this question
    EXPECT_TRUE(bar_shows(21, 0, 4));
    EXPECT_TRUE(text_is_at("Make your choise", 11, 16));
    EXPECT_TRUE(colours_are(11, 16, 16, 0, 3));
    EXPECT_TRUE(console.screen.cursor_hidden());

    fake_device again;
    answer(again, "1");
    again.type("1");  // question 2 wrong
    EXPECT_THROW(run_theory_quiz(), keys_exhausted);
    EXPECT_TRUE(matches_golden("theory_quiz_question_2_verdict"));
    EXPECT_TRUE(text_is_at("Answer 1 is wrong!", 11, 16));
    EXPECT_TRUE(colours_are(11, 16, 18, 4, 3));
    EXPECT_TRUE(text_is_at("10   = ─────  = 0,001", 11, 19));
    EXPECT_TRUE(colours_are(11, 19, 21, 4, 3));
    EXPECT_TRUE(bar_shows(21, 0, 4));  // the panel is drawn again only at the next question
}

TEST(theory_quiz, the_screen_has_its_footer_box_and_score_panel) {
    fake_device dev;
    EXPECT_THROW(run_theory_quiz(), keys_exhausted);
    EXPECT_TRUE(text_is_at("[Esc] back           [Enter] next question", 12, 24));
    EXPECT_TRUE(colours_are(12, 24, 41, 14, 1));
    EXPECT_TRUE(text_is_at("╔", 3, 2));
    EXPECT_TRUE(text_is_at("╝", 75, 23));
    EXPECT_TRUE(colours_are(3, 2, 73, 0, 3));
    EXPECT_TRUE(text_is_at("SCORE", 57, 19));
    EXPECT_TRUE(text_is_at("RIGHT", 51, 20));
    EXPECT_TRUE(text_is_at("WRONG", 51, 21));
    EXPECT_TRUE(bar_shows(20, 0, 1));
    EXPECT_TRUE(bar_shows(21, 0, 4));
    EXPECT_TRUE(text_is_at("The power  10  means", 11, 5));
    EXPECT_TRUE(text_is_at("4", 24, 4));
}

TEST(theory_quiz, verdicts_sound_their_tones_and_other_keys_are_refused) {
    fake_device dev;
    dev.type("3");  // refused at the question
    dev.type("1");  // right
    dev.type("2");  // refused after the verdict
    dev.type_key(13);
    dev.type("1");  // question 2 wrong
    EXPECT_THROW(run_theory_quiz(), keys_exhausted);
    EXPECT_EQ(tones_of(dev), (std::vector<tone>{{500, 20}, {500, 100}, {600, 100}, {500, 20}, {250, 400}}));
    EXPECT_TRUE(text_is_at("Answer 1 is wrong!", 11, 16));
}

TEST(theory_quiz, with_sound_off_the_verdicts_are_silent_but_still_wait) {
    fake_device dev;
    console.sound_on = false;
    dev.type("2");  // question 1 wrong
    EXPECT_THROW(run_theory_quiz(), keys_exhausted);
    EXPECT_TRUE(dev.played().empty());
    EXPECT_EQ(dev.now_ms(), 400);
    EXPECT_TRUE(text_is_at("Answer 2 is wrong!", 11, 14));
}

TEST(theory_quiz, esc_at_any_read_ends_the_quiz_without_the_closing_screen) {
    struct esc_case {
        const char* what;
        std::string before;  // keys typed before Esc
    };
    for (const auto& c : std::vector<esc_case>{{"at the first question", ""},
                                               {"after a verdict, instead of Enter", "1"},
                                               {"at a later question", "1\r2\r"},
                                               {"after the last verdict", "1\r2\r2\r2\r1\r2\r2\r2\r1\r2\r1"}}) {
        fake_device dev;
        dev.type(c.before);
        dev.type_key(27);
        run_theory_quiz();  // returns instead of waiting on
        EXPECT_TRUE(console.escape_pressed) << c.what;
        EXPECT_EQ(dev.keys_left(), 0u) << c.what;
        EXPECT_FALSE(text_is_at("Press a key", 22, 24)) << c.what;
    }
}

TEST(theory_quiz, closing_screens_below_eleven_right) {
    struct outcome {
        const char* what;
        std::string choices;
        int right;
        std::string line;  // at (11, 7)
        int colour;
        std::vector<tone> closing_tones;
    };
    const std::vector<tone> low_tones{{250, 600}, {250, 600}};
    const std::vector<outcome> outcomes = {
        {"every answer 1", "11111111111", 4, "You have given 4 good answers.", 4, low_tones},
        {"every answer 2", "22222222222", 7, "You have given 7 good answers.", 4, low_tones},
        {"exactly one right", "11112111212", 1, "You have only answered one question correctly.", 4, low_tones},
        {"none right", "21112111212", 0, "You have given 0 good answers.", 4, low_tones},
        {"eight right", "21121222121", 8, "You have given 8 good answers.", 1, {{800, 400}}},
        {"ten right", "22221222121", 10, "You have given 10 good answers.", 1, {{800, 400}}},
    };
    for (const auto& o : outcomes) {
        fake_device dev;
        answer(dev, o.choices);
        EXPECT_THROW(run_theory_quiz(), keys_exhausted) << o.what;  // waits on the closing key
        EXPECT_TRUE(text_is_at("Press a key", 22, 24)) << o.what;
        EXPECT_TRUE(text_is_at(o.line, 11, 7)) << o.what;
        EXPECT_TRUE(colours_are(11, 7, text_cells(o.line), o.colour, 3)) << o.what;
        EXPECT_TRUE(text_is_at(std::string(20, ' '), 11, 14)) << o.what << ": the last question is cleared";
        EXPECT_TRUE(bar_shows(20, o.right, 1)) << o.what;
        EXPECT_TRUE(bar_shows(21, 11 - o.right, 4)) << o.what;
        std::vector<tone> want = verdict_tones(o.choices);
        want.insert(want.end(), o.closing_tones.begin(), o.closing_tones.end());
        EXPECT_EQ(tones_of(dev), want) << o.what;
        if (o.closing_tones == low_tones) {
            const auto played = dev.played();
            EXPECT_EQ(played.back().start_ms - played[played.size() - 2].start_ms, 900) << "300 ms between the two";
        }
        EXPECT_TRUE(console.screen.cursor_hidden());
    }
}

TEST(theory_quiz, closing_key_ends_the_quiz_and_clears_the_content) {
    fake_device dev;
    answer(dev, "11111111111");
    dev.type_key(27);  // any key, Esc too
    run_theory_quiz();
    EXPECT_TRUE(text_is_at(std::string(30, ' '), 11, 7));
    EXPECT_TRUE(text_is_at(std::string(17, ' '), 51, 20));
    EXPECT_TRUE(text_is_at("Press a key", 22, 24));
}

TEST(theory_quiz, eleven_right_fill_the_bar_on_rising_tones_and_blink_until_a_key) {
    recording_device dev;
    answer(dev, all_right);
    dev.type_key('x', 8000);  // pressed while "All right!!!!" blinks
    run_theory_quiz();
    EXPECT_EQ(dev.keys_left(), 0u);

    std::vector<tone> want = verdict_tones(all_right);
    for (int i = 1; i <= 11; ++i) want.push_back({100 * i + 200, 100});
    EXPECT_EQ(tones_of(dev), want);

    // The bar fills one block at a time, over shades redrawn in black.
    for (int blocks = 1; blocks <= 11; ++blocks) {
        bool seen = false;
        for (const auto& f : dev.frames)
            seen = seen || (bar_shows(20, blocks, 1, f) && text_in(f, "Press a key", 22, 24));
        EXPECT_TRUE(seen) << blocks << " blocks";
    }
    // "All right!!!!" shows and goes, below the closing line, until the key.
    int shown = 0, blanked_after_shown = 0;
    for (const auto& f : dev.frames) {
        if (text_in(f, "All right!!!!", 11, 8)) {
            ++shown;
            EXPECT_EQ(f.at(11, 8).attr, 0x31);
            EXPECT_TRUE(text_in(f, "You have answered al questions correctly.", 11, 11));
        } else if (shown > 0 && text_in(f, std::string(14, ' '), 11, 8)) {
            ++blanked_after_shown;
        }
    }
    EXPECT_GE(shown, 2) << "blinks more than once before the key at 8 s";
    EXPECT_GE(blanked_after_shown, 2);
    EXPECT_GE(dev.now_ms(), 8000);
    EXPECT_LT(dev.now_ms(), 8000 + 600);
    // The key ended it: the content window is clear again.
    EXPECT_TRUE(text_is_at(std::string(41, ' '), 11, 11));
}
