// The score formula, the time played and the two-hour limit with its alarm.
#include <gtest/gtest.h>

#include "game/game_internal.h"
#include "kit/console.h"
#include "kit/keys.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

TEST(game_score, seventy_a_right_answer_less_two_a_second_never_below_45_each) {
    struct score_case {
        int right, seconds, score;
    };
    const score_case cases[] = {
        {1, 5, 60},     {1, 12, 46},    {1, 13, 45}, {1, 600, 45}, {14, 0, 980}, {14, 174, 632},
        {14, 175, 630}, {14, 176, 630}, {0, 0, 0},   {0, 30, 0},   {7, 3, 484},
    };
    for (const auto& c : cases)
        EXPECT_EQ(score_for(c.right, static_cast<std::uint16_t>(c.seconds)), c.score) << c.right << " " << c.seconds;
}

TEST(game_score, time_played_and_score_come_from_the_clock) {
    struct clock_case {
        clock_reading start;
        long later_ms;
        int right;
        time_played played;
        int score;
    };
    const clock_case cases[] = {
        {{2026, 3, 4, 3, 10, 0, 0, 0}, 5'000, 1, {0, 0, 5}, 60},
        {{2026, 3, 4, 3, 10, 0, 0, 99}, 13'000, 1, {0, 0, 13}, 45},  // the hundredths do not count
        {{2026, 3, 4, 3, 10, 20, 30, 0}, 3'725'000, 14, {1, 2, 5}, 630},
        {{2026, 3, 4, 3, 23, 59, 50, 0}, 20'000, 14, {0, 0, 20}, 940},  // over midnight
    };
    for (const auto& c : cases) {
        fake_device dev;
        dev.set_clock(c.start);
        std::int16_t right = static_cast<std::int16_t>(c.right), final_score = 0;
        game_session game{right, final_score};
        read_start_time(game);
        dev.advance(c.later_ms);
        time_played played;
        EXPECT_EQ(compute_game_score(game, played), c.score);
        EXPECT_EQ(game.running_score, c.score);
        EXPECT_EQ(played.hours, c.played.hours);
        EXPECT_EQ(played.minutes, c.played.minutes);
        EXPECT_EQ(played.seconds, c.played.seconds);
    }
}

TEST(game_time_limit, time_played_and_the_limit_follow_the_steady_clock_whatever_the_time_of_day_does) {
    struct limit_case {
        int start_hour, start_minute;
        int change_after_min, change_by_min;  // the time of day set back (< 0) or forward meanwhile
        int end_after_min;                    // minutes really played
        bool ends;                            // the limit: the hour advanced by more than two
    };
    const limit_case cases[] = {
        {10, 59, 0, 0, 121, true},  // 10:59 to 13:00
        {10, 0, 0, 0, 179, false},  // 10:00 to 12:59
        {23, 50, 0, 0, 11, false},  // past midnight: one hour of the clock
        {22, 30, 0, 0, 150, true},  // past midnight: three hours of the clock
        {23, 0, 0, 0, 179, false},
        {2, 40, 20, -60, 50, false},           // summer time ends at 03:00: back to 02:00
        {10, 0, 5, 180, 10, false},            // set forward three hours by hand
        {10, 0, 30, -60, 180, true},           // set back an hour: still three hours of play
        {1, 30, 10, 24 * 60 - 30, 20, false},  // set to the next evening
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start_hour) + ":" + std::to_string(c.start_minute) + " changed by " +
                     std::to_string(c.change_by_min));
        fake_device dev;
        dev.set_clock({2026, 10, 25, 0, c.start_hour, c.start_minute, 0, 0});
        std::int16_t right = 1, final_score = 0;
        game_session game{right, final_score};
        read_start_time(game);
        dev.advance(c.change_after_min * 60'000L);
        dev.shift_wall_clock(c.change_by_min * 60'000L);
        dev.advance((c.end_after_min - c.change_after_min) * 60'000L);
        time_played played;
        if (c.ends) {
            try {
                compute_game_score(game, played);
                ADD_FAILURE() << "the game went on";
            } catch (const program_end& end) {
                EXPECT_EQ(end.code, 0);
                EXPECT_FALSE(end.run_time_error);
            }
        } else {
            EXPECT_NO_THROW(compute_game_score(game, played));
            EXPECT_EQ(played.hours * 60 + played.minutes, c.end_after_min);
            EXPECT_EQ(played.seconds, 0);
        }
    }
}

TEST(game_time_limit, the_alarm_flashes_ten_times_in_red_with_sound_off_too) {
    fake_device dev;
    console.sound_on = false;
    window(16, 5, 64, 17);
    text_background(1);
    clear_window();
    try {
        check_time_limit({10, 0, 0, 0, 0}, 3 * 3'600'000LL);
        FAIL() << "no alarm";
    } catch (const program_end& end) {
        EXPECT_EQ(end.code, 0);
    }
    const auto tones = dev.played();
    ASSERT_EQ(tones.size(), 20u);
    for (std::size_t k = 0; k < tones.size(); k += 2) {
        EXPECT_EQ(tones[k].hz, 800);
        EXPECT_EQ(tones[k].length_ms, 380);
        EXPECT_EQ(tones[k + 1].hz, 400);
        EXPECT_EQ(tones[k + 1].length_ms, 40);
    }
    // The last frame shown before the window was cleared: the two full stops that the blanks leave.
    for (int x = 17; x <= 40; ++x) EXPECT_EQ(dev.last_frame.at(x, 6).ch, ' ') << x;
    EXPECT_EQ(dev.last_frame.at(41, 6).ch, '.');
    EXPECT_EQ(dev.last_frame.at(42, 6).ch, '.');
    EXPECT_EQ(dev.last_frame.at(41, 6).attr & 0x0F, 4);
    EXPECT_EQ(text_at(41, 6, 2), "  ");
}

namespace {

// A clock that moves on by a hundredth of a second at every reading.
class ticking_clock : public fake_device {
   public:
    clock_reading now() override {
        const clock_reading t = fake_device::now();
        advance(10);
        return t;
    }
    // The next reading comes at `ms` after the start.
    void next_reading_at(long ms) { advance(ms - now_ms()); }
};

}  // namespace

TEST(game_time_limit, midnight_between_the_readings_of_time_and_date_gives_no_alarm_and_no_wrong_time) {
    struct stroke_case {
        long start_at_ms;  // first reading of the start after 23:50:00.00
        long check_at_ms;  // first reading of the check
    };
    constexpr long last_hundredth = 599'990;  // 23:59:59.99
    const stroke_case cases[] = {
        {0, last_hundredth},          // the check straddles midnight
        {0, last_hundredth - 10},     // ... one reading earlier
        {last_hundredth, 1'200'000},  // the start straddles midnight, the check at 00:10
        {last_hundredth - 10, 1'200'000},
    };
    for (const auto& c : cases) {
        ticking_clock dev;
        dev.set_clock({2026, 3, 4, 3, 23, 50, 0, 0});
        std::int16_t right = 1, final_score = 0;
        game_session game{right, final_score};
        dev.next_reading_at(c.start_at_ms);
        read_start_time(game);
        dev.next_reading_at(c.check_at_ms);
        time_played played;
        SCOPED_TRACE(c.start_at_ms);
        SCOPED_TRACE(c.check_at_ms);
        int score = -1;
        EXPECT_NO_THROW(score = compute_game_score(game, played));
        // Ten minutes played, give or take the seconds cut off at either end; one
        // answer in that time scores the floor.
        const int seconds = played.hours * 3600 + played.minutes * 60 + played.seconds;
        EXPECT_GE(seconds, 599);
        EXPECT_LE(seconds, 601);
        EXPECT_EQ(score, 45);
    }
}
