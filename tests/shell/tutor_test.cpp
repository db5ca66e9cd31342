// The whole program on the fake device: start-up, title, sound question, the
// main loop with the joke screen, and the exit on 9.
#include "shell/tutor.h"

#include <gtest/gtest.h>

#include "exercises/exercise_menu.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "kit/screen_kit.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

TEST(tutor, runs_from_the_title_to_the_exit_with_one_joke) {
    struct run_case {
        const char* keys;  // title, sound question, main menu
        std::uint8_t sound;
        int refusals;
        int joke_tones;
    };
    const run_case cases[] = {
        {"\rS6559", 1, 1, 101},
        {"\rs\0335\03359", 1, 0, 101},
        {"\r\r675\03359", 0, 0, 0},  // sound off: refusals and the joke are silent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        fake_device dev;
        exercise_score.fill(3);
        set_cursor_shape({3, 9});
        dev.type(c.keys);
        tutor_main();

        EXPECT_EQ(dev.keys_left(), 0u);
        EXPECT_EQ(console.sound_on, c.sound);
        for (int i = 1; i <= 7; ++i) EXPECT_EQ(exercise_score[i], 0);
        EXPECT_EQ(console.saved_cursor_shape.start, 3);
        EXPECT_EQ(console.saved_cursor_shape.end, 9);

        int refusals = 0, joke_tones = 0;
        for (const auto& t : dev.played()) {
            if (t.hz == 500 && t.length_ms == 20)
                ++refusals;
            else if (t.length_ms == 8)
                ++joke_tones;
            else
                ADD_FAILURE() << t.hz << " Hz for " << t.length_ms << " ms";
        }
        EXPECT_EQ(refusals, c.refusals);
        EXPECT_EQ(joke_tones, c.joke_tones);
        EXPECT_EQ(dev.beeps, 0);

        // The exit leaves a cleared light-grey-on-black screen.
        for (int y = 1; y <= 25; ++y) EXPECT_TRUE(colours_are(1, y, 80, 7, 0)) << y;
        EXPECT_EQ(row_text(12), std::string(80, ' '));
    }
}
