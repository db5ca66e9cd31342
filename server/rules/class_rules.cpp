/*
 * Checks and tidies the text that names a class and its pupils, and makes the pupils' codes. The
 * check functions return an empty string for a good value, while normalise_pupil_code returns one
 * for a bad value. parse_roster cuts its text into lines, takes the first field of each and puts
 * it through check_pupil_name, which leans on is_clean_utf8 and trimmed. No state is kept between
 * calls.
 */
#include "server/rules/class_rules.h"

#include <algorithm>
#include <set>

namespace server {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Because '\r' counts as a blank, a line from a CRLF file loses its carriage return here. The
// result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The first field of a CSV line: quoted ("" inside is one quote) or up to the first comma.
std::string first_csv_field(std::string_view line) {
    line = trimmed(line);
    // Without a comma, find gives npos and the whole line is the field. The second trim takes off
    // blanks before the comma, so 'Ann , 3' gives 'Ann'.
    if (line.empty() || line.front() != '"') return std::string(trimmed(line.substr(0, line.find(','))));
    std::string field;
    // Reading stops at the closing quote and drops the rest of the line, while blanks inside the
    // quotes are kept: "Ann ""Bo""",3 gives Ann "Bo".
    for (std::size_t k = 1; k < line.size(); ++k) {
        if (line[k] == '"') {
            if (k + 1 < line.size() && line[k + 1] == '"') {
                field += '"';
                ++k;
                continue;
            }
            break;
        }
        field += line[k];
    }
    return field;
}

}  // namespace

// Decodes each character to its code point and then tests the value. C3 A9 gives 3 from the lead
// byte, then (3 << 6) | 0x29 = 0xE9, which passes; C0 AF gives 0x2F, below the least value 0x80
// for two bytes, and is refused.
bool is_clean_utf8(std::string_view text) {
    for (std::size_t k = 0; k < text.size();) {
        const auto c = static_cast<unsigned char>(text[k]);
        int follow = 0;
        std::uint32_t point = c;
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return false;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1;
            point = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2;
            point = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3;
            point = c & 0x07u;
        } else {
            return false;
        }
        if (k + static_cast<std::size_t>(follow) >= text.size()) return false;  // cut short
        for (int f = 1; f <= follow; ++f) {
            const auto next = static_cast<unsigned char>(text[k + static_cast<std::size_t>(f)]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates, beyond Unicode, and the C1 controls.
        static constexpr std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (point < least[follow] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF ||
            (point >= 0x80 && point < 0xA0))
            return false;
        k += static_cast<std::size_t>(follow) + 1;
    }
    return true;
}

std::string check_class_name(std::string_view name) {
    if (name.empty()) return "the class has no name";
    if (name.size() > longest_class_name) return "a class name has at most 32 characters";
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return "a class name has only letters, digits, - and _";
    return {};
}

std::string check_pupil_name(std::string_view name) {
    if (name.empty()) return "a pupil's name is empty";
    if (name.size() > longest_pupil_name) return "a pupil's name has at most 40 bytes";
    if (!is_clean_utf8(name)) return "a pupil's name has a control character or is not UTF-8";
    if (trimmed(name).size() != name.size()) return "a pupil's name begins or ends with a blank";
    return {};
}

// ' K7MPQ2 ' becomes 'k7mpq2'. A code already in this form comes back unchanged, so comparing
// input and output tells whether a stored code is in normal form.
std::string normalise_pupil_code(std::string_view typed) {
    std::string code;
    for (const char c : trimmed(typed)) code += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (code.size() != pupil_code_length) return {};
    for (const char c : code)
        if (pupil_code_alphabet.find(c) == std::string_view::npos) return {};
    return code;
}

roster parse_roster(std::string_view text) {
    roster result;
    std::set<std::string> seen;
    bool first = true;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        std::string name = first_csv_field(line);
        // Only the very first line can be a header; a later line that reads "name" is taken as a
        // pupil.
        const bool header = first && (name == "name" || name == "Name");
        first = false;
        if (name.empty() || header) continue;
        if (std::string reason = check_pupil_name(name); !reason.empty()) {
            result.reason = reason + ": " + name.substr(0, longest_pupil_name);
            return result;
        }
        if (!seen.insert(name).second) {
            result.reason = "the name " + name + " is on the roster twice";
            return result;
        }
        // The move comes after the last use of name, since the reasons above still need its text.
        result.names.push_back(std::move(name));
        if (result.names.size() > largest_roster) {
            result.reason = "a class has at most 200 pupils";
            return result;
        }
    }
    if (result.names.empty()) result.reason = "the roster has no names";
    return result;
}

// Draws each character on its own from the 31 in the alphabet, which makes 31^6 = 887,503,681
// possible codes. uniform must stay below the number it is given, or the index runs past the
// alphabet.
std::string make_pupil_code(const std::function<std::uint32_t(std::uint32_t)>& uniform) {
    std::string code;
    for (std::size_t k = 0; k < pupil_code_length; ++k)
        code += pupil_code_alphabet[uniform(static_cast<std::uint32_t>(pupil_code_alphabet.size()))];
    return code;
}

}  // namespace server
