// The record's lines: written for each activity, and read back for the report.
#include "kit/activity_record.h"

#include <charconv>
#include <cstdio>

#include "kit/cp437.h"

namespace kit {

// The column order is shared with activity_record_line, which writes it, and parse_activity_line,
// which reads fields by index; all three must change together.
const char* const activity_record_header =
    "date,time,name,right answers,score,seconds,kind,item,asked,helps,account,ended\n";
const char* const old_record_header = "date,time,name,right answers,score,seconds\n";

namespace {

constexpr std::string_view formula_starts = "=+-@";

// A text as a quoted field: quotes doubled, an apostrophe before a formula,
// control characters shown as "?" so that no line of the record breaks.
std::string quoted_field(std::string_view text) {
    // The text =A"1 becomes "'=A""1". Bytes from 0x80 up pass unchanged, so UTF-8 stays whole.
    std::string field = "\"";
    if (!text.empty() && formula_starts.find(text.front()) != std::string_view::npos) field += '\'';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') field += '"';
        field += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return field + '"';
}

// Nine digits at most always fit an int, and the whole text must be used up, so "12x" fails. The
// value may already be overwritten when a number out of range returns false.
bool whole_number(const std::string& text, int least, int most, int& value) {
    if (text.empty() || text.size() > 9) return false;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && at == end && value >= least && value <= most;
}

// Whether `text` has the shape of `pattern`, where 9 stands for a digit.
bool shaped(const std::string& text, std::string_view pattern) {
    // Checks the shape only, not the calendar: 2026-99-99 passes.
    if (text.size() != pattern.size()) return false;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        const char c = text[k];
        if (pattern[k] == '9' ? (c < '0' || c > '9') : c != pattern[k]) return false;
    }
    return true;
}

std::string unguarded(std::string text) {
    // Takes the apostrophe off only before a formula character, so a name such as 'tis keeps its
    // own.
    if (text.size() > 1 && text[0] == '\'' && formula_starts.find(text[1]) != std::string_view::npos) text.erase(0, 1);
    return text;
}

std::string_view without_line_end(std::string_view line) {
    // The line feed must go first, or the carriage return of a CR LF pair would not be last and
    // would stay.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

// A game might give 2026-12-25,09:05:00,"Anna",10,700,300,game,,14,0,"anna",finished. The name is
// converted from code page 437, while the account is already UTF-8.
std::string activity_record_line(const activity_record& record) {
    char stamp[32];
    const clock_reading& t = record.when;
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d,%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    std::string line = std::string(stamp) + "," + quoted_field(cp437_to_utf8(record.name)) + ",";
    line += std::to_string(record.right) + ",";
    // A negative score leaves the column empty, which differs from a game's 0 points; the parser
    // refuses points for an exercise or quiz.
    line += (record.score >= 0 ? std::to_string(record.score) : std::string()) + ",";
    line += std::to_string(record.seconds) + ",";
    line += std::string(activity_kind_word(record.kind)) + ",";
    line += (record.item > 0 ? std::to_string(record.item) : std::string()) + ",";
    line += std::to_string(record.asked) + "," + std::to_string(record.helps) + ",";
    line += quoted_field(record.account) + ",";
    line += record.left ? "left" : "finished";
    return line + "\n";
}

void note_activity(activity_record record) {
    // Whatever time and account the caller set are replaced here, in this function's own copy.
    device& machine = current_device();
    record.when = machine.now();
    record.account = machine.account_name();
    // The table is left alone, not even locked: the pupil never waits for a record.
    machine.store().append_record(activity_record_line(record), activity_record_header);
}

const char* activity_kind_word(activity_kind kind) {
    switch (kind) {
        case activity_kind::exercise:
            return "exercise";
        case activity_kind::quiz:
            return "quiz";
        case activity_kind::game:
            // Leaves the switch for the shared return, so a value outside the enumeration still
            // gets a word.
            break;
    }
    return "game";
}

bool split_record_fields(std::string_view line, std::vector<std::string>& fields) {
    // Starts with one empty field and adds one at each comma outside quotes, so an empty line has
    // one field and "a,,b" has three.
    fields.assign(1, {});
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quoted) {
            if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
                fields.back() += '"';
                // Skips the second quote of a pair, which would otherwise close the field.
                ++k;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return !quoted;
}

bool is_record_header(std::string_view line) {
    line = without_line_end(line);
    // Line ends come off both sides, so a header saved with CR LF is recognised too.
    const auto header = [&](const char* text) { return without_line_end(text) == line; };
    return header(activity_record_header) || header(old_record_header);
}

// Everything is gathered in a local and copied out at the end, so a refused line leaves the
// caller's activity untouched.
bool parse_activity_line(std::string_view line, read_activity& activity) {
    line = without_line_end(line);
    std::vector<std::string> f;
    if (line.size() > 1024 || !split_record_fields(line, f)) return false;
    if (f.size() != 6 && f.size() != 12) return false;
    // A six-column line gets empty fields for the rest, so both forms go through the same checks,
    // and an empty kind counts as a game.
    f.resize(12);
    read_activity a;
    if (!shaped(f[0], "9999-99-99") || !shaped(f[1], "99:99:99")) return false;
    a.date = f[0];
    a.time = f[1];
    a.name = unguarded(f[2]);
    // The limit depends on the kind (14 for a game, 6 for an exercise, 11 for the quiz) and bounds
    // both the right answers and the problems asked.
    int most_right = 14;
    if (f[6].empty() || f[6] == "game") {
        a.kind = activity_kind::game;
        if (!f[7].empty() || !whole_number(f[4], 0, 65535, a.score)) return false;
    } else if (f[6] == "exercise") {
        a.kind = activity_kind::exercise;
        if (!whole_number(f[7], 1, 7, a.item)) return false;
        most_right = 6;
    } else if (f[6] == "quiz") {
        a.kind = activity_kind::quiz;
        if (!f[7].empty()) return false;
        most_right = 11;
    } else {
        return false;
    }
    if (a.kind != activity_kind::game && !f[4].empty()) return false;
    if (!whole_number(f[3], 0, most_right, a.right)) return false;
    if (!whole_number(f[5], 0, 999'999'999, a.seconds)) return false;
    if (f[8].empty()) {
        if (a.kind != activity_kind::game) return false;
        a.asked = 14;  // a line of the old record: a finished game
    } else if (!whole_number(f[8], 0, most_right, a.asked) || a.right > a.asked) {
        return false;
    }
    if (!f[9].empty() && !whole_number(f[9], 0, 999'999, a.helps)) return false;
    a.account = unguarded(f[10]);
    // An empty last column, as in a six-column line, counts as finished; an unknown word refuses
    // the line.
    if (f[11] == "left")
        a.left = true;
    else if (!f[11].empty() && f[11] != "finished")
        return false;
    activity = a;
    return true;
}

}  // namespace kit
