// The order of the fourteen problems: each kind is drawn just before its
// problem, so the kinds' draws and the generators' own draws take turns on
// the one random generator.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "exercises/problems.h"
#include "game/game.h"
#include "kit/console.h"
#include "kit/screen_kit.h"
#include "tests/game/pupil_device.h"

using namespace kit;

namespace {

// What the generator of exercise `e` draws.
void draw_problem_of(int exercise) {
    switch (exercise) {
        case 1:
            make_decimal1_problem();
            break;
        case 2:
            make_decimal2_problem();
            break;
        case 3:
            make_multiply1_problem();
            break;
        case 4:
            make_multiply2_problem();
            break;
        case 5:
            make_root_problem();
            break;
        case 6:
            make_divide_problem();
            break;
        default:
            make_raise_problem();
            break;
    }
}

// The exercises of a game started at `clock`, worked out on the generator alone:
// the seed from the clock, the two star backgrounds of the introduction and the
// name, then for every problem its kind (drawn again until new) and its generator.
std::vector<int> expected_exercises(const clock_reading& clock) {
    fake_device dev;
    dev.set_clock(clock);
    randomize();
    draw_starfield();
    draw_starfield();
    std::array<bool, 15> used{};
    std::vector<int> exercises;
    for (int i = 1; i <= 14; ++i) {
        int kind = 0;
        do {
            kind = random(14) + 1;
        } while (used[static_cast<std::size_t>(kind)]);
        used[static_cast<std::size_t>(kind)] = true;
        exercises.push_back((kind + 1) / 2);
        draw_problem_of((kind + 1) / 2);
    }
    return exercises;
}

}  // namespace

TEST(game_order, kinds_and_generators_draw_in_turn_and_every_game_draws_anew) {
    const clock_reading starts[] = {{2026, 3, 4, 3, 10, 5, 0, 0}, {2026, 3, 4, 3, 10, 5, 0, 37}};
    std::vector<std::vector<int>> seen;
    for (const auto& start : starts) {
        const std::vector<int> expected = expected_exercises(start);
        pupil_device dev;
        dev.set_clock(start);
        dev.stop_at_enter_bar = 14;
        dev.type("\rAda\r");
        std::int16_t right = 0, score = 0;
        EXPECT_THROW(play_for_high_score(right, score), keys_exhausted);
        EXPECT_EQ(dev.exercises, expected);
        seen.push_back(dev.exercises);
    }
    // Another hundredth of a second on the clock, another order.
    EXPECT_NE(seen[0], seen[1]);
}
