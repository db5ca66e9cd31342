// The summary of the record, for every report and sheet.
#include "record/record_summary.h"

#include <algorithm>
#include <map>

namespace record {

// Folds the record's rows into one summary per account in a single pass and prints the result as a
// sheet. summarise_text parses a text and hands the good rows to summarise, which sends an answer
// line to plain counters and an activity's line through add_run. rows_of then picks the activities
// that have something to show, and summary_sheet writes a line for each. The column names here and
// the fields summary_sheet appends are tied by position alone, 21 of them, so a column has to be
// changed in both places, and in the row for an account with nothing yet.
const char* const summary_sheet_header =
    "account,activity,exercise,name,runs,left,best right,best asked,best score,last right,last asked,last score,"
    "last ended,last date,last time,helps,seconds,answers,answers right,last activity date,last activity time\n";

namespace {

// Place 0 is blank so that the exercise's own number is the index.
constexpr std::array<const char*, exercise_count + 1> exercise_names{
    "",
    "Write as a decimal number (level 1)",
    "Write as a decimal number (level 2)",
    "Multiplicate (level 1)",
    "Multiplicate (level 2)",
    "Multiplicate with the square root of ten",
    "Divide",
    "Raise a power of ten",
};

// Filled by position, so the order has to follow run_result's fields.
run_result run_of(const row& line) {
    return {line.right, line.asked, line.score, line.is_left(), line.date, line.time, line.by_arrival};
}

// Dates and times are zero-padded with the largest unit first, so comparing them as text orders
// them in time: "09:59:00" comes before "10:00:00". On an equal stamp the row read later wins.
bool later_or_same(const run_result& a, const run_result& b) {
    return a.date > b.date || (a.date == b.date && a.time >= b.time);
}

// Of two finished runs: more right answers, then the higher score; the
// earlier stays on a tie.
bool better(const run_result& a, const run_result& b) {
    if (a.right != b.right) return a.right > b.right;
    return a.score > b.score;
}

// Takes in one activity's line. A run that was left or played away is kept from the best, but
// still counts in the runs, the helps and the seconds and can become the last.
void add_run(activity_summary& summary, const row& line) {
    const run_result result = run_of(line);
    if (!result.left && !line.away && (!summary.has_best || better(result, summary.best))) {
        summary.best = result;
        summary.has_best = true;
    }
    // Chosen by stamp and not by position, so an older row that comes late in the input does not
    // displace a newer last run.
    if (summary.runs == 0 || later_or_same(result, summary.last)) summary.last = result;
    ++summary.runs;
    if (result.left) ++summary.left;
    summary.helps += line.helps;
    summary.seconds += line.seconds;
}

// An empty field says there is no such value, which a 0 would hide.
std::string number_or_empty(bool shown, long n) { return shown ? std::to_string(n) : std::string(); }

}  // namespace

summary summarise(const std::vector<row>& rows, const std::vector<std::string>& roster) {
    summary result;
    // Holds indexes and not pointers, because the accounts vector moves its elements as it grows.
    // For the same reason a reference returned by `of` holds only until `of` is next called, and
    // the indexes are void after the sort below.
    std::map<std::string, std::size_t> place;
    auto of = [&](const std::string& account) -> account_summary& {
        auto [at, fresh] = place.emplace(account, result.accounts.size());
        if (fresh) {
            result.accounts.emplace_back();
            result.accounts.back().account = account;
        }
        return result.accounts[at->second];
    };
    for (const std::string& name : roster) of(name);
    // Counted from the accounts and not from the roster, since a name listed twice gets one
    // account: three names with one repeated give 2.
    const std::size_t on_roster = result.accounts.size();
    for (const row& line : rows) {
        account_summary& account = of(line.account);
        // Guards the index into the exercises array; a game or the quiz has item 0 and doesn't
        // need it.
        const bool exercise = line.item >= 1 && line.item <= exercise_count;
        if (line.is_answer()) {
            // Counted with the activity it was asked in: a game's problem with the games.
            const std::string_view activity = activity_of_answer(line.kind);
            activity_summary* runs = activity == "game"   ? &account.game
                                     : activity == "quiz" ? &account.quiz
                                     : exercise           ? &account.exercises[static_cast<std::size_t>(line.item)]
                                                          : nullptr;
            if (!runs) continue;
            ++result.answers;
            ++runs->answers;
            runs->answers_right += line.right;
            // An answer stops here: its helps and seconds stay out of the sums, as the activity's
            // own line carries them for the whole run, and it sets neither `any` nor the last
            // activity.
            continue;
        }
        activity_summary* runs = nullptr;
        if (line.kind == "exercise" && exercise)
            runs = &account.exercises[static_cast<std::size_t>(line.item)];
        else if (line.kind == "quiz")
            runs = &account.quiz;
        else if (line.kind == "game")
            runs = &account.game;
        // An unknown kind or an exercise outside 1-7 adds to no count, though its account has been
        // entered by now.
        if (!runs) continue;
        ++result.activities;
        add_run(*runs, line);
        account.helps += line.helps;
        account.seconds += line.seconds;
        const run_result stamp = run_of(line);
        if (!account.any || later_or_same(stamp, account.last)) {
            account.last = stamp;
            account.last_kind = line.kind;
            account.last_item = line.item;
        }
        account.any = true;
    }
    // Only the accounts behind the roster are sorted; the roster's keep their order.
    std::sort(result.accounts.begin() + static_cast<std::ptrdiff_t>(on_roster), result.accounts.end(),
              [](const account_summary& a, const account_summary& b) {
                  // When just one of the two is empty, it goes behind. Plain text order would put
                  // the empty account first.
                  if (a.account.empty() != b.account.empty()) return b.account.empty();
                  return a.account < b.account;
              });
    return result;
}

summary summarise_text(std::string_view text) {
    std::vector<row> rows;
    int skipped = 0;
    for (parsed_line& line : parse_text(text)) {
        if (line.ok())
            rows.push_back(std::move(line.line));
        else
            ++skipped;
    }
    summary result = summarise(rows);
    result.skipped = skipped;
    return result;
}

std::string exercise_name(int item) {
    return item >= 1 && item <= exercise_count ? exercise_names[static_cast<std::size_t>(item)] : "";
}

// Any kind other than exercise and quiz is named as the game.
std::string activity_name(std::string_view kind, int item) {
    if (kind == "exercise") return "Exercise " + std::to_string(item) + ": " + exercise_name(item);
    return kind == "quiz" ? "Theory quiz" : "Game";
}

// The rows point into the account given, so it must outlive them and stay where it is. An activity
// with answers but no line of its own is listed too, with 0 runs.
std::vector<summary_row> rows_of(const account_summary& account) {
    std::vector<summary_row> rows;
    for (int k = 1; k <= exercise_count; ++k) {
        const activity_summary& runs = account.exercises[static_cast<std::size_t>(k)];
        if (runs.runs > 0 || runs.answers > 0) rows.push_back({"exercise", k, &runs});
    }
    if (account.quiz.runs > 0 || account.quiz.answers > 0) rows.push_back({"quiz", 0, &account.quiz});
    if (account.game.runs > 0 || account.game.answers > 0) rows.push_back({"game", 0, &account.game});
    return rows;
}

std::string summary_sheet(const summary& summary) {
    std::string sheet = std::string(utf8_bom) + summary_sheet_header;
    for (const account_summary& account : summary.accounts) {
        // Belongs to the account, so it is repeated on each of its rows.
        const std::string last_activity = account.last.date + "," + account.last.time + "\n";
        const std::vector<summary_row> rows = rows_of(account);
        if (rows.empty()) {
            // The nine commas leave the best and last columns empty, from best right to last time;
            // four zeros for helps to answers right follow, then the two empty fields of the last
            // activity.
            sheet += csv_text(account.account) + ",,," + csv_text("(nothing yet)") + ",0,0" + std::string(9, ',') +
                     ",0,0,0,0,,\n";
            continue;
        }
        for (const summary_row& r : rows) {
            const activity_summary& s = *r.runs;
            const bool game = r.kind == "game", ran = s.runs > 0;
            sheet += csv_text(account.account) + "," + r.kind + "," + number_or_empty(r.item > 0, r.item) + ",";
            sheet += csv_text(activity_name(r.kind, r.item)) + "," + std::to_string(s.runs) + "," +
                     std::to_string(s.left) + ",";
            sheet += number_or_empty(s.has_best, s.best.right) + "," + number_or_empty(s.has_best, s.best.asked) + "," +
                     number_or_empty(s.has_best && game, s.best.score) + ",";
            // A game that was left has no final score, so its field stays empty instead of showing
            // 0.
            sheet += number_or_empty(ran, s.last.right) + "," + number_or_empty(ran, s.last.asked) + "," +
                     number_or_empty(ran && game && !s.last.left, s.last.score) + ",";
            // With answers but no run, the last run is still blank, so its date and time come out
            // empty as well.
            sheet += std::string(!ran          ? ""
                                 : s.last.left ? "left"
                                               : "finished") +
                     "," + s.last.date + "," + s.last.time + ",";
            sheet += std::to_string(s.helps) + "," + std::to_string(s.seconds) + "," + std::to_string(s.answers) + "," +
                     std::to_string(s.answers_right) + "," + last_activity;
        }
    }
    return sheet;
}

// 3725 seconds give 1 hour, 62 % 60 = 2 minutes and 5 seconds, "1:02:05"; 125 give "2:05". The
// leading unit is not padded.
std::string duration_text(long seconds) {
    const long hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
    auto two = [](long n) { return (n < 10 ? "0" : "") + std::to_string(n); };
    if (hours > 0) return std::to_string(hours) + ":" + two(minutes) + ":" + two(rest);
    return std::to_string(minutes) + ":" + two(rest);
}

}  // namespace record
