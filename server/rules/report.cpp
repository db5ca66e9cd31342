#include "server/rules/report.h"

#include <algorithm>
#include <cstdio>

namespace server {

namespace {

std::string mark_text(const record::run_result& mark) {
    return std::to_string(mark.right) + "/" + std::to_string(mark.asked);
}

std::string stamp(const record::run_result& mark) { return mark.date + " " + mark.time.substr(0, 5); }

}  // namespace

record::summary build_report(const std::vector<record_row>& rows, const std::vector<std::string>& roster) {
    return record::summarise(rows, roster);
}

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

std::string report_grid_html(const record::summary& report) {
    std::string html = "<table class=\"grid\"><thead><tr><th>pupil</th>";
    for (int k = 1; k <= exercise_count; ++k) html += "<th>" + std::to_string(k) + "</th>";
    html += "<th>quiz</th><th>games</th><th>last</th></tr></thead><tbody>\n";
    // A cell: the best finished run, coloured by how it went (all right,
    // half or more, less); a dot before any run, "left" when every run was.
    auto cell = [](const record::activity_summary& runs) {
        if (runs.runs == 0) return std::string("<td class=\"none\">&middot;</td>");
        const std::string title = "title=\"" + std::to_string(runs.runs) + " runs, " + std::to_string(runs.left) +
                                  " left, last " + html_escaped(stamp(runs.last)) + "\"";
        if (!runs.has_best)
            return "<td class=\"less\" " + title + ">left<small>" + std::to_string(runs.runs) + "&times;</small></td>";
        const record::run_result& best = runs.best;
        const char* how = best.right == best.asked ? "all" : 2 * best.right >= best.asked ? "half" : "less";
        return "<td class=\"" + std::string(how) + "\" " + title + ">" + mark_text(best) + "<small>" +
               std::to_string(runs.runs) + "&times;</small></td>";
    };
    for (const record::account_summary& pupil : report.accounts) {
        html += "<tr><th>" + html_escaped(pupil.account) + "</th>";
        for (int k = 1; k <= exercise_count; ++k) html += cell(pupil.exercises[static_cast<std::size_t>(k)]);
        html += cell(pupil.quiz);
        html += "<td>" + std::to_string(pupil.game.runs) +
                (pupil.game.has_best ? " (" + std::to_string(pupil.game.best.score) + ")" : std::string()) + "</td>";
        html += "<td>" + (pupil.any ? html_escaped(stamp(pupil.last)) : std::string()) + "</td></tr>\n";
    }
    return html + "</tbody></table>\n";
}

std::string scores_chart_svg(const std::vector<record_row>& rows, int width, int height) {
    std::vector<std::string> days;
    for (const record_row& row : rows)
        if (row.kind == "game" && !row.is_left()) days.push_back(row.date);
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    const int left = 48, right = 16, top = 16, bottom = 40;
    const double plot_w = width - left - right, plot_h = height - top - bottom;
    auto x_of = [&](std::size_t day) {
        return left + (days.size() < 2 ? plot_w / 2
                                       : plot_w * static_cast<double>(day) / static_cast<double>(days.size() - 1));
    };
    auto y_of = [&](int score) { return top + plot_h * (1.0 - score / 980.0); };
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
        if (row.kind != "game" || row.is_left()) continue;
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
    svg += dots + line + "\"/>\n";
    const std::size_t step = days.size() > 8 ? (days.size() + 7) / 8 : 1;
    for (std::size_t day = 0; day < days.size(); day += step) {
        std::snprintf(buffer, sizeof buffer,
                      "<text x=\"%.1f\" y=\"%d\" font-size=\"11\" text-anchor=\"middle\">%s</text>\n", x_of(day),
                      height - bottom + 18, days[day].substr(5).c_str());
        svg += buffer;
    }
    return svg + "</svg>\n";
}

}  // namespace server
