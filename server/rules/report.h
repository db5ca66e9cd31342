// What each pupil did, for the teacher: the record's summary
// (record/record_summary.h) as a sheet, as a grid (one row a pupil, one cell
// an exercise, see progress.h), and the class's scores over time as an SVG chart. Pure: rows
// in, text out.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "record/record_summary.h"
#include "server/rules/record_rules.h"

namespace server {

inline constexpr int exercise_count = record::exercise_count;

// The rows as the class's table counted them: a class that lets games played
// away from the server into its table counts them as any other, so their mark
// is taken off; else each keeps it and is never a pupil's best game (in the
// report, the grid and the chart), only one of their games.
std::vector<record_row> as_the_table_counts(std::vector<record_row> rows, bool away_admitted);

// The class's summary: a report a pupil of `roster` (in its order, those
// with no record too), then any other account found in the rows. Rows come
// oldest first.
record::summary build_report(const std::vector<record_row>& rows, const std::vector<std::string>& roster);

// The report as one sheet, the same as scoreclean --report --csv gives.
inline std::string report_csv(const record::summary& report) { return record::summary_sheet(report); }

// Escapes text for HTML (& < > " ').
std::string html_escaped(std::string_view text);

// The class's games as an SVG chart: each game's score as a dot, one step
// along the axis a game in the order played (no two dots on one another), the
// date under each day's first game, each day's best joined by a line; a game
// played away from the server and kept out of the table a hollow dot that
// says so, never a day's best; `width` x `height` pixels.
std::string scores_chart_svg(const std::vector<record_row>& rows, int width, int height);

}  // namespace server
