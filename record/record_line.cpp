// The record's line: written, read strictly, quoted for sheets.
#include "record/record_line.h"

#include <charconv>

#include "kit/cp437.h"
#include "kit/utf8.h"

namespace record {

namespace {

// A spreadsheet takes a cell that begins with one of these as a formula. csv_text puts an
// apostrophe before such text, and unguarded takes it off.
constexpr std::string_view formula_starts = "=+-@";

// A line break is among these codes, so text that passed this test can't split a line of the
// record.
bool is_control(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F); }

// Calls `on` with each character of `text`, or with nothing (false) for each
// malformed sequence; stops when `on` says false.
template <class Each>
void each_character(std::string_view text, Each on) {
    kit::utf8_decoder decoder;
    std::size_t start = 0;
    for (std::size_t k = 0; k < text.size();) {
        // Between characters, start moves up to the byte at hand; within one it stays on the first
        // byte, so the callback gets the complete sequence.
        if (!decoder.in_sequence()) start = k;
        switch (decoder.feed(static_cast<unsigned char>(text[k]))) {
            case kit::utf8_decoder::step::more:
                ++k;
                break;
            case kit::utf8_decoder::step::character:
                ++k;
                if (!on(true, decoder.character(), text.substr(start, k - start))) return;
                break;
            case kit::utf8_decoder::step::malformed:
                ++k;
                if (!on(false, U'?', text.substr(start, k - start))) return;
                break;
            // The byte at k is not used up: it is fed again as the start of the next character. In
            // the bytes E2 41, the 41 shows that E2 was left unfinished, which is reported as
            // malformed, and is then read as A.
            case kit::utf8_decoder::step::malformed_before_it:
                if (!on(false, U'?', text.substr(start, k - start))) return;
                break;
        }
    }
    if (decoder.cut_short()) on(false, U'?', text.substr(start));
}

bool guarded_start(std::string_view text) {
    if (text.empty()) return false;
    if (formula_starts.find(text.front()) != std::string_view::npos) return true;
    // An apostrophe before a formula start is guarded too, so that it reads back as typed.
    return text.size() > 1 && text[0] == '\'' &&
           (formula_starts.find(text[1]) != std::string_view::npos || text[1] == '\'');
}

// Undoes what csv_text added: '=1 becomes =1 and ''=1 becomes '=1, while 'abc, which was written
// without a guard, stays as it is. The text after the apostrophe is put to the same test as in
// writing, so reading and writing must change together.
std::string unguarded(std::string text) {
    if (text.size() > 1 && text[0] == '\'' && guarded_start(std::string_view(text).substr(1))) text.erase(0, 1);
    return text;
}

// At most nine characters, so the largest number, 999999999, fits a 32-bit int. Anything left over
// after the number is refused, as in 12a; leading zeros are accepted, 007 being 7. value can be
// changed even when the result is false.
bool whole_number(const std::string& text, int least, int most, int& value) {
    if (text.empty() || text.size() > 9) return false;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return error == std::errc{} && at == end && value >= least && value <= most;
}

int two_digits(const std::string& text, std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

// Whether `text` has the shape of `pattern`, where 9 stands for a digit.
bool shaped(const std::string& text, std::string_view pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        const char c = text[k];
        if (pattern[k] == '9' ? (c < '0' || c > '9') : c != pattern[k]) return false;
    }
    return true;
}

// The shape is checked first, since the digits are then read at fixed places. The table gives
// February 29 days, and the last test takes that day away outside leap years: 2100 divides by 100
// but not by 400, so its 29 February is refused.
bool good_date(const std::string& date) {
    if (!shaped(date, "9999-99-99")) return false;
    int year = 0;
    std::from_chars(date.data(), date.data() + 4, year);
    const int month = two_digits(date, 5), day = two_digits(date, 8);
    if (year < 1980 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] && !(month == 2 && day == 29 && !leap);
}

bool good_time(const std::string& time) {
    return shaped(time, "99:99:99") && two_digits(time, 0) < 24 && two_digits(time, 3) < 60 && two_digits(time, 6) < 60;
}

// A name the name entry can give: 1 to 23 characters, each a code page 437
// character of the codes it takes.
bool good_name(std::string_view name) {
    int characters = 0;
    bool good = !name.empty();
    each_character(name, [&](bool whole, char32_t c, std::string_view) {
        // U+007F is no character the name entry gives (its code 127 is written as U+2302).
        const auto code = whole && !is_control(c) ? kit::unicode_to_cp437(c) : std::nullopt;
        good = code && *code >= lowest_name_code && *code <= highest_name_code && ++characters <= longest_player_name;
        return good;
    });
    return good;
}

std::string number_or_empty(bool shown, int n) { return shown ? std::to_string(n) : std::string(); }

}  // namespace

bool is_clean_utf8(std::string_view text) {
    bool clean = true;
    each_character(text, [&](bool whole, char32_t c, std::string_view) { return clean = whole && !is_control(c); });
    return clean;
}

// Puts one ? for each control character or malformed sequence and copies the other bytes
// unchanged, so the result is clean UTF-8 and never longer than text.
std::string visible_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    each_character(text, [&](bool whole, char32_t c, std::string_view bytes) {
        if (whole && !is_control(c))
            out += bytes;
        else
            out += '?';
        return true;
    });
    return out;
}

// Quotes the field even when it needs none, so that a comma in it doesn't end it, and doubles the
// quotes inside: a"b is written as "a""b". Control characters become ?, so a field holds no line
// break, which parse_text counts on when it cuts the text at each one.
std::string csv_text(std::string_view text) {
    std::string field = "\"";
    if (guarded_start(text)) field += '\'';
    for (const char c : visible_text(text)) {
        if (c == '"') field += '"';
        field += c;
    }
    return field + '"';
}

// An empty line gives one empty field, and n commas outside quotes give n + 1. False means that
// the last quote was never closed; fields then holds what was read.
bool split_fields(std::string_view line, std::vector<std::string>& fields) {
    fields.assign(1, {});
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quoted) {
            // Tested before the closing quote: a doubled quote stands for one character and leaves
            // the field open.
            if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') {
                fields.back() += '"';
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

namespace {

std::string_view without_line_end(std::string_view line) {
    // The line feed must go first, since the carriage return of a CR LF pair is the last character
    // only after that.
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

bool is_header(std::string_view line) {
    line = without_line_end(line);
    for (const char* text : {header, activities_header, old_header})
        if (without_line_end(text) == line) return true;
    return false;
}

// The number of fields tells the form: 6 for a finished game of the old record, 12 for a run, 14
// for an answer (or for a run whose last two are empty). A check that fails empties the line and
// gives a reason, so the caller never gets a half-filled row.
parsed_line parse_line(std::string_view text) {
    parsed_line parsed;
    auto fail = [&](std::string reason) {
        parsed.line = {};
        parsed.reason = std::move(reason);
        return parsed;
    };
    if (text.size() > longest_line) return fail("a record line has at most 512 bytes");
    text = without_line_end(text);
    std::vector<std::string> f;
    if (!split_fields(text, f)) return fail("a record line has an open quote");
    if (f.size() != 6 && f.size() != 12 && f.size() != 14)
        return fail("a record line has 6, 12 or 14 fields, this one " + std::to_string(f.size()));
    const std::size_t fields = f.size();
    // Fields that a shorter line lacks now read as empty, so the checks below can use f[6] to
    // f[13] for every form.
    f.resize(14);
    row& r = parsed.line;
    if (!good_date(f[0])) return fail("the date is not a day of the calendar as YYYY-MM-DD");
    if (!good_time(f[1])) return fail("the time is not HH:MM:SS");
    r.date = f[0];
    r.time = f[1];
    r.name = unguarded(f[2]);
    r.kind = f[6].empty() && fields == 6 ? "game" : f[6];
    r.account = unguarded(f[10]);
    if (r.account.size() > longest_account || !is_clean_utf8(r.account))
        return fail("the account is too long or not clean UTF-8");
    if (!whole_number(f[5], 0, most_seconds, r.seconds)) return fail("the seconds are 0 to a day");
    if (!f[9].empty() && !whole_number(f[9], 0, most_helps, r.helps)) return fail("the helps are 0 to 1000");

    if (is_answer_kind(r.kind)) {
        if (fields != 14) return fail("an answer's line has 14 fields");
        if (!r.name.empty()) return fail("an answer has no name");
        if (!f[4].empty()) return fail("an answer has no score");
        if (!whole_number(f[3], 0, 1, r.right)) return fail("an answer's right answers are 0 or 1");
        if (r.kind == quiz_answer) {
            if (!f[7].empty()) return fail("a quiz's answer has no item");
            if (!whole_number(f[8], 1, quiz_questions, r.asked)) return fail("a quiz's question is 1 to 11");
        } else {
            if (!whole_number(f[7], 1, exercise_count, r.item)) return fail("an answer's exercise is 1 to 7");
            // The item is used as an index, so its check for 1 to 7 must come before this.
            const int last = r.kind == game_answer ? game_problems : problems_per_run[r.item];
            if (!whole_number(f[8], 1, last, r.asked)) return fail("an answer's problem is past the end of its run");
        }
        if (r.kind != exercise_answer && r.helps != 0) return fail("the game and the quiz have no help");
        r.ended = f[11];
        if (r.ended != (r.right == 1 ? "right" : "wrong")) return fail("an answer ends right (1 right) or wrong (0)");
        r.problem = unguarded(f[12]);
        r.answer = unguarded(f[13]);
        if (r.problem.empty() || r.problem.size() > longest_problem_text || !is_clean_utf8(r.problem))
            return fail("an answer's problem is 1 to 60 bytes of clean UTF-8");
        if (r.answer.size() > longest_problem_text || !is_clean_utf8(r.answer))
            return fail("an answer's answer is at most 60 bytes of clean UTF-8");
        if (r.kind == quiz_answer && r.answer != "1" && r.answer != "2") return fail("a quiz's answer is 1 or 2");
        return parsed;
    }

    if (!f[12].empty() || !f[13].empty()) return fail("only an answer has a problem and an answer");
    r.ended = f[11].empty() && fields == 6 ? "finished" : f[11];
    if (r.ended != "finished" && r.ended != "left") return fail("ended is finished or left");
    int most_right = game_problems;
    if (r.kind == "game") {
        if (!f[7].empty()) return fail("a game has no item");
        if (!good_name(r.name)) return fail("a game's name is 1 to 23 characters that the name entry takes");
        if (r.is_left() && !f[4].empty()) return fail("a game left has no score");
        if (!r.is_left() && !whole_number(f[4], 0, highest_game_score, r.score))
            return fail("a game's score is 0 to 980");
    } else if (r.kind == "exercise" || r.kind == "quiz") {
        if (!r.name.empty()) return fail("only a game has a name");
        if (!f[4].empty()) return fail("only a finished game has a score");
        if (r.kind == "exercise") {
            if (!whole_number(f[7], 1, exercise_count, r.item)) return fail("an exercise is 1 to 7");
            most_right = problems_per_run[r.item];
        } else {
            if (!f[7].empty()) return fail("a quiz has no item");
            most_right = quiz_questions;
        }
    } else {
        return fail("kind is game, exercise, quiz, answer, game answer or quiz answer");
    }
    // By now most_right is the length of this kind of run; it bounds the right answers here and
    // the problems asked below.
    if (!whole_number(f[3], 0, most_right, r.right)) return fail("the right answers are more than can be asked");
    if (fields == 6) {
        r.asked = game_problems;  // a line of the old record: a finished game
    } else if (!whole_number(f[8], 0, most_right, r.asked)) {
        return fail("the problems asked are more than a run has");
    }
    // With the test after it: a quiz of 11 questions is finished with 11 asked and left with 10 or
    // fewer, and 8 right of 7 asked is refused here.
    if (r.right > r.asked) return fail("more right answers than problems asked");
    // A run is finished when all its problems were answered, and left before.
    if (fields != 6 && (r.asked == most_right) != (r.ended == "finished"))
        return fail(r.ended == "finished" ? "a finished run answered all its problems"
                                          : "a run left with Esc ended before its last problem");
    return parsed;
}

// Writes 12 fields, or 14 for an answer, never the old 6. A score or item that doesn't apply is
// left empty and not 0, as parse_line demands. A finished quiz with 9 of 11 right in 60 seconds
// gives, after date and time: "",9,,60,quiz,,11,0,"",finished. The values are not checked here.
std::string line_of(const row& r) {
    std::string line = r.date + "," + r.time + "," + csv_text(r.name) + "," + std::to_string(r.right) + ",";
    line += number_or_empty(r.kind == "game" && !r.is_left(), r.score) + ",";
    line += std::to_string(r.seconds) + "," + r.kind + ",";
    line += number_or_empty(r.item > 0, r.item) + ",";
    line += std::to_string(r.asked) + "," + std::to_string(r.helps) + ",";
    line += csv_text(r.account) + "," + r.ended;
    if (r.is_answer()) line += "," + csv_text(r.problem) + "," + csv_text(r.answer);
    return line + "\n";
}

// Returns refused lines too, each with its reason. Empty lines and headers are left out wherever
// they stand, so an entry's place in the result is not its line number in the text. The byte order
// mark goes first, or a header behind it would not be recognised.
std::vector<parsed_line> parse_text(std::string_view text) {
    std::vector<parsed_line> lines;
    if (text.starts_with(utf8_bom)) text.remove_prefix(utf8_bom.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Without a further line break end is npos: the last line then ran to the end of the text,
        // and removing everything ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (without_line_end(line).empty() || is_header(line)) continue;
        lines.push_back(parse_line(line));
    }
    return lines;
}

}  // namespace record
