/*
 * Prepares record rows for the teacher's report: a summary, text escaped for HTML, and the game
 * scores as an SVG chart. Clearing the away marks with as_the_table_counts changes what the chart
 * draws, since it reads them both to pick a day's best game and to style the dots.
 */
#include "server/rules/report.h"

#include <algorithm>
#include <cstdio>

#include "server/rules/progress.h"

namespace server {

// Works on its own copy, so the caller's rows keep their away marks.
std::vector<record_row> as_the_table_counts(std::vector<record_row> rows, bool away_admitted) {
    if (away_admitted)
        for (record_row& row : rows) row.away = false;
    return rows;
}

record::summary build_report(const std::vector<record_row>& rows, const std::vector<std::string>& roster) {
    return record::summarise(rows, roster);
}

// One pass over the input, so the ampersands it adds are not escaped again; calling it on text
// already escaped would double them. Both kinds of quote are covered, so the result can also stand
// inside a quoted attribute.
std::string html_escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string scores_chart_svg(const std::vector<record_row>& rows, int width, int height) {
    // One step along the axis a game, in the order played, so that two games
    // of one moment still lie apart; a day's date stands under its first game.
    std::vector<const record_row*> games;
    for (const record_row& row : rows)
        if (row.kind == "game" && !row.is_left()) games.push_back(&row);
    // Dates written YYYY-MM-DD sort as text in time order. The stable sort keeps games of the same
    // moment in the order of the rows.
    std::stable_sort(games.begin(), games.end(), [](const record_row* a, const record_row* b) {
        return a->date != b->date ? a->date < b->date : a->time < b->time;
    });
    const int left = 48, right = 16, top = 16, bottom = 40;
    const double plot_w = width - left - right, plot_h = height - top - bottom;
    // A single game stands in the middle, which also avoids dividing by zero. With a width of 664
    // the plot is 600 wide, so four games stand at 48, 248, 448 and 648.
    auto x_of = [&](std::size_t k) {
        return left + (games.size() < 2 ? plot_w / 2
                                        : plot_w * static_cast<double>(k) / static_cast<double>(games.size() - 1));
    };
    // SVG's y grows downwards, so the score is turned over: at height 256, 980 lies at 16, 490 at
    // 116 and 0 at 216.
    auto y_of = [&](int score) { return top + plot_h * (1.0 - score / 980.0); };
    char buffer[320];
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                      std::to_string(height) +
                      "\" role=\"img\" aria-label=\"The class's game scores, game by game\">\n";
    for (int score = 0; score <= 980; score += 245) {
        std::snprintf(buffer, sizeof buffer,
                      "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#ccc\"/><text x=\"%d\" y=\"%.1f\" "
                      "font-size=\"11\" text-anchor=\"end\">%d</text>\n",
                      left, y_of(score), width - right, y_of(score), left - 6, y_of(score) + 4, score);
        svg += buffer;
    }
    if (games.empty()) {
        std::snprintf(buffer, sizeof buffer, "<text x=\"%d\" y=\"%d\" font-size=\"14\" text-anchor=\"middle\">",
                      width / 2, height / 2);
        return svg + buffer + "No games yet</text>\n</svg>\n";
    }
    std::string dots, labels;
    std::string line = "<polyline fill=\"none\" stroke=\"#c33\" stroke-width=\"2\" points=\"";
    // Far enough left that the first day always gets its date.
    double last_label = -1e9;
    for (std::size_t first = 0; first < games.size();) {
        std::size_t end = first, best = first;
        // Walks one day's games and keeps the highest that is not away. An away game holds the
        // place only until another kind turns up: away 900, then 400, then 600 gives 600. On a tie
        // the earlier game stays.
        for (; end < games.size() && games[end]->date == games[first]->date; ++end)
            if (!games[end]->away && (games[best]->away || games[end]->score > games[best]->score)) best = end;
        if (!games[best]->away) {  // a day of games kept out of the table alone has no best
            // The line's point is at the best game's own step, so it runs through that game's dot.
            std::snprintf(buffer, sizeof buffer, "%.1f,%.1f ", x_of(best), y_of(games[best]->score));
            line += buffer;
        }
        if (x_of(first) - last_label >= 44) {  // room for a date beside the last one
            last_label = x_of(first);
            // Dropping the first five characters leaves month and day, 03-09 from 2024-03-09.
            std::snprintf(buffer, sizeof buffer,
                          "<text x=\"%.1f\" y=\"%d\" font-size=\"11\" text-anchor=\"middle\">%s</text>\n", x_of(first),
                          height - bottom + 18, games[first]->date.substr(5).c_str());
            labels += buffer;
        }
        // The first game always matches its own date, so end has moved on by at least one and the
        // loop finishes.
        first = end;
    }
    for (std::size_t k = 0; k < games.size(); ++k) {
        const bool away = games[k]->away;
        std::snprintf(buffer, sizeof buffer,
                      "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" %s><title>%s: %d%s</title></circle>\n", x_of(k),
                      y_of(games[k]->score),
                      away ? "fill=\"none\" stroke=\"#36c\"" : "fill=\"#36c\" fill-opacity=\"0.6\"",
                      when_text(games[k]->date, games[k]->time, games[k]->by_arrival).c_str(), games[k]->score,
                      away ? " (played away from the server, not in the table)" : "");
        dots += buffer;
    }
    // Later SVG elements are painted over earlier ones, so the dots lie on top of the line.
    return svg + line + "\"/>\n" + dots + labels + "</svg>\n";
}

}  // namespace server
