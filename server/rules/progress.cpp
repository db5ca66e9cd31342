/*
 * Turns record lines into what a teacher sees: levels, a class table, pupils who may need help,
 * hard exercises and problems, time per week and a chart. dated_rows comes first: it replaces
 * implausible dates by the arrival time and sorts the rows. The functions that speak of the last
 * runs or answers take the order of their input as the order in time and do not sort it
 * themselves. Dates are compared as YYYY-MM-DD text and become day numbers for arithmetic. The
 * rows come in as arguments; no results are kept between calls.
 */
#include "server/rules/progress.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

namespace server {

// Exercises count from 1 and this array from 0: exercise k stands at k - 1, with its number in
// front of its name.
const std::array<std::string, exercise_count> exercise_names = [] {
    std::array<std::string, exercise_count> names;
    for (int k = 1; k <= exercise_count; ++k)
        names[static_cast<std::size_t>(k - 1)] = std::to_string(k) + " " + record::exercise_name(k);
    return names;
}();

// These words describe what exercise_level tests, through all_right and mostly_right; a change to
// one needs the same change to the other.
const char* const level_rule =
    "Mastered: each of the last three runs finished with every answer right. Secure: each of the last two runs "
    "had at least 80% right. Practising: the exercise was run, but not yet so. Not started: no run yet.";

namespace {

// The range test is what lets class_levels and hardest_exercises use item - 1 as an index.
bool is_run(const record_row& row) { return row.kind == "exercise" && row.item >= 1 && row.item <= exercise_count; }

// A number out of range takes the nearest exercise, so 0 gives the name of the first, and the
// index stays inside the array.
const std::string& exercise_name_of(int item) {
    return exercise_names[static_cast<std::size_t>(std::clamp(item, 1, exercise_count) - 1)];
}

// Without asked > 0 a run with no answers would pass as 0 of 0. A run that was left does not
// count, even with every answer right.
bool all_right(const record_row& row) { return row.asked > 0 && row.right == row.asked && row.ended == "finished"; }
// 80% in whole numbers, with no rounding: 8 of 10 gives 40 >= 40 and passes, 7 of 9 gives 35 >= 36
// and does not. How the run ended plays no part.
bool mostly_right(const record_row& row) { return row.asked > 0 && row.right * 5 >= row.asked * 4; }
// Exactly half is not under half: 5 of 10 gives 10 < 10, which is false.
bool under_half(const record_row& row) { return row.asked > 0 && row.right * 2 < row.asked; }

// Days since 1970-01-01 of a YYYY-MM-DD date (the proleptic Gregorian calendar); false when it is not one.
bool day_number(const std::string& date, long& days) {
    int y = 0, m = 0, d = 0;
    if (date.size() != 10 || std::sscanf(date.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 ||
        d > 31)
        return false;
    // The year is taken to begin in March, so that the leap day falls at its end; January and
    // February belong to the year before.
    y -= m <= 2;
    // 400 years always have 146097 days. The 399 makes the division round down for negative years.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // The day within the year that began in March. For 1970-01-01 the year is 1969, era 4, yoe 369
    // and doy 306; doe is then 135080, and 4 * 146097 + 135080 - 719468 gives 0.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    days = era * 146097 + doe - 719468;
    return true;
}

// The inverse of day_number, with the same years from March; the two share the constants 719468
// and 146097 and must change together.
std::string date_of(long days) {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long doe = days - era * 146097;
    // Takes the leap days out before dividing by 365, so that the last day of a leap year does not
    // spill into the next one.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const long d = doy - (153 * mp + 2) / 5 + 1;
    const long m = mp + (mp < 10 ? 3 : -9);
    // January and February go back to the calendar year they belong to, undoing the shift made in
    // day_number.
    const long y = yoe + era * 400 + (m <= 2);
    char text[64];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", y, m, d);
    return text;
}

// The Monday of a date's week.
std::string monday_of(const std::string& date) {
    long days = 0;
    if (!day_number(date, days)) return {};
    // The added 7 keeps the remainder from being negative for days before 1970. Day 4, 1970-01-05,
    // gives (4 + 7 + 3) % 7 = 0, a Monday.
    const long weekday = ((days % 7) + 7 + 3) % 7;  // 1970-01-01 was a Thursday; 0 is Monday
    return date_of(days - weekday);
}

// A run that was left shows the word alone, without its figures; others read like "7/10".
std::string mark_text(const record::run_result& mark) {
    return mark.left ? std::string("left") : std::to_string(mark.right) + "/" + std::to_string(mark.asked);
}

std::string stamp(const record::run_result& mark) { return when_text(mark.date, mark.time, mark.by_arrival); }

// Seconds since 1970 of a local date and time, as both the pupil's line and
// the server's arrival are; false when they are none.
bool moment_of(const std::string& date, const std::string& time, long long& at) {
    long days = 0;
    int h = 0, m = 0, s = 0;
    if (!day_number(date, days) || time.size() != 8 || std::sscanf(time.c_str(), "%2d:%2d:%2d", &h, &m, &s) != 3)
        return false;
    // Local time counted as if each day had 86400 seconds: good for comparing two local times, but
    // not a true Unix time.
    at = days * 86400LL + h * 3600LL + m * 60LL + s;
    return true;
}

}  // namespace

// hardest_problems also uses this text as part of its key, so two places given the same words
// would be counted as one.
std::string answer_place(const record_row& row) {
    if (row.kind == record::quiz_answer) return "the quiz";
    if (row.kind == record::game_answer) return "the game (" + exercise_name_of(row.item) + ")";
    return exercise_name_of(row.item);
}

// Explains the mark that when_text adds; any_by_arrival tells whether a set of rows needs it.
const char* const received_note =
    "A time marked (received) is when the server received the result: the clock of the pupil's device was wrong.";

// Compares the line's own time with its arrival. It may be ahead by at most clock_skew_seconds and
// behind by at most plausible_days, both limits included.
bool plausibly_dated(const record_row& row) {
    long long own = 0, arrived = 0;
    if (row.arrived.size() != 19 || !moment_of(row.arrived.substr(0, 10), row.arrived.substr(11), arrived))
        return true;  // a line of before: its own date is all there is
    // The arrival is readable here and the line's own date is not, so false makes dated_rows use
    // the arrival.
    if (!moment_of(row.date, row.time, own)) return false;
    return own <= arrived + clock_skew_seconds && own >= arrived - plausible_days * 86400LL;
}

std::vector<record_row> dated_rows(std::vector<record_row> rows) {
    for (record_row& row : rows)
        if (!plausibly_dated(row)) {
            // Cutting at 10 and 11 holds because plausibly_dated gives false only for an arrival
            // of 19 characters, "YYYY-MM-DD HH:MM:SS".
            row.date = row.arrived.substr(0, 10);
            row.time = row.arrived.substr(11);
            row.by_arrival = true;
        }
    // Zero-padded dates and times sort correctly as text. The sort is stable, so lines of the same
    // second keep the order they came in, which matters to whatever looks at the last runs.
    std::stable_sort(rows.begin(), rows.end(), [](const record_row& a, const record_row& b) {
        return a.date != b.date ? a.date < b.date : a.time < b.time;
    });
    return rows;
}

bool any_by_arrival(const std::vector<record_row>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const record_row& row) { return row.by_arrival; });
}

std::string when_text(const std::string& date, const std::string& time, bool by_arrival) {
    // Drops the seconds: "09:05:30" is shown as "09:05".
    return date + " " + time.substr(0, 5) + (by_arrival ? " (received)" : "");
}

std::string days_before(const std::string& date, int days) {
    long number = 0;
    // A text that is no date comes back unchanged. Going through day numbers takes care of months
    // and leap years: one day before 2024-03-01 is 2024-02-29.
    if (!day_number(date, number)) return date;
    return date_of(number - days);
}

const char* level_name(level of) {
    switch (of) {
        case level::not_started:
            return "not started";
        case level::practising:
            return "practising";
        case level::secure:
            return "secure";
        case level::mastered:
            return "mastered";
    }
    return "";
}

// Expects the runs of one pupil at one exercise, oldest first.
level exercise_level(const std::vector<record_row>& runs) {
    if (runs.empty()) return level::not_started;
    const std::size_t n = runs.size();
    // Mastered is tested before secure, since runs that are all right pass both. 10/10, 10/10,
    // 8/10 is secure; a 7/10 after that makes it practising. The size test guards the step back
    // from the end, and a single perfect run is still practising.
    if (n >= 3 && std::all_of(runs.end() - 3, runs.end(), all_right)) return level::mastered;
    if (n >= 2 && std::all_of(runs.end() - 2, runs.end(), mostly_right)) return level::secure;
    return level::practising;
}

std::vector<pupil_levels> class_levels(const std::vector<record_row>& rows, const std::vector<std::string>& roster) {
    // The roster's order comes first; accounts that appear only in the rows follow, in the order
    // of their first line, so their work is not lost from the table.
    std::vector<std::string> accounts = roster;
    for (const record_row& row : rows)
        if (std::find(accounts.begin(), accounts.end(), row.account) == accounts.end()) accounts.push_back(row.account);
    std::map<std::string, std::array<std::vector<record_row>, exercise_count>> runs;
    // Rows are added in the order given, so exercise_level sees the oldest first only if the rows
    // came sorted.
    for (const record_row& row : rows)
        if (is_run(row)) runs[row.account][static_cast<std::size_t>(row.item - 1)].push_back(row);
    std::vector<pupil_levels> levels;
    for (const std::string& account : accounts) {
        pupil_levels pupil{account, {}, {}};
        for (std::size_t k = 0; k < static_cast<std::size_t>(exercise_count); ++k) {
            // For a pupil without runs the lookup creates empty lists, which exercise_level reads
            // as not started.
            const std::vector<record_row>& of = runs[account][k];
            pupil.levels[k] = exercise_level(of);
            pupil.runs[k] = static_cast<int>(of.size());
        }
        levels.push_back(pupil);
    }
    return levels;
}

std::string class_grid_html(const std::vector<pupil_levels>& levels, const record::summary& report,
                            const std::map<std::string, std::string>& links) {
    std::string html = "<table class=\"levels\" id=\"levels\"><thead><tr><th scope=\"col\">pupil</th>";
    for (const std::string& name : exercise_names) html += "<th scope=\"col\">" + html_escaped(name) + "</th>";
    html += "<th scope=\"col\">quiz</th><th scope=\"col\">games</th><th scope=\"col\">last</th></tr></thead><tbody>\n";
    for (const pupil_levels& pupil : levels) {
        // An account without a link is shown as plain text. Names and links are escaped before
        // they enter the page.
        const auto link = links.find(pupil.account);
        const std::string name = html_escaped(pupil.account);
        html += "<tr><th scope=\"row\">" +
                (link == links.end() ? name : "<a href=\"" + html_escaped(link->second) + "\">" + name + "</a>") +
                "</th>";
        const auto found =
            std::find_if(report.accounts.begin(), report.accounts.end(),
                         [&](const record::account_summary& one) { return one.account == pupil.account; });
        // Stands in for a pupil the report does not know, so that the code below can read zero
        // runs instead of testing for a missing summary. It must live as long as the reference to
        // it.
        const record::account_summary none{};
        const record::account_summary& runs = found == report.accounts.end() ? none : *found;
        for (std::size_t k = 0; k < pupil.levels.size(); ++k) {
            std::string word = level_name(pupil.levels[k]);
            // The class is the level's name with a hyphen, "not started" giving "not-started", so
            // renaming a level also changes the class a style sheet has to match.
            std::string css = word;
            std::replace(css.begin(), css.end(), ' ', '-');
            html.append("<td class=\"").append(css).append("\">").append(word);
            // The last run beside the best, so that one good run long ago does not hide today's.
            const record::activity_summary& of = runs.exercises[k + 1];
            // The report's exercises are indexed by exercise number, the levels from 0, hence the
            // k + 1 above.
            if (of.runs > 0)
                html += "<small>last " + mark_text(of.last) +
                        (of.has_best ? " &middot; best " + mark_text(of.best) : std::string()) + "</small><small>" +
                        std::to_string(of.runs) + (of.runs == 1 ? " run" : " runs") + "</small>";
            html += "</td>";
        }
        const record::activity_summary& quiz = runs.quiz;
        html += quiz.runs == 0
                    ? std::string("<td class=\"not-started\">&middot;</td>")
                    : "<td>last " + mark_text(quiz.last) +
                          (quiz.has_best ? "<small>best " + mark_text(quiz.best) + "</small>" : std::string()) +
                          "</td>";
        html += "<td class=\"num\">" + std::to_string(runs.game.runs) +
                (runs.game.has_best ? " (best " + std::to_string(runs.game.best.score) + ")" : std::string()) + "</td>";
        // A pupil with no activity gets an empty cell; the stamp carries the (received) mark when
        // it applies.
        html += "<td>" + (runs.any ? html_escaped(stamp(runs.last)) : std::string()) + "</td></tr>\n";
    }
    return html + "</tbody></table>\n";
}

std::vector<stuck_pupil> pupils_needing_help(const std::vector<record_row>& rows, const std::string& today) {
    // This day itself is outside the window and today is inside, so exactly recent_days days
    // count. With 14 days and today 2024-05-20, since is 2024-05-06 and the first day counted is
    // 2024-05-07.
    const std::string since = days_before(today, recent_days);
    std::vector<std::string> order;
    std::map<std::string, std::vector<record_row>> recent;   // exercise runs and quizzes
    std::map<std::string, std::vector<record_row>> answers;  // answers to the exercises' problems
    for (const record_row& row : rows) {
        if (row.date <= since || row.date > today) continue;
        if (row.kind != "exercise" && row.kind != "quiz" && !row.is_answer()) continue;
        // Must run before the row is stored: an account found in neither map is new, and order
        // keeps the pupils as they first appear.
        if (!recent.count(row.account) && !answers.count(row.account)) order.push_back(row.account);
        (row.is_answer() ? answers : recent)[row.account].push_back(row);
    }
    std::vector<stuck_pupil> stuck;
    for (const std::string& account : order) {
        const std::vector<record_row>& runs = recent[account];
        const std::vector<record_row>& given = answers[account];
        stuck_pupil pupil{account, {}};
        int wrong = 0;
        // Counts back from the newest answer and stops at the first that is not wrong, so one
        // right answer clears the streak.
        for (auto answer = given.rbegin(); answer != given.rend() && answer->ended == "wrong"; ++answer) ++wrong;
        if (wrong >= wrong_in_a_row)
            pupil.reasons.push_back("the last " + std::to_string(wrong) + " answers wrong, the last in " +
                                    answer_place(given.back()));
        // Only an exercise's problems have a help to open.
        std::vector<const record_row*> helpable;
        // The pointers lead into the answers map, which is not changed while they are in use.
        for (const record_row& row : given)
            if (row.kind == record::exercise_answer) helpable.push_back(&row);
        // With fewer than four such answers this sign is not looked at, so a pupil who has just
        // begun is not named for it.
        if (helpable.size() >= 4) {
            const auto helped =
                std::count_if(helpable.end() - 4, helpable.end(), [](const record_row* row) { return row->helps > 0; });
            if (helped >= helps_of_last)
                pupil.reasons.push_back("opened the help at " + std::to_string(helped) + " of the last 4 answers");
        }
        for (int item = 1; item <= exercise_count; ++item) {
            std::vector<record_row> of;
            for (const record_row& row : runs)
                if (row.kind == "exercise" && row.item == item) of.push_back(row);
            // The two runs must be of the same exercise, though runs of others may lie between
            // them.
            if (of.size() >= 2 && under_half(of[of.size() - 1]) && under_half(of[of.size() - 2]))
                pupil.reasons.push_back(std::string("less than half right in each of the last two runs of ") +
                                        exercise_names[static_cast<std::size_t>(item - 1)]);
        }
        // At least half: 5 helps in 10 answers give 10 >= 10. Here the last two runs of whatever
        // kind count, quizzes included.
        auto helped = [](const record_row& row) { return row.asked > 0 && row.helps * 2 >= row.asked; };
        if (runs.size() >= 2 && helped(runs[runs.size() - 1]) && helped(runs[runs.size() - 2]))
            pupil.reasons.push_back("opened the help for half of the answers or more in each of the last two runs");
        // With fewer than three runs the window shrinks to what there is, so the step back from
        // the end stays inside the list; two runs, both left, read as "left 2 of the last 2".
        const std::size_t last = std::min<std::size_t>(3, runs.size());
        const auto left = std::count_if(runs.end() - static_cast<long>(last), runs.end(),
                                        [](const record_row& row) { return row.ended == "left"; });
        if (left >= 2)
            pupil.reasons.push_back("left " + std::to_string(left) + " of the last " + std::to_string(last) +
                                    " runs before their end");
        if (!pupil.reasons.empty()) stuck.push_back(pupil);
    }
    return stuck;
}

std::vector<exercise_difficulty> hardest_exercises(const std::vector<record_row>& rows) {
    std::array<exercise_difficulty, exercise_count> all{};
    std::array<std::set<std::string>, exercise_count> who;
    for (const record_row& row : rows) {
        if (!is_run(row)) continue;
        const auto k = static_cast<std::size_t>(row.item - 1);
        all[k].item = row.item;
        all[k].right += row.right;
        all[k].asked += row.asked;
        ++all[k].runs;
        // A set, so that a pupil who ran the exercise five times counts once among its pupils.
        who[k].insert(row.account);
    }
    std::vector<exercise_difficulty> found;
    for (std::size_t k = 0; k < all.size(); ++k)
        if (all[k].runs > 0 && all[k].asked > 0) {
            all[k].pupils = static_cast<int>(who[k].size());
            found.push_back(all[k]);
        }
    // The lowest share right comes first, compared by cross-multiplying, without division or
    // rounding: 6 of 10 against 14 of 20 is 120 < 140, so the first is harder. Exercises with
    // nothing asked were left out above, since their zero would upset this comparison.
    std::stable_sort(found.begin(), found.end(), [](const exercise_difficulty& a, const exercise_difficulty& b) {
        return static_cast<long>(a.right) * b.asked < static_cast<long>(b.right) * a.asked;
    });
    return found;
}

std::vector<problem_difficulty> hardest_problems(const std::vector<record_row>& rows, std::size_t most) {
    std::map<std::pair<std::string, std::string>, problem_difficulty> all;
    std::map<std::pair<std::string, std::string>, std::set<std::string>> who;
    for (const record_row& row : rows) {
        if (!row.is_answer() || row.problem.empty()) continue;
        // The place is part of the key, so the same problem met in the quiz and in an exercise is
        // counted apart.
        const std::pair<std::string, std::string> key{answer_place(row), row.problem};
        problem_difficulty& one = all[key];
        one.item = row.item;
        one.place = key.first;
        one.problem = row.problem;
        ++one.answers;
        one.wrong += row.ended == "wrong";
        who[key].insert(row.account);
    }
    std::vector<problem_difficulty> found;
    // One answer is too little to call a problem hard, and one that nobody got wrong is left out
    // as well.
    for (auto& [key, one] : all)
        if (one.answers >= 2 && one.wrong > 0) {
            one.pupils = static_cast<int>(who[key].size());
            found.push_back(one);
        }
    // The highest share wrong comes first, and equal shares put the one with more answers ahead: 2
    // wrong of 4 and 3 of 6 both give 12, so the one with 6 answers leads.
    std::stable_sort(found.begin(), found.end(), [](const problem_difficulty& a, const problem_difficulty& b) {
        const long ours = static_cast<long>(a.wrong) * b.answers, theirs = static_cast<long>(b.wrong) * a.answers;
        return ours != theirs ? ours > theirs : a.answers > b.answers;
    });
    // Cut only after sorting, so that the hardest ones are those kept.
    if (found.size() > most) found.resize(most);
    return found;
}

std::vector<std::string> week_mondays(const std::string& today, int weeks) {
    std::vector<std::string> mondays;
    const std::string last = monday_of(today);
    // A date that cannot be read gives no weeks at all.
    if (last.empty()) return mondays;
    // Oldest week first, the current one last: three weeks for 2024-05-22 give 2024-05-06,
    // 2024-05-13 and 2024-05-20.
    for (int k = weeks - 1; k >= 0; --k) mondays.push_back(days_before(last, 7 * k));
    return mondays;
}

std::vector<pupil_time> time_per_week(const std::vector<record_row>& rows, const std::vector<std::string>& roster,
                                      const std::vector<std::string>& mondays) {
    std::vector<pupil_time> times;
    // Maps an account to its index in times, not to a pointer, because times may move its elements
    // as it grows.
    std::map<std::string, std::size_t> place;
    // Finds a pupil's entry or adds one with zeros for each week. The reference holds only until
    // the next entry is added.
    auto of = [&](const std::string& account) -> pupil_time& {
        auto [at, fresh] = place.emplace(account, times.size());
        if (fresh) times.push_back({account, std::vector<int>(mondays.size(), 0)});
        return times[at->second];
    };
    // The roster goes in first, so pupils who did nothing still have a line, in the roster's
    // order.
    for (const std::string& name : roster) of(name);
    for (const record_row& row : rows) {
        if (row.is_answer()) continue;  // its seconds are in its run's line
        const auto week = std::find(mondays.begin(), mondays.end(), monday_of(row.date));
        if (week == mondays.end()) {
            // Work outside the weeks shown adds no time, but the pupil still gets a line of zeros.
            if (!place.count(row.account)) of(row.account);
            continue;
        }
        // A negative duration counts as 0, so it cannot take time away from other runs.
        of(row.account).seconds[static_cast<std::size_t>(week - mondays.begin())] += std::max(row.seconds, 0);
    }
    return times;
}

std::string duration_text(int seconds) {
    if (seconds <= 0) return {};
    if (seconds < 60) return std::to_string(seconds) + " s";
    // Rounds to the nearest minute before choosing the form: 89 seconds give 1 min, 90 give 2, and
    // 3570 give 60 minutes, shown as "1 h 00 min" and not as "60 min".
    const int minutes = (seconds + 30) / 60;
    if (minutes < 60) return std::to_string(minutes) + " min";
    char text[32];
    std::snprintf(text, sizeof text, "%d h %02d min", minutes / 60, minutes % 60);
    return text;
}

// item must lie from 1 to exercise_count, as it is used as an index even when there are no runs.
// The points follow the order of the rows.
std::string exercise_chart_svg(const std::vector<record_row>& rows, int item, int width, int height) {
    std::vector<const record_row*> runs;
    // Runs with nothing asked are left out, since the share below divides by asked.
    for (const record_row& row : rows)
        if (is_run(row) && row.item == item && row.asked > 0) runs.push_back(&row);
    const int left = 40, right = 12, top = 10, bottom = 24;
    const double plot_w = width - left - right, plot_h = height - top - bottom;
    // A single run stands in the middle, which also avoids dividing by zero. With a width of 452
    // the plot is 400 wide, and the second of five runs lies at 40 + 100 = 140.
    auto x_of = [&](std::size_t k) {
        return left +
               (runs.size() < 2 ? plot_w / 2 : plot_w * static_cast<double>(k) / static_cast<double>(runs.size() - 1));
    };
    // In SVG y grows downwards, so the share is turned over: with a height of 134 the plot is 100
    // high, 100% lies at 10 and 80% at 30.
    auto y_of = [&](double share) { return top + plot_h * (1.0 - share); };
    const std::string& name = exercise_names[static_cast<std::size_t>(item - 1)];
    char buffer[200];
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"exercise-chart\" width=\"" +
                      std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      std::to_string(width) + " " + std::to_string(height) + "\" role=\"img\" aria-label=\"" + name +
                      ": " + std::to_string(runs.size()) + " runs, the share right in each\">\n";
    // The dashed line at 80% is the share that mostly_right asks for, so it should move if that
    // limit does.
    for (const auto& [share, label] :
         {std::pair{0.0, "0%"}, std::pair{0.5, "50%"}, std::pair{0.8, "80%"}, std::pair{1.0, "100%"}}) {
        std::snprintf(buffer, sizeof buffer,
                      "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#ccc\"%s/><text x=\"%d\" y=\"%.1f\" "
                      "font-size=\"10\" text-anchor=\"end\">%s</text>\n",
                      left, y_of(share), width - right, y_of(share), share == 0.8 ? " stroke-dasharray=\"4 3\"" : "",
                      left - 4, y_of(share) + 3, label);
        svg += buffer;
    }
    if (runs.empty()) {
        std::snprintf(buffer, sizeof buffer, "<text x=\"%d\" y=\"%d\" font-size=\"12\" text-anchor=\"middle\">",
                      width / 2, height / 2);
        return svg + buffer + "Not started</text>\n</svg>\n";
    }
    std::string line = "<polyline fill=\"none\" stroke=\"#36c\" stroke-width=\"1.5\" points=\"";
    // Collected apart from the line and added after it, because SVG draws later elements on top.
    std::string dots;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const double share = static_cast<double>(runs[k]->right) / runs[k]->asked;
        std::snprintf(buffer, sizeof buffer, "%.1f,%.1f ", x_of(k), y_of(share));
        line += buffer;
        // For a run that was left, the inserted text closes the fill attribute and opens a stroke,
        // which the format's own quote then closes: a white dot with a blue edge. The title stays
        // open here and is ended below.
        std::snprintf(
            buffer, sizeof buffer, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3.5\" fill=\"%s\"><title>%s: %d of %d", x_of(k),
            y_of(share), runs[k]->ended == "left" ? "#fff\" stroke=\"#36c" : "#36c",
            when_text(runs[k]->date, runs[k]->time, runs[k]->by_arrival).c_str(), runs[k]->right, runs[k]->asked);
        dots += buffer;
        dots += runs[k]->ended == "left" ? ", left</title></circle>\n" : "</title></circle>\n";
    }
    svg += line + "\"/>\n" + dots;
    std::snprintf(buffer, sizeof buffer, "<text x=\"%d\" y=\"%d\" font-size=\"10\">%s</text>", left, height - 6,
                  runs.front()->date.c_str());
    svg += buffer;
    // With one run the first and last dates are the same, so only the left one is written.
    if (runs.size() > 1) {
        std::snprintf(buffer, sizeof buffer, "<text x=\"%d\" y=\"%d\" font-size=\"10\" text-anchor=\"end\">%s</text>",
                      width - right, height - 6, runs.back()->date.c_str());
        svg += buffer;
    }
    return svg + "\n</svg>\n";
}

}  // namespace server
