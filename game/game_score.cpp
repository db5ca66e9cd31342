// The game's score and clock: the score formula, the time played and the
// two-hour limit with its alarm.
//
// Durations come from the device's steady clock, never from differences of
// the time of day: a clock set back at the end of summer time, or forward by
// hand, changes neither the time played nor when the limit comes. The limit
// still counts hours of the clock as they would have passed from the start
// time of day, so that a game begun at 10:59 ends at 13:00.
#include "game/game_internal.h"
#include "kit/console.h"
#include "kit/palette.h"

using namespace kit;

int clock_hours_played(const game_start_time& start, std::int64_t ms_played) {
    const std::int64_t start_ms =
        ((start.hour * 60LL + start.minute) * 60 + start.second) * 1000 + start.hundredths * 10LL;
    return static_cast<int>((start_ms + ms_played) / 3'600'000) - start.hour;
}

std::int64_t ms_since_start(const game_start_time& start) {
    const std::int64_t ms = steady_ms() - start.steady_ms;
    return ms > 0 ? ms : 0;
}

// The time and the date of one moment. Were they read once each, midnight could
// fall between the two readings and pair the last second of a day with the date
// of the next; when the date has changed meanwhile, the time is read again.
void read_clock(time_of_day& now, calendar_date& today) {
    today = get_date();
    now = get_time();
    const calendar_date after = get_date();
    if (after.day != today.day) {
        today = after;
        now = get_time();
    }
}

namespace {

void sound_time_alarm() {
    text_color(red);
    for (int k = 0; k < 10; ++k) {
        sound(800);  // the alarm sounds with sound off too
        write_at(2, 2, "to much time has passed...");
        delay(380);
        sound(400);
        write_at(2, 2, "                        ");
        delay(40);
        no_sound();
    }
    clear_window();
    end_program(0);
}

}  // namespace

void check_time_limit(const game_start_time& start, std::int64_t ms_played) {
    if (clock_hours_played(start, ms_played) > 2) sound_time_alarm();
}

int compute_game_score(game_session& game, time_played& played) {
    const std::int64_t ms = ms_since_start(game.start);
    check_time_limit(game.start, ms);
    // Within the limit the time played is under three hours, well inside 16 bits.
    const auto elapsed = static_cast<std::uint16_t>(ms / 1000);
    played.hours = elapsed / 3600;
    played.minutes = (elapsed - 3600 * played.hours) / 60;
    played.seconds = elapsed - 3600 * played.hours - 60 * played.minutes;
    const int score = score_for(game.right_answers, elapsed);
    game.running_score = static_cast<std::int16_t>(score);
    return score;
}

void read_start_time(game_session& game) {
    game.start.steady_ms = steady_ms();
    const time_of_day now = get_time();
    game.start.hour = now.hour;
    game.start.minute = now.minute;
    game.start.second = now.second;
    game.start.hundredths = now.hundredths;
}
