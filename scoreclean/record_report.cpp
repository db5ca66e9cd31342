// The teacher's report of the record: per account, each activity's runs,
// best and last result, helps and time.
#include "scoreclean/record_report.h"

#include <algorithm>
#include <array>

using record::activity_summary;
using record::run_result;
using record::visible_text;

namespace {

// Counts code points by skipping UTF-8 continuation bytes, those of the form 10xxxxxx. A name with
// one two-byte letter has a size() one greater than the width it takes, so padding by size() would
// pull its row out of line.
std::size_t glyphs(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// An account with no name still gets a block of its own, under this fixed label.
std::string account_label(const std::string& account) {
    return account.empty() ? "(no account)" : visible_text(account);
}

// The report compares these strings to find the latest run, which gives time order only while date
// and time have fixed widths with the largest unit first.
std::string when(const run_result& r) { return r.date + " " + r.time; }

// A run that was left shows right answers out of those asked whatever its kind, so a game left
// after 7 right of 9 gives "7/9 left"; the score appears only for a finished game.
std::string result_text(const std::string& kind, const run_result& r) {
    if (r.left) return std::to_string(r.right) + "/" + std::to_string(r.asked) + " left";
    return kind == "game" ? std::to_string(r.score) : std::to_string(r.right) + "/" + std::to_string(r.asked);
}

std::string best_text(const std::string& kind, const activity_summary& s) {
    return s.has_best ? result_text(kind, s.best) : "-";
}

// Ends without a full stop or newline because the text report and the error line finish the
// sentence differently.
std::string skipped_sentence(int skipped) {
    return std::to_string(skipped) + (skipped == 1 ? " line was skipped: it is" : " lines were skipped: they are") +
           " no record line";
}

std::string last_activity_text(const record::account_summary& account) {
    return account.last_kind == "exercise" ? "exercise " + std::to_string(account.last_item) : account.last_kind;
}

}  // namespace

std::string record_report_text(const record::summary& summary, const std::string& record_name) {
    // The latest stamp of the whole record.
    std::string last;
    // Accounts without any activity are passed over, so an empty `last` afterwards means no run at
    // all, and the heading then drops its "the last on" part.
    for (const record::account_summary& account : summary.accounts)
        if (account.any && (last.empty() || when(account.last) > last)) last = when(account.last);
    std::string text = "Record " + visible_text(record_name) + ": " + std::to_string(summary.activities) +
                       (summary.activities == 1 ? " activity" : " activities") + " of " +
                       std::to_string(summary.accounts.size()) +
                       (summary.accounts.size() == 1 ? " account" : " accounts") +
                       (last.empty() ? std::string() : ", the last on " + last) + ".\n";
    // Column widths over the whole report, so that every block lines up.
    constexpr std::size_t columns = 7;
    // The order here is shared by index with cells_of, the widths and to_the_right; a column added
    // or moved must change in all of them.
    const std::array<std::string, columns> heads{"activity", "runs", "left", "best", "last", "helps", "time"};
    // Both the measuring pass and the printing pass build their cells here, so what is measured is
    // what is printed. The row's `runs` pointer must not be null.
    auto cells_of = [](const record::summary_row& row) {
        const activity_summary& s = *row.runs;
        return std::array<std::string, columns>{record::activity_name(row.kind, row.item),
                                                std::to_string(s.runs),
                                                std::to_string(s.left),
                                                best_text(row.kind, s),
                                                s.runs > 0 ? result_text(row.kind, s.last) : "-",
                                                std::to_string(s.helps),
                                                record::duration_text(s.seconds)};
    };
    std::array<std::size_t, columns> width{};
    // The headings are plain ASCII, so their byte size is also their width.
    for (std::size_t k = 0; k < columns; ++k) width[k] = heads[k].size();
    for (const record::account_summary& account : summary.accounts)
        for (const record::summary_row& row : record::rows_of(account)) {
            const auto cells = cells_of(row);
            for (std::size_t k = 0; k < columns; ++k) width[k] = std::max(width[k], glyphs(cells[k]));
        }
    // The subtraction is unsigned: a cell wider than its column would wrap round to a huge
    // padding. The measuring pass above rules that out by visiting each row first.
    auto left_aligned = [](const std::string& s, std::size_t w) { return s + std::string(w - glyphs(s), ' '); };
    auto right_aligned = [](const std::string& s, std::size_t w) { return std::string(w - glyphs(s), ' ') + s; };
    // Numbers to the right, results and names to the left.
    constexpr std::array<bool, columns> to_the_right{false, true, true, false, false, true, true};
    // With a "runs" column 4 wide, the cell 12 becomes two blanks of gap, two of padding, then
    // "12". The stamp stands last and is not measured; when it is empty, the padding left at the
    // end of the line is cut off.
    auto line = [&](const std::array<std::string, columns>& cells, const std::string& stamp) {
        std::string out;
        for (std::size_t k = 0; k < columns; ++k)
            out += "  " + (to_the_right[k] ? right_aligned(cells[k], width[k]) : left_aligned(cells[k], width[k]));
        out += "  " + stamp;
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out + "\n";
    };
    for (const record::account_summary& account : summary.accounts) {
        text += "\n" + account_label(account.account) + "  (last activity " + when(account.last) + ", " +
                last_activity_text(account) + ")\n";
        text += line(heads, "last run");
        for (const record::summary_row& row : record::rows_of(account))
            text += line(cells_of(row), row.runs->runs > 0 ? when(row.runs->last) : "");
    }
    if (summary.skipped > 0) text += "\n" + skipped_sentence(summary.skipped) + ".\n";
    return text;
}

// The checks run from the file outwards and each returns at once: missing, unreadable, damaged,
// empty, then the report itself. `found` comes first, so a missing file gives 2 even if `failure`
// has text.
report_run run_record_report(const std::string& record_name, bool found, const std::string& text,
                             const std::string& failure, bool access_denied, bool sheet) {
    report_run run;
    const std::string name = visible_text(record_name);
    if (!found) {
        run.exit_code = 2;
        run.err = "scoreclean: " + name +
                  ": there is no record here yet (it starts with the first game, exercise or quiz finished "
                  "beside this table)\n";
        return run;
    }
    if (!failure.empty()) {
        run.exit_code = access_denied ? 5 : 100;
        run.err = "scoreclean: " + name + ": cannot read: " + visible_text(failure) + "\n";
        return run;
    }
    const record::summary summary = record::summarise_text(text);
    // Answer lines count as read although they are no activities. With 0 read and 3 skipped the
    // record is damaged; with 2 answers and 3 skipped it merely has no activity yet, and a wholly
    // empty file, with nothing skipped, is treated the same way.
    const int read = summary.activities + summary.answers;
    if (read == 0 && summary.skipped > 0) {
        run.exit_code = 100;
        run.err = "scoreclean: " + name + ": damaged: not one of its " + std::to_string(summary.skipped) +
                  (summary.skipped == 1 ? " line" : " lines") + " is a record line\n";
        return run;
    }
    // For a sheet the notice goes to standard error, so that standard output holds nothing but the
    // sheet. The exit code stays 0.
    if (summary.activities == 0) {
        run.out = sheet ? record_report_sheet(summary) : name + ": no game, exercise or quiz is recorded yet.\n";
        if (sheet) run.err = "scoreclean: " + name + ": no game, exercise or quiz is recorded yet\n";
        return run;
    }
    // The text report states its skipped lines itself, while the sheet has them told on standard
    // error.
    if (sheet) {
        run.out = record_report_sheet(summary);
        if (summary.skipped > 0) run.err = "scoreclean: " + name + ": " + skipped_sentence(summary.skipped) + "\n";
    } else {
        run.out = record_report_text(summary, record_name);
    }
    return run;
}
