/*
 * Summarises record rows per pupil and renders the result as a CSV sheet, an HTML grid or an SVG
 * chart of game scores. build_report makes the summaries that report_csv and report_grid_html
 * print, while scores_chart_svg works straight from the rows. A mark with a negative right means
 * no result yet and is shown as a blank or a dot. Dates and times are compared as text, which
 * gives time order because they are written year first with leading zeros.
 */
#include "server/rules/report.h"

#include <algorithm>
#include <cstdio>

namespace server {

namespace {

// Drops the seconds: 2024-03-09 and 14:05:33 give '2024-03-09 14:05'.
std::string stamp(const record_row& row) { return row.date + " " + row.time.substr(0, 5); }

// Better: more right for the problems asked, then more right.
bool better(int right, int asked, const result_mark& than) {
    if (than.right < 0) return true;
    // Cross-multiplying compares the fractions without rounding: 3/4 against 5/8 is 3 * 8 = 24 to
    // 5 * 4 = 20, so 3/4 wins. On a tie such as 6/6 against 3/3 (18 each) the larger right wins.
    // An asked of 0 counts as 1, so that it does not wipe out the other side.
    const long ours = static_cast<long>(right) * (than.asked ? than.asked : 1);
    const long theirs = static_cast<long>(than.right) * (asked ? asked : 1);
    return ours > theirs || (ours == theirs && right > than.right);
}

std::string mark_text(const result_mark& mark) {
    if (mark.right < 0) return {};
    return std::to_string(mark.right) + "/" + std::to_string(mark.asked);
}

}  // namespace

// Roster pupils come first, in roster order and even without any rows; accounts found only in the
// rows are added after them as they turn up.
std::vector<pupil_report> build_report(const std::vector<record_row>& rows, const std::vector<std::string>& roster) {
    std::vector<pupil_report> report;
    std::map<std::string, std::size_t> place;
    // Finds a pupil's entry or adds it. place holds indexes because growing the vector moves its
    // elements; for the same reason a returned reference is good only until the next call that
    // adds a pupil.
    auto of = [&](const std::string& account) -> pupil_report& {
        auto [at, fresh] = place.emplace(account, report.size());
        if (fresh) {
            report.emplace_back();
            report.back().account = account;
        }
        return report[at->second];
    };
    for (const std::string& name : roster) of(name);
    for (const record_row& row : rows) {
        pupil_report& pupil = of(row.account);
        const std::string when = stamp(row);
        if (pupil.last_activity < when) pupil.last_activity = when;
        // The range test guards the index below, as item 1 goes to slot 0. An exercise row outside
        // it still counts towards last_activity.
        if (row.kind == "exercise" && row.item >= 1 && row.item <= exercise_count) {
            exercise_summary& exercise = pupil.exercises[static_cast<std::size_t>(row.item - 1)];
            ++exercise.runs;
            // The last mark is that of the latest row in the order given, not the latest date, so
            // rows should come in oldest first. An equal result leaves best alone, which keeps the
            // earlier time.
            exercise.last = {row.right, row.asked, when};
            if (better(row.right, row.asked, exercise.best)) exercise.best = exercise.last;
        } else if (row.kind == "quiz") {
            ++pupil.quiz_runs;
            if (better(row.right, row.asked, pupil.quiz_best)) pupil.quiz_best = {row.right, row.asked, when};
        } else if (row.kind == "game") {
            ++pupil.games;
            pupil.best_score = std::max(pupil.best_score, row.score);
        }
    }
    return report;
}

// Header and rows are built by separate loops, so a new column has to go into both at the same
// place. Each exercise takes four columns.
std::string report_csv(const std::vector<pupil_report>& report) {
    std::string sheet = "account";
    for (int k = 1; k <= exercise_count; ++k) {
        const std::string n = std::to_string(k);
        for (const char* column : {" runs", " best", " last", " when"}) {
            sheet += ",exercise ";
            sheet += n;
            sheet += column;
        }
    }
    sheet += ",quiz runs,quiz best,games,best score,last activity\n";
    for (const pupil_report& pupil : report) {
        sheet += csv_field(pupil.account);
        for (const exercise_summary& exercise : pupil.exercises)
            sheet += "," + std::to_string(exercise.runs) + "," + mark_text(exercise.best) + "," +
                     mark_text(exercise.last) + "," + exercise.last.when;
        // A best score of 0 is printed, and only a negative one, which stands for no game, is left
        // blank.
        sheet += "," + std::to_string(pupil.quiz_runs) + "," + mark_text(pupil.quiz_best) + "," +
                 std::to_string(pupil.games) + "," + (pupil.best_score >= 0 ? std::to_string(pupil.best_score) : "") +
                 "," + pupil.last_activity + "\n";
    }
    return sheet;
}

// Each character is looked at once, so the & of an entity just written is not escaped again. Both
// kinds of quote are covered, which lets the result stand inside an attribute as well as in text.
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

std::string report_grid_html(const std::vector<pupil_report>& report) {
    std::string html = "<table class=\"grid\"><thead><tr><th>pupil</th>";
    for (int k = 1; k <= exercise_count; ++k) html += "<th>" + std::to_string(k) + "</th>";
    html += "<th>quiz</th><th>games</th><th>last</th></tr></thead><tbody>\n";
    // Shared by the exercise and quiz columns. The text from mark_text is only digits and a slash,
    // so it goes in without escaping.
    auto cell = [](const result_mark& best, int runs) {
        if (runs == 0 || best.right < 0) return std::string("<td class=\"none\">&middot;</td>");
        // Doubling right avoids a fraction: 3 of 6 gives 6 >= 6 and is half, 2 of 6 gives 4 and is
        // less.
        const char* how = best.right == best.asked ? "all" : 2 * best.right >= best.asked ? "half" : "less";
        return "<td class=\"" + std::string(how) + "\" title=\"" + std::to_string(runs) + " runs, last " +
               html_escaped(best.when) + "\">" + mark_text(best) + "<small>" + std::to_string(runs) +
               "&times;</small></td>";
    };
    for (const pupil_report& pupil : report) {
        html += "<tr><th>" + html_escaped(pupil.account) + "</th>";
        for (const exercise_summary& exercise : pupil.exercises) html += cell(exercise.best, exercise.runs);
        html += cell(pupil.quiz_best, pupil.quiz_runs);
        html += "<td>" + std::to_string(pupil.games) +
                (pupil.best_score >= 0 ? " (" + std::to_string(pupil.best_score) + ")" : std::string()) + "</td>";
        html += "<td>" + html_escaped(pupil.last_activity) + "</td></tr>\n";
    }
    return html + "</tbody></table>\n";
}

// Collects the distinct days on which games were played, then draws grid lines, one dot per game,
// a line through each day's best score and the date labels. Days are spaced evenly by their place
// in the list, so a gap in the calendar does not show.
std::string scores_chart_svg(const std::vector<record_row>& rows, int width, int height) {
    std::vector<std::string> days;
    for (const record_row& row : rows)
        if (row.kind == "game") days.push_back(row.date);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    const int left = 48, right = 16, top = 16, bottom = 40;
    const double plot_w = width - left - right, plot_h = height - top - bottom;
    // A single day sits in the middle, which also avoids dividing by days.size() - 1 = 0.
    auto x_of = [&](std::size_t day) {
        return left + (days.size() < 2 ? plot_w / 2
                                       : plot_w * static_cast<double>(day) / static_cast<double>(days.size() - 1));
    };
    // SVG counts y downwards, so 980 lands at the top margin and 0 at the bottom of the plot. With
    // a height of 300, plot_h is 244 and a score of 490 lands at 16 + 122 = 138.
    auto y_of = [&](int score) { return top + plot_h * (1.0 - score / 980.0); };
    // Reused for each formatted piece. snprintf cuts at 159 characters, so a longer format string
    // could lose its closing tag.
    char buffer[160];
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" width=\"" + std::to_string(width) +
                      "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "\" role=\"img\" aria-label=\"The class's game scores by day\">\n";
    for (int score = 0; score <= 980; score += 245) {
        std::snprintf(buffer, sizeof buffer,
                      "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#ccc\"/><text x=\"%d\" y=\"%.1f\" "
                      "font-size=\"11\" text-anchor=\"end\">%d</text>\n",
                      left, y_of(score), width - right, y_of(score), left - 6, y_of(score) + 4, score);
        svg += buffer;
    }
    if (days.empty()) {
        std::snprintf(buffer, sizeof buffer, "<text x=\"%d\" y=\"%d\" font-size=\"14\" text-anchor=\"middle\">",
                      width / 2, height / 2);
        return svg + buffer + "No games yet</text>\n</svg>\n";
    }
    std::vector<int> best(days.size(), -1);
    std::string dots;
    for (const record_row& row : rows) {
        if (row.kind != "game") continue;
        // days holds the date of every game row, so lower_bound lands on the exact day and the
        // index is in range.
        const auto day = static_cast<std::size_t>(std::lower_bound(days.begin(), days.end(), row.date) - days.begin());
        best[day] = std::max(best[day], row.score);
        std::snprintf(buffer, sizeof buffer,
                      "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\" fill=\"#36c\" fill-opacity=\"0.5\"/>\n", x_of(day),
                      y_of(row.score));
        dots += buffer;
    }
    std::string line = "<polyline fill=\"none\" stroke=\"#c33\" stroke-width=\"2\" points=\"";
    for (std::size_t day = 0; day < days.size(); ++day) {
        std::snprintf(buffer, sizeof buffer, "%.1f,%.1f ", x_of(day), y_of(best[day]));
        line += buffer;
    }
    // SVG paints in document order, so the line of best scores lies over the dots.
    svg += dots + line + "\"/>\n";
    // Rounding up keeps the labels to eight at most: 20 days give a step of 27 / 8 = 3 and labels
    // on days 0, 3 and so on to 18, seven in all.
    const std::size_t step = days.size() > 8 ? (days.size() + 7) / 8 : 1;
    for (std::size_t day = 0; day < days.size(); day += step) {
        // substr(5) leaves the month and day, 03-09 from 2024-03-09; it throws if a date has fewer
        // than five characters.
        std::snprintf(buffer, sizeof buffer,
                      "<text x=\"%.1f\" y=\"%d\" font-size=\"11\" text-anchor=\"middle\">%s</text>\n", x_of(day),
                      height - bottom + 18, days[day].substr(5).c_str());
        svg += buffer;
    }
    return svg + "</svg>\n";
}

}  // namespace server
