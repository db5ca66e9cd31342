/*
 * Converts between a record row and its CSV line, and refuses lines whose fields are out of range.
 * parse_record_line splits the line, fills in defaults for the short six-field form, settles the
 * kind and then checks the numbers against limits that depend on it. record_line writes the twelve
 * columns back in the same order, quoting name and account through csv_field, whose guard
 * unguarded removes on the way in.
 */
#include "server/rules/record_rules.h"

#include <charconv>

#include "kit/activity_record.h"
#include "server/rules/class_rules.h"

namespace server {

// The column order here is also the index order of f in parse_record_line and the writing order in
// record_line, so a change to one has to be made in all three.
const char* const record_header = "date,time,name,right answers,score,seconds,kind,item,asked,helps,account,ended\n";

// The guard goes inside the quotes: =1+1 is written as "'=1+1", and a"b as "a""b". An empty text
// gives just the two quotes.
std::string csv_field(std::string_view text) {
    std::string field = "\"";
    if (!text.empty() && std::string_view("=+-@").find(text.front()) != std::string_view::npos) field += '\'';
    for (const char c : text) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + "\"";
}

namespace {

// Nine characters at most keeps any number within a 32-bit int. from_chars takes neither blanks
// nor a plus sign, and the at == end test refuses trailing text such as 12x. value may already be
// overwritten when the range test fails.
bool whole_number(const std::string& text, int least, int most, int& value) {
    if (text.empty() || text.size() > 9) return false;
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && at == end && value >= least && value <= most;
}

// A 9 in the shape stands for any digit, and every other character must match itself. The length
// test comes first, which lets good_date and good_time index fixed positions afterwards.
bool digits_at(const std::string& text, std::string_view shape) {
    if (text.size() != shape.size()) return false;
    for (std::size_t k = 0; k < shape.size(); ++k)
        if (shape[k] == '9' ? (text[k] < '0' || text[k] > '9') : text[k] != shape[k]) return false;
    return true;
}

bool good_date(const std::string& date) {
    if (!digits_at(date, "9999-99-99")) return false;
    const int month = (date[5] - '0') * 10 + (date[6] - '0'), day = (date[8] - '0') * 10 + (date[9] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool good_time(const std::string& time) {
    if (!digits_at(time, "99:99:99")) return false;
    // The shape has already made these digits, so the tens digit alone settles minutes and
    // seconds: 23:59:60 fails because '6' is not below '6'.
    return (time[0] - '0') * 10 + (time[1] - '0') < 24 && time[3] < '6' && time[6] < '6';
}

// A name as written: the formula guard's apostrophe taken off again.
std::string unguarded(std::string text) {
    if (text.size() > 1 && text[0] == '\'' && std::string_view("=+-@").find(text[1]) != std::string_view::npos)
        text.erase(0, 1);
    return text;
}

}  // namespace

parsed_record parse_record_line(std::string_view line) {
    parsed_record parsed;
    // Measured before the line end is stripped, so the line end counts towards the 512 bytes.
    if (line.size() > longest_record_line) {
        parsed.reason = "a record line has at most 512 bytes";
        return parsed;
    }
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> f;
    if (!kit::split_record_fields(line, f)) {
        parsed.reason = "a record line has an open quote";
        return parsed;
    }
    if (f.size() != 6 && f.size() != 12) {
        parsed.reason = "a record line has 6 or 12 fields, this one " + std::to_string(f.size());
        return parsed;
    }
    // Padding a six-field line with empty fields lets one path serve both forms. A short line with
    // 12 right answers becomes a finished game with 12 of 14 asked and no helps.
    f.resize(12);
    record_row& row = parsed.row;
    auto fail = [&](const char* reason) {
        parsed.reason = reason;
        return parsed;
    };
    if (!good_date(f[0])) return fail("the date is not YYYY-MM-DD");
    if (!good_time(f[1])) return fail("the time is not HH:MM:SS");
    row.date = f[0];
    row.time = f[1];
    row.name = unguarded(f[2]);
    if (row.name.size() > std::size_t{4} * 23 || !is_clean_utf8(row.name))
        return fail("the name is too long or not clean UTF-8");
    row.kind = f[6].empty() ? "game" : f[6];
    row.ended = f[11].empty() ? "finished" : f[11];
    if (row.ended != "finished" && row.ended != "left") return fail("ended is finished or left");
    // The ceiling for both right and asked: 14 for a game, lowered to 6 for an exercise and 11 for
    // a quiz. The kind must therefore be settled before those fields are read.
    int most_right = 14;
    if (row.kind == "game") {
        if (!f[7].empty()) return fail("a game has no item");
        if (!whole_number(f[4], 0, 980, row.score)) return fail("a game's score is 0 to 980");
    } else if (row.kind == "exercise") {
        if (!whole_number(f[7], 1, 7, row.item)) return fail("an exercise is 1 to 7");
        most_right = 6;
    } else if (row.kind == "quiz") {
        if (!f[7].empty()) return fail("a quiz has no item");
        most_right = 11;
    } else {
        return fail("kind is game, exercise or quiz");
    }
    if (row.kind != "game" && !f[4].empty() && !whole_number(f[4], 0, 980, row.score))
        return fail("the score is 0 to 980");
    if (!whole_number(f[3], 0, most_right, row.right)) return fail("the right answers are more than can be asked");
    if (!whole_number(f[5], 0, 24 * 3600, row.seconds)) return fail("the seconds are 0 to a day");
    if (!f[8].empty() && !whole_number(f[8], 0, most_right, row.asked)) return fail("the problems asked are too many");
    // With no count given, a game is taken to have asked all 14, and other kinds just as many as
    // were right, so the comparison below holds for them.
    if (f[8].empty()) row.asked = row.kind == "game" ? 14 : row.right;
    if (row.right > row.asked) return fail("more right answers than problems asked");
    if (!f[9].empty() && !whole_number(f[9], 0, 1000, row.helps)) return fail("the helps are 0 to 1000");
    row.account = unguarded(f[10]);
    return parsed;
}

bool is_line_id(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (const char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == ':' || c == '-'))
            return false;
    return true;
}

// A game's score is written even when it is 0, because the parser demands one there; for other
// kinds a 0 is left blank, as is an item of 0. line_id is not written.
std::string record_line(const record_row& row) {
    const bool game = row.kind == "game";
    return row.date + "," + row.time + "," + csv_field(row.name) + "," + std::to_string(row.right) + "," +
           (game || row.score ? std::to_string(row.score) : std::string()) + "," + std::to_string(row.seconds) + "," +
           row.kind + "," + (row.item ? std::to_string(row.item) : std::string()) + "," + std::to_string(row.asked) +
           "," + std::to_string(row.helps) + "," + csv_field(row.account) + "," + row.ended + "\n";
}

}  // namespace server
