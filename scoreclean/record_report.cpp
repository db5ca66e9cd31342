// The teacher's report of the record: per account, each activity's runs,
// best and last result.
#include "scoreclean/record_report.h"

#include <algorithm>
#include <cstdio>

using namespace kit;

namespace {

// The exercises as the practice menu names them.
constexpr std::array<const char*, 8> exercise_names{
    "",
    "Write as a decimal number (level 1)",
    "Write as a decimal number (level 2)",
    "Multiplicate (level 1)",
    "Multiplicate (level 2)",
    "Multiplicate with the square root of ten",
    "Divide",
    "Raise a power of ten",
};

// Dates and times are compared as text, so the order is right for fields of fixed width with the
// largest unit first. Equal stamps return true: of two runs in the same second, the one further
// down the record becomes the last.
bool later_or_same(const activity_result& a, const activity_result& b) {
    return a.date > b.date || (a.date == b.date && a.time >= b.time);
}

// A finished run beats a left one; then more right answers; then the higher
// score; the earlier result stays on a tie.
bool better(const activity_result& a, const activity_result& b) {
    // Whether a run was finished outweighs any count: a finished 3/10 beats a left 9/10.
    if (a.left != b.left) return !a.left;
    // Just the right answers are compared, not the share of those asked: 8/20 beats 7/7.
    if (a.right != b.right) return a.right > b.right;
    // Exercises and the quiz carry score -1 on both sides, so for them this is false and the
    // earlier result stays.
    return a.score > b.score;
}

// The first run is taken without comparing, because an empty activity_result counts as finished: a
// first run left at 3/5 would lose to it and never be stored as best. Both tests read runs, so the
// count may go up only after them.
void add_run(activity_summary& summary, const activity_result& result) {
    if (summary.runs == 0 || better(result, summary.best)) summary.best = result;
    if (summary.runs == 0 || later_or_same(result, summary.last)) summary.last = result;
    ++summary.runs;
    if (result.left) ++summary.left;
}

// A text from the record as it may go to a terminal or a sheet: control
// characters and bytes that are no UTF-8 shown as "?".
std::string visible(std::string_view text) {
    std::string out;
    // The loop head does not advance k; each path through the body must do so, by one byte or by a
    // whole character.
    for (std::size_t k = 0; k < text.size();) {
        const auto byte = static_cast<unsigned char>(text[k]);
        // The top bits of the first byte give the character's length: 0xC3 shifted right by 5 is
        // 0x6, so two bytes. A continuation byte (0x80 to 0xBF) cannot start a character and gives
        // 0.
        const std::size_t length = byte < 0x80           ? 1
                                   : (byte >> 5) == 0x6  ? 2
                                   : (byte >> 4) == 0xE  ? 3
                                   : (byte >> 3) == 0x1E ? 4
                                                         : 0;
        // The end of the text is checked before any following byte is read, so a character cut off
        // at the end is not whole and no read goes past the text.
        bool whole = length > 0 && k + length <= text.size();
        for (std::size_t j = 1; whole && j < length; ++j)
            whole = (static_cast<unsigned char>(text[k + j]) & 0xC0) == 0x80;
        // C1 control characters (U+0080..U+009F) are two bytes starting with C2.
        if (whole && length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[k + 1]) < 0xA0) whole = false;
        if (!whole || byte < 0x20 || byte == 0x7F) {
            out += '?';
            ++k;
            continue;
        }
        out.append(text, k, length);
        k += length;
    }
    return out;
}

// Counts the bytes that are not UTF-8 continuation bytes, one for each code point: "é" has two
// bytes but counts as 1. Padding by size() would push the columns after such a name out of line.
std::size_t glyphs(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string account_label(const std::string& account) { return account.empty() ? "(no account)" : visible(account); }

std::string out_of(const activity_result& r) { return std::to_string(r.right) + "/" + std::to_string(r.asked); }

// The date stands first because record_report_text compares these joined stamps as text to find
// the latest.
std::string when(const activity_result& r) { return r.date + " " + r.time; }

// One row of an account's block or sheet: what, and its summary.
struct report_row {
    activity_kind kind;
    // 1 to 7 for an exercise, 0 for the quiz and the game; the sheet leaves its exercise column
    // empty for 0.
    int item;
    // Points into the account_summary given to rows_of and owns nothing, so that account must
    // outlive the row and stay where it is.
    const activity_summary* summary;
};

// Both forms of the report take their rows from here, so they agree on order and content:
// exercises 1 to 7, the quiz, then the game, each only if it has runs. Slot 0 of the exercises is
// passed over.
std::vector<report_row> rows_of(const account_summary& account) {
    std::vector<report_row> rows;
    for (int k = 1; k <= 7; ++k)
        if (account.exercises[static_cast<std::size_t>(k)].runs > 0)
            rows.push_back({activity_kind::exercise, k, &account.exercises[static_cast<std::size_t>(k)]});
    if (account.quiz.runs > 0) rows.push_back({activity_kind::quiz, 0, &account.quiz});
    if (account.game.runs > 0) rows.push_back({activity_kind::game, 0, &account.game});
    return rows;
}

std::string activity_name(activity_kind kind, int item) {
    // The item indexes exercise_names directly and must lie within its eight entries; rows_of
    // passes 1 to 7.
    if (kind == activity_kind::exercise)
        return "Exercise " + std::to_string(item) + ": " + exercise_names[static_cast<std::size_t>(item)];
    return kind == activity_kind::quiz ? "Theory quiz" : "Game";
}

// A game shows its score, the others right answers out of those asked; a run that was left reads
// "6/10 left". The text is plain ASCII, so its size() is also its width on the screen.
std::string result_text(activity_kind kind, const activity_result& r) {
    std::string text = kind == activity_kind::game ? std::to_string(r.score) : out_of(r);
    return r.left ? text + " left" : text;
}

// A quoted field of the sheet: quotes doubled, and an apostrophe before a
// text that a spreadsheet would take for a formula.
std::string sheet_text(std::string_view text) {
    std::string field = "\"";
    // The test looks at the first character as recorded: =1+1 comes out as "'=1+1" with its
    // quotes.
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) field += '\'';
    // Since visible() turns line ends into "?", a field cannot break its row in two. A text a"b
    // becomes "a""b".
    for (const char c : visible(text)) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

// There is no full stop at the end: the text report adds one, the line for standard error does
// not.
std::string skipped_sentence(int skipped) {
    return std::to_string(skipped) + (skipped == 1 ? " line was skipped: it is" : " lines were skipped: they are") +
           " no record line";
}

// A score of -1 means the activity has none and gives an empty cell; a real score of 0 is still
// written as 0.
std::string number_or_empty(int n) { return n < 0 ? std::string() : std::to_string(n); }

}  // namespace

record_summary summarise_record(std::string_view text) {
    record_summary summary;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Without a line end, end is npos and the rest of the text is the last line. It needs its
        // own case: npos + 1 wraps to 0, nothing would be removed and the loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Blank lines and header lines are passed over wherever they stand and do not count as
        // skipped, so a record with nothing but a header is empty rather than damaged.
        if (line.empty() || line == "\r" || is_record_header(line)) continue;
        read_activity a;
        if (!parse_activity_line(line, a)) {
            ++summary.skipped;
            continue;
        }
        ++summary.activities;
        auto found = std::find_if(summary.accounts.begin(), summary.accounts.end(),
                                  [&](const account_summary& s) { return s.account == a.account; });
        if (found == summary.accounts.end()) {
            summary.accounts.push_back({});
            // The iterator is taken again after push_back, which may move the whole vector and
            // leave the old one dangling. For the same reason the reference below is good for this
            // line of the record only.
            found = summary.accounts.end() - 1;
            found->account = a.account;
        }
        account_summary& account = *found;
        // The values follow the field order of activity_result. Only a game keeps its score; the
        // others get -1, which better() and the sheet rely on.
        const activity_result result{a.right, a.asked, a.kind == activity_kind::game ? a.score : -1,
                                     a.left,  a.date,  a.time};
        switch (a.kind) {
            case activity_kind::exercise:
                add_run(account.exercises[static_cast<std::size_t>(a.item)], result);
                break;
            case activity_kind::quiz:
                add_run(account.quiz, result);
                break;
            case activity_kind::game:
                add_run(account.game, result);
                break;
        }
        // An empty date marks an account that has no activity yet. The result, its kind and its
        // item change together, since the report's heading names all three.
        if (account.last.date.empty() || later_or_same(result, account.last)) {
            account.last = result;
            account.last_kind = a.kind;
            account.last_item = a.item;
        }
    }
    std::sort(summary.accounts.begin(), summary.accounts.end(), [](const account_summary& a, const account_summary& b) {
        // Plain text order would put the empty account first. When just one of the two is empty,
        // the other goes before it: for "" against "ann" this returns false, for "ann" against ""
        // true.
        if (a.account.empty() != b.account.empty()) return b.account.empty();
        return a.account < b.account;
    });
    return summary;
}

std::string record_report_text(const record_summary& summary, const std::string& record_name) {
    // The latest stamp of the whole record.
    std::string last;
    // Each account already holds its own latest activity, so comparing those is enough. With no
    // accounts the stamp stays empty and the sentence leaves it out.
    for (const account_summary& account : summary.accounts)
        if (last.empty() || when(account.last) > last) last = when(account.last);
    std::string text = "Record " + visible(record_name) + ": " + std::to_string(summary.activities) +
                       (summary.activities == 1 ? " activity" : " activities") + " of " +
                       std::to_string(summary.accounts.size()) +
                       (summary.accounts.size() == 1 ? " account" : " accounts") +
                       (last.empty() ? std::string() : ", the last on " + last) + ".\n";
    // Column widths over the whole report, so that every block lines up.
    const std::array<std::string, 5> heads{"activity", "runs", "left", "best", "last"};
    std::array<std::size_t, 5> width{};
    for (std::size_t k = 0; k < heads.size(); ++k) width[k] = heads[k].size();
    // A first pass over the same rows and cell texts as are printed below. A cell text changed in
    // one place must be changed in the other, or its width is no longer measured.
    for (const account_summary& account : summary.accounts)
        for (const report_row& row : rows_of(account)) {
            width[0] = std::max(width[0], glyphs(activity_name(row.kind, row.item)));
            width[1] = std::max(width[1], std::to_string(row.summary->runs).size());
            width[2] = std::max(width[2], std::to_string(row.summary->left).size());
            width[3] = std::max(width[3], result_text(row.kind, row.summary->best).size());
            width[4] = std::max(width[4], result_text(row.kind, row.summary->last).size());
        }
    // w must be at least the glyph count of s: the subtraction is unsigned, and a wider text would
    // wrap round to a huge number of blanks.
    auto left_aligned = [](const std::string& s, std::size_t w) { return s + std::string(w - glyphs(s), ' '); };
    auto right_aligned = [](const std::string& s, std::size_t w) { return std::string(w - glyphs(s), ' ') + s; };
    auto line = [&](const std::array<std::string, 5>& cells, const std::string& stamp) {
        std::string out = "  " + left_aligned(cells[0], width[0]);
        // Counts are set to the right so that their digits line up: under the four letters of
        // "runs", 12 becomes "  12".
        out += "  " + right_aligned(cells[1], width[1]) + "  " + right_aligned(cells[2], width[2]);
        out += "  " + left_aligned(cells[3], width[3]) + "  " + left_aligned(cells[4], width[4]);
        out += "  " + stamp;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out + "\n";
    };
    for (const account_summary& account : summary.accounts) {
        text += "\n" + account_label(account.account) + "  (last activity " + when(account.last) + ", " +
                (account.last_kind == activity_kind::exercise ? "exercise " + std::to_string(account.last_item)
                                                              : std::string(activity_kind_word(account.last_kind))) +
                ")\n";
        text += line(heads, "last run");
        for (const report_row& row : rows_of(account)) {
            const activity_summary& s = *row.summary;
            text += line({activity_name(row.kind, row.item), std::to_string(s.runs), std::to_string(s.left),
                          result_text(row.kind, s.best), result_text(row.kind, s.last)},
                         when(s.last));
        }
    }
    if (summary.skipped > 0) text += "\n" + skipped_sentence(summary.skipped) + ".\n";
    return text;
}

std::string record_report_sheet(const record_summary& summary) {
    std::string sheet =
        "account,activity,exercise,name,runs,left,best right,best asked,best score,last right,last asked,"
        "last score,last ended,last date,last time,last activity date,last activity time\n";
    for (const account_summary& account : summary.accounts)
        for (const report_row& row : rows_of(account)) {
            const activity_summary& s = *row.summary;
            const bool game = row.kind == activity_kind::game;
            sheet += sheet_text(account.account) + "," + activity_kind_word(row.kind) + "," +
                     (row.item > 0 ? std::to_string(row.item) : std::string()) + "," +
                     sheet_text(activity_name(row.kind, row.item)) + "," + std::to_string(s.runs) + "," +
                     std::to_string(s.left) + ",";
            // For a game the single comma stands for two empty cells, right and asked: a best
            // score of 950 gives ",,950,", an exercise's 8/10 gives "8,10,,". Each way fills three
            // columns, as the heading row needs.
            sheet += (game ? std::string(",") : std::to_string(s.best.right) + "," + std::to_string(s.best.asked)) +
                     "," + number_or_empty(s.best.score) + ",";
            sheet += (game ? std::string(",") : std::to_string(s.last.right) + "," + std::to_string(s.last.asked)) +
                     "," + number_or_empty(s.last.score) + ",";
            // The account's last activity is repeated on each of its rows, so that a row still
            // makes sense after sorting or filtering.
            sheet += std::string(s.last.left ? "left" : "finished") + "," + s.last.date + "," + s.last.time + "," +
                     account.last.date + "," + account.last.time + "\n";
        }
    return sheet;
}

// The cases are tried in a fixed order: no file, a failed read, nothing but damaged lines, no
// activity, then the report. In the first two the text is not looked at.
report_run run_record_report(const std::string& record_name, bool found, const std::string& text,
                             const std::string& failure, bool access_denied, bool sheet) {
    report_run run;
    const std::string name = visible(record_name);
    if (!found) {
        run.exit_code = 2;
        run.err = "scoreclean: " + name +
                  ": there is no record here yet (it starts with the first game, exercise or quiz finished "
                  "beside this table)\n";
        return run;
    }
    if (!failure.empty()) {
        run.exit_code = access_denied ? 5 : 100;
        run.err = "scoreclean: " + name + ": cannot read: " + visible(failure) + "\n";
        return run;
    }
    const record_summary summary = summarise_record(text);
    // This must come before the test for an empty record: three unreadable lines and no activity
    // give exit code 100, a header alone gives 0.
    if (summary.activities == 0 && summary.skipped > 0) {
        run.exit_code = 100;
        run.err = "scoreclean: " + name + ": damaged: not one of its " + std::to_string(summary.skipped) +
                  (summary.skipped == 1 ? " line" : " lines") + " is a record line\n";
        return run;
    }
    if (summary.activities == 0) {
        // A sheet still gets its heading row, and the notice goes to standard error, so that
        // standard output holds nothing but the sheet.
        run.out = sheet ? record_report_sheet(summary) : name + ": no game, exercise or quiz is recorded yet.\n";
        if (sheet) run.err = "scoreclean: " + name + ": no game, exercise or quiz is recorded yet\n";
        return run;
    }
    if (sheet) {
        run.out = record_report_sheet(summary);
        // Skipped lines do not change the exit code of 0. In the text form the same sentence is
        // part of the report itself.
        if (summary.skipped > 0) run.err = "scoreclean: " + name + ": " + skipped_sentence(summary.skipped) + "\n";
    } else {
        run.out = record_report_text(summary, record_name);
    }
    return run;
}
