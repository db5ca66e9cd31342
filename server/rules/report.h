// What each pupil did, for the teacher: per account, each exercise's runs
// with the best and the last result and when; the quiz's best; games played
// and the best score; the last activity. Beside it the same as a grid (one
// row a pupil, one cell an exercise) and the class's scores over time as an
// SVG chart. Pure: rows in, text out.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "server/rules/record_rules.h"

namespace server {

inline constexpr int exercise_count = 7;

struct result_mark {
    int right = -1;  // -1: none yet
    int asked = 0;
    std::string when;  // "YYYY-MM-DD HH:MM"
};

struct exercise_summary {
    int runs = 0;
    result_mark best, last;
};

struct pupil_report {
    std::string account;
    std::array<exercise_summary, exercise_count> exercises{};
    int quiz_runs = 0;
    result_mark quiz_best;
    int games = 0;
    int best_score = -1;
    std::string last_activity;  // "YYYY-MM-DD HH:MM", empty when none
};

// One report a pupil of `roster` (in its order, those with no record too),
// then any other account found in the rows. Rows come oldest first.
std::vector<pupil_report> build_report(const std::vector<record_row>& rows, const std::vector<std::string>& roster);

// The report as one sheet: a header line, then a line a pupil.
std::string report_csv(const std::vector<pupil_report>& report);

// Escapes text for HTML (& < > " ').
std::string html_escaped(std::string_view text);

// The grid as an HTML table: a cell an exercise, coloured by how the best
// run went (all right, half or more, less), with the runs and the last date.
std::string report_grid_html(const std::vector<pupil_report>& report);

// The class's games as an SVG chart: each game's score as a dot over its
// day, the day's best joined by a line; `width` x `height` pixels.
std::string scores_chart_svg(const std::vector<record_row>& rows, int width, int height);

}  // namespace server
