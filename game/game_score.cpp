// The game's score and clock: the score formula, the time played and the
// two-hour limit with its alarm.
#include "game/game_internal.h"
#include "kit/console.h"

using namespace kit;

int score_for(int right_answers, std::uint16_t elapsed_seconds) {
    const int score = 70 * right_answers - 2 * static_cast<int>(elapsed_seconds);
    return score < 45 * right_answers ? 45 * right_answers : score;
}

int hours_played(int start_hour, int start_day, int hour, int day) {
    // Past midnight the day of the month has changed and the hour starts again from 0.
    if (day != start_day) hour += 24;
    return hour - start_hour;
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
    text_color(4);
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

void check_time_limit(const game_start_time& start, int hour, int day) {
    if (hours_played(start.hour, start.day, hour, day) > 2) sound_time_alarm();
}

int compute_game_score(game_session& game, time_played& played) {
    time_of_day now{};
    calendar_date today{};
    read_clock(now, today);
    check_time_limit(game.start, now.hour, today.day);
    const int hour = today.day != game.start.day ? now.hour + 24 : now.hour;
    const auto elapsed = static_cast<std::uint16_t>(
        3600 * (hour - game.start.hour) + 60 * (now.minute - game.start.minute) + (now.second - game.start.second));
    played.hours = elapsed / 3600;
    played.minutes = (elapsed - 3600 * played.hours) / 60;
    played.seconds = elapsed - 3600 * played.hours - 60 * played.minutes;
    const int score = score_for(game.right_answers, elapsed);
    game.running_score = static_cast<std::int16_t>(score);
    return score;
}

void read_start_time(game_session& game) {
    time_of_day now{};
    calendar_date today{};
    read_clock(now, today);
    game.start = {now.hour, now.minute, now.second, today.day};
}
