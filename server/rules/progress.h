// What each pupil needs, for the teacher: a level per pupil and exercise
// from the recent runs, the pupils who seem stuck now and why, the class's
// hardest exercises, the time spent per pupil and week, and one pupil's runs
// of an exercise as a chart. Pure: record rows (oldest first) and today's
// date in, values and text out.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "server/rules/record_rules.h"
#include "server/rules/report.h"
#include "server/rules/result_rules.h"

namespace server {

// When the teacher's pages say a line was made: at its own date and time
// (the pupil's device's clock), unless that is not plausible beside when the
// server took the line in: later than the arrival by more than the clock's
// skew the checks allow, or earlier by more than `plausible_days` (results
// kept while the server was away come in days later, at the next start; a
// device whose clock was reset says 2002). Then it is the arrival, and the
// pages mark it "(received)". A line stored before arrivals were kept has
// its own date.
inline constexpr int plausible_days = 28;
bool plausibly_dated(const record_row& row);
// The rows with those dates (by_arrival where it is the arrival), oldest
// first by them; rows of one moment stay in their order. Everything below
// takes its rows so.
std::vector<record_row> dated_rows(std::vector<record_row> rows);
bool any_by_arrival(const std::vector<record_row>& rows);
// "YYYY-MM-DD HH:MM", then " (received)" for an arrival; and what the mark means.
std::string when_text(const std::string& date, const std::string& time, bool by_arrival);
extern const char* const received_note;

// The exercises' names as the teacher's pages give them, 1 to 7: the number
// and the practice menu's name (record::exercise_name).
extern const std::array<std::string, exercise_count> exercise_names;

enum class level { not_started, practising, secure, mastered };
const char* level_name(level of);  // "not started", "practising", "secure", "mastered"
// The rule, in words, for the pages and the guide.
extern const char* const level_rule;
// From a pupil's runs of one exercise, oldest first:
// - not started: no run;
// - mastered: each of the last three runs finished with every answer right;
// - secure: each of the last two runs had at least 80% right;
// - practising: any other.
level exercise_level(const std::vector<record_row>& runs);

struct pupil_levels {
    std::string account;
    std::array<level, exercise_count> levels{};
    std::array<int, exercise_count> runs{};
};
// One a pupil of the roster (in its order), then any other account in the rows.
std::vector<pupil_levels> class_levels(const std::vector<record_row>& rows, const std::vector<std::string>& roster);

// The class's grid as an HTML table: a row a pupil of `levels`, a column an
// exercise by name, each cell the level in words (its class gives the
// colour) with the last run beside the best and the runs from `report`; then
// the quiz, the games and the last activity. A name in `links` leads to its address.
std::string class_grid_html(const std::vector<pupil_levels>& levels, const record::summary& report,
                            const std::map<std::string, std::string>& links);

// Where an answer line's problem was asked, as the teacher's pages name it:
// an exercise by its name, "the game (3 ...)" with the exercise its problem
// comes from, "the quiz".
std::string answer_place(const record_row& row);

// A pupil who seems stuck now: within the last `recent_days` days up to
// `today` (YYYY-MM-DD), any of
// - the last answers wrong, `wrong_in_a_row` or more of them in a row;
//   (of the exercises, the game and the quiz);
// - the help opened at `helps_of_last` or more of the last four answers to
//   an exercise's problems (nothing else has a help);
// - less than half right in each of the last two runs of one exercise;
// - the help opened for at least half of the answers in each of the last two runs;
// - two or more of the last three runs left before their end.
inline constexpr int wrong_in_a_row = 4;
inline constexpr int helps_of_last = 3;
inline constexpr int recent_days = 14;
struct stuck_pupil {
    std::string account;
    std::vector<std::string> reasons;  // in a teacher's words
};
std::vector<stuck_pupil> pupils_needing_help(const std::vector<record_row>& rows, const std::string& today);

// Each exercise the class has run, with the share of right answers over all
// its runs, the hardest (least right) first.
struct exercise_difficulty {
    int item = 0;
    int right = 0, asked = 0, runs = 0, pupils = 0;
};
std::vector<exercise_difficulty> hardest_exercises(const std::vector<record_row>& rows);

// The problems most often answered wrong (each answered at least twice in
// one place: an exercise, the game, the quiz), the most wrong first, at most `most`.
struct problem_difficulty {
    int item = 0;
    std::string place;  // answer_place
    std::string problem;
    int wrong = 0, answers = 0, pupils = 0;
};
std::vector<problem_difficulty> hardest_problems(const std::vector<record_row>& rows, std::size_t most);

// The Mondays of the `weeks` weeks up to the one of `today`, oldest first,
// and each account's seconds in each of them (games, exercises and quizzes;
// an answer's seconds are already in its run's).
std::vector<std::string> week_mondays(const std::string& today, int weeks);
struct pupil_time {
    std::string account;
    std::vector<int> seconds;  // one a week of week_mondays
};
std::vector<pupil_time> time_per_week(const std::vector<record_row>& rows, const std::vector<std::string>& roster,
                                      const std::vector<std::string>& mondays);
// "1 h 05 min", "12 min", "40 s", "" for none.
std::string duration_text(int seconds);

// One pupil's runs of exercise `item` as an SVG chart: each run's share of
// right answers in its order (one step each, so no two dots lie on one
// another), the levels' thresholds drawn across.
std::string exercise_chart_svg(const std::vector<record_row>& rows, int item, int width, int height);

// The day `days` before a YYYY-MM-DD date (negative: after); the date as given when it is not one.
std::string days_before(const std::string& date, int days);

}  // namespace server
