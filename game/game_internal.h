// What the pieces of the timed game share: the state of one game, the bars
// and pop-ups around every problem, the score and the clock, the problems of
// the fourteen kinds and the post-game screens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/game_check.h"
#include "game/game_rules.h"
#include "game/high_score_file.h"
#include "kit/console.h"
#include "kit/screen_kit.h"

// The problem window; positions of problems are relative to it.
constexpr kit::screen_rect game_window_rect{16, 5, 64, 17};

// The clock when the first problem was shown: the time of day, and the
// steady clock from which the time played is measured.
struct game_start_time {
    int hour = 0, minute = 0, second = 0, hundredths = 0;
    std::int64_t steady_ms = 0;
};

// One game, from the name to the last screen.
struct game_session {
    game_session(std::int16_t& right, std::int16_t& score) : right_answers(right), final_score(score) {}
    std::int16_t& right_answers;
    std::int16_t& final_score;
    std::string player_name;  // code page 437
    std::int16_t running_score = 0;
    game_start_time start{};
    long seconds_played = 0;  // at the final score
    int answered = 0;         // problems answered so far, for the record of a game left with Esc
    // The game the class server issued (its problems drawn from its seed),
    // and the answers as typed, in order, which go with its result.
    std::optional<kit::issued_game> issued;
    std::vector<typed_answer> answers;
};

struct time_played {
    int hours = 0, minutes = 0, seconds = 0;
};

// ---- game_score.cpp
// How far the hour of the clock has advanced since the start, after
// `ms_played`: the hour of the start time of day plus the time played,
// counted on past midnight (23:50 plus 20 minutes is hour 24).
int clock_hours_played(const game_start_time& start, std::int64_t ms_played);
// Milliseconds since the start, on the steady clock.
std::int64_t ms_since_start(const game_start_time& start);
// The alarm and the end of the program when the hour has advanced by more than two.
void check_time_limit(const game_start_time& start, std::int64_t ms_played);
// The time of day and the date of one moment (read again when midnight falls between).
void read_clock(kit::time_of_day& now, kit::calendar_date& today);

// Reads the clock, checks the time limit, and gives the score and the time played;
// the running score becomes the score.
int compute_game_score(game_session& game, time_played& played);
void read_start_time(game_session& game);

// ---- game_screen.cpp
void draw_title_bar();
void draw_prompt_bar();
void draw_enter_bar();
void select_game_window();
void draw_game_screen();
void show_game_intro(game_session& game);
void read_player_name(std::string& name);
void show_game_right_box(game_session& game, int i);
void show_game_wrong_box(int i);
void close_game_wrong_box();
void run_game_problem(game_session& game, const game_problem& problem, int i);

// ---- game_entries.cpp
// Each reads at the cursor and gives the typed text, or nothing after Esc.
std::optional<std::string> read_decimal_answer(int limit);
std::optional<std::string> read_exponent_answer(bool show_cursor);
std::optional<std::string> read_factor_answer(bool comma_allowed);

// ---- game_problems.cpp
// A problem drawn, answered and judged; `answered` is false after Esc.
struct judged_problem {
    bool answered = false;
    bool right = false;
    std::string expected;         // the expected answer (the exponent for kinds 7 and 8)
    std::string expected_factor;  // kinds 7 and 8
    typed_answer typed;           // the fields as typed
    std::string shown;            // the problem as the record has it
};
// Draws the problem in the game window, reads and judges the answer; a right
// answer of kinds 7 and 8 is rewritten in tidy form.
judged_problem ask_game_problem(const game_problem& problem);
// Writes the expected answer into the Wrong pop-up.
void write_expected_answer(int kind, const judged_problem& problem);

// ---- game_results.cpp
void show_time_played(const time_played& played, int shown_score, int right_answers);
// Merges the player into pfile.dat and saves; false (after a message) when the file failed.
bool store_game_result(const game_session& game, high_score_table& table);
void run_post_game_menu(const game_session& game, const high_score_table& table);
void show_best_players(const high_score_table& table);
// Prints the score; true when the printout went out.
bool print_score(const game_session& game);
