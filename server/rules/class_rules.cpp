/*
 * Checks what teachers and pupils type, turns a pasted class list into names, and works out the
 * address printed for pupils. The check functions return an empty text for a good value and a
 * reason for a bad one. parse_roster splits its text into lines, settles on one separator and
 * perhaps a header row, draws a name from each line, puts the first name first, then passes it
 * through check_pupil_name and a set of folded names. pupils_address builds on check_public_url
 * and is_loopback_address. No call leaves state behind for the next.
 */
#include "server/rules/class_rules.h"

#include <algorithm>
#include <set>

namespace server {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The result is a view into the caller's text and must not outlive it. A text of nothing but
// blanks gives an empty view.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

// The cells of a line split at `separator`; a cell in quotes may hold the
// separator ("" inside is one quote).
std::vector<std::string> cells_of(std::string_view line, char separator) {
    // Starting with one empty cell means that even an empty line yields a cell, so parse_roster
    // may read cells[0] without asking.
    std::vector<std::string> cells(1);
    // quoted is true between the quotes; was_quoted stays true until the next separator, so that
    // stray text after the closing quote is dropped.
    bool quoted = false, was_quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quoted) {
            if (c != '"')
                cells.back() += c;
            else if (k + 1 < line.size() && line[k + 1] == '"')
                cells.back() += '"', ++k;
            else
                quoted = false;
        } else if (c == '"' && trimmed(cells.back()).empty()) {
            // A quote opens a quoted cell only when nothing but blanks stands before it; a quote
            // in the middle of a cell is kept as a plain character. Split at commas, the line
            // "Smith, Ann",7B gives two cells: Smith, Ann and 7B.
            cells.back().clear();
            quoted = was_quoted = true;
        } else if (c == separator) {
            cells.emplace_back();
            was_quoted = false;
        } else if (!was_quoted) {
            cells.back() += c;
        }
    }
    for (std::string& cell : cells) cell = std::string(trimmed(cell));
    return cells;
}

// Runs of blanks inside a name as one space.
std::string single_spaced(std::string_view name) {
    std::string out;
    for (const char c : trimmed(name)) {
        // A tab is written as a space, so comparing with a space is enough to catch a run of mixed
        // blanks.
        if (is_blank(c) && !out.empty() && out.back() == ' ') continue;
        out += is_blank(c) ? ' ' : c;
    }
    return out;
}

// "Surname, First" as "First Surname"; any other name as it is.
std::string first_name_first(const std::string& name) {
    const std::size_t comma = name.find(',');
    // With two or more commas the order of the parts cannot be told, so the name is left as it is.
    if (comma == std::string::npos || name.find(',', comma + 1) != std::string::npos) return name;
    const std::string surname = single_spaced(std::string_view(name).substr(0, comma));
    const std::string first = single_spaced(std::string_view(name).substr(comma + 1));
    // One side of the comma may be empty: "Smith," becomes "Smith", with no space left at its end.
    if (surname.empty() || first.empty()) return single_spaced(surname + first);
    return first + " " + surname;
}

// What a column of a sheet holds; other covers the columns parse_roster leaves out.
enum class column { other, whole, first, last };

column column_of(const std::string& header) {
    static const char* const whole[] = {"name",         "names",        "pupil",       "pupils",
                                        "student",      "students",     "full name",   "pupil name",
                                        "student name", "display name", "pupil's name"};
    static const char* const first[] = {"first name", "firstname", "first",       "given name",    "given names",
                                        "forename",   "forenames", "first names", "preferred name"};
    static const char* const last[] = {"surname", "last name", "lastname", "family name", "last", "second name"};
    // The header is folded before it is compared, so an entry added to the lists above must be
    // spelled as folded_name gives it, or it will not match.
    const std::string folded = folded_name(header);
    for (const char* one : whole)
        if (folded == one) return column::whole;
    for (const char* one : first)
        if (folded == one) return column::first;
    for (const char* one : last)
        if (folded == one) return column::last;
    return column::other;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
    return out;
}

}  // namespace

std::string check_class_name(std::string_view name) {
    if (name.empty()) return "the class has no name";
    if (name.size() > longest_class_name) return "a class name has at most 32 characters";
    // The ranges are written out so that the answer does not depend on the locale, and a byte of a
    // UTF-8 letter is refused.
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return "a class name has only letters, digits, - and _";
    return {};
}

std::string check_pupil_name(std::string_view name) {
    if (name.empty()) return "a pupil's name is empty";
    if (name.size() > longest_pupil_name) return "a pupil's name has at most 40 bytes";
    if (!is_clean_utf8(name)) return "a pupil's name has a control character or is not UTF-8";
    // Trimming serves as the test here: a name that gets shorter had a blank at one end.
    // parse_roster trims its names before it calls this.
    if (trimmed(name).size() != name.size()) return "a pupil's name begins or ends with a blank";
    return {};
}

// An empty result means that the text is no code, which cannot be confused with a good one, as
// that has pupil_code_length characters. " ABC234 " gives "abc234"; "abc 234" gives nothing, since
// a blank inside is not removed.
std::string normalise_pupil_code(std::string_view typed) {
    std::string code;
    for (const char c : trimmed(typed)) code += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (code.size() != pupil_code_length) return {};
    for (const char c : code)
        if (pupil_code_alphabet.find(c) == std::string_view::npos) return {};
    return code;
}

// The limits are those of check_pupil_name, with the words changed; a change to one rule needs the
// same change in the other.
std::string check_teacher_name(std::string_view name) {
    if (name.empty()) return "the teacher's name is empty";
    if (name.size() > longest_pupil_name) return "a teacher's name has at most 40 bytes";
    if (!is_clean_utf8(name)) return "a teacher's name has a control character or is not UTF-8";
    if (trimmed(name).size() != name.size()) return "a teacher's name begins or ends with a blank";
    return {};
}

std::string check_new_password(std::string_view password) {
    // Length is the sole rule, and both ends are allowed: sizes 8 and 1024 pass, 7 and 1025 do
    // not.
    if (password.size() < shortest_password) return "a password needs at least 8 characters";
    if (password.size() > 1024) return "a password has at most 1024 characters";
    return {};
}

// When reason is set, names may still hold those read before the fault, so a caller must look at
// reason before using them.
roster parse_roster(std::string_view text) {
    roster result;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a sheet saved with a byte-order mark
    // The lines are views into the caller's text. Blank ones are left out here, so the code below
    // may take the front of a trimmed line.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!trimmed(line).empty()) lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    if (lines.empty()) {
        result.reason = "There are no names in the list.";
        return result;
    }
    // Cells: tabs (a spreadsheet's cells copied), else a sheet's semicolons
    // or commas when its first row is a header; a comma alone is "Surname, First".
    char separator = 0;
    // One tab anywhere settles the separator for the whole list, and commas are then plain
    // characters of a name.
    if (std::any_of(lines.begin(), lines.end(), [](std::string_view l) { return l.find('\t') != l.npos; }))
        separator = '\t';
    std::vector<column> columns;
    // The order matters. A lone header "Name" already matches as a single cell at the tab, so a
    // later "Smith, Ann" is not cut at its comma. "Name,Class" matches nothing until the comma is
    // tried.
    for (const char candidate : {'\t', ';', ','}) {
        if (separator && candidate != separator) continue;
        std::vector<std::string> header = cells_of(lines[0], candidate);
        std::vector<column> kinds;
        kinds.reserve(header.size());
        for (const std::string& cell : header) kinds.push_back(column_of(cell));
        // One known column name is enough to make the first line a header; the unknown ones beside
        // it go into a note.
        if (std::any_of(kinds.begin(), kinds.end(), [](column c) { return c != column::other; })) {
            separator = candidate;
            columns = kinds;
            std::vector<std::string> left_out;
            for (std::size_t k = 0; k < header.size(); ++k)
                if (kinds[k] == column::other && !header[k].empty()) left_out.push_back(header[k]);
            result.notes.push_back("The first line is read as the names of the columns.");
            if (!left_out.empty()) result.notes.push_back("These columns are left out: " + joined(left_out) + ".");
            // The header must go before the loop below, or it would be read as a pupil.
            lines.erase(lines.begin());
            break;
        }
    }
    // Without a header: a sheet's semicolons, or quotes around the first cell.
    if (!separator && std::all_of(lines.begin(), lines.end(), [](std::string_view l) { return l.find(';') != l.npos; }))
        separator = ';';
    const bool whole_present = std::find(columns.begin(), columns.end(), column::whole) != columns.end();
    bool other_cells = false;

    std::set<std::string> seen;
    for (const std::string_view line : lines) {
        std::string name;
        if (!columns.empty()) {
            const std::vector<std::string> cells = cells_of(line, separator);
            std::string first, last;
            // A row may be shorter or longer than the header: missing cells count as empty, extra
            // ones are passed over. Of two columns of the same kind, the first that is not empty
            // wins.
            for (std::size_t k = 0; k < cells.size() && k < columns.size(); ++k) {
                if (columns[k] == column::whole && name.empty()) name = cells[k];
                if (columns[k] == column::first && first.empty()) first = cells[k];
                if (columns[k] == column::last && last.empty()) last = cells[k];
            }
            // Also the way out when a sheet has a whole-name column but this row's cell is empty.
            // single_spaced removes the space left over when the first name or surname is missing.
            if (!whole_present || name.empty()) name = single_spaced(first.append(" ").append(last));
        } else if (separator) {
            const std::vector<std::string> cells = cells_of(line, separator);
            name = cells[0];
            other_cells |= std::any_of(cells.begin() + 1, cells.end(), [](const std::string& c) { return !c.empty(); });
        } else if (trimmed(line).front() == '"' || std::count(line.begin(), line.end(), ',') > 1) {
            // Reached by a line that opens with a quote or has two or more commas. A single comma
            // without quotes stays in the name and is read as "Surname, First".
            const std::vector<std::string> cells = cells_of(line, ',');
            name = cells[0];
            other_cells |= std::any_of(cells.begin() + 1, cells.end(), [](const std::string& c) { return !c.empty(); });
        } else {
            name = std::string(trimmed(line));
        }
        std::string as_read = first_name_first(single_spaced(name));
        // The note is made while both forms are at hand, since name is replaced just below.
        // "Smith," becoming "Smith" earns no note, as no order was changed.
        if (as_read != single_spaced(name) && as_read.find(' ') != std::string::npos &&
            name.find(',') != std::string::npos)
            result.notes.push_back("\"" + single_spaced(name) + "\" is read as \"" + as_read + "\".");
        name = std::move(as_read);
        // A row whose name cells are empty is skipped without a note, even if its other cells are
        // filled.
        if (name.empty()) continue;
        if (std::string reason = check_pupil_name(name); !reason.empty()) {
            result.reason = "This name cannot be used (" + reason + "): " + name.substr(0, longest_pupil_name);
            return result;
        }
        // The set holds folded names, so "ann lee" after "Ann Lee" refuses the whole list.
        if (!seen.insert(folded_name(name)).second) {
            result.reason = "The name " + name +
                            " is in the list twice. Two pupils need names that differ, for example with the "
                            "first letter of the surname.";
            return result;
        }
        result.names.push_back(std::move(name));
        // Tested after the name is added: the 200th passes and the 201st refuses the list.
        if (result.names.size() > largest_roster) {
            result.reason = "A class has at most 200 pupils: split the list into two classes.";
            return result;
        }
    }
    // Set only for lists without a header, where cells beyond the first were found filled; with a
    // header the left-out columns have their own note.
    if (other_cells)
        result.notes.push_back(
            "Only the first column is read as the name. To read first names and surnames from two columns, "
            "put a first line naming them (First name, Surname).");
    if (result.names.empty()) result.reason = "There are no names in the list.";
    return result;
}

std::string check_public_url(std::string_view url) {
    if (url.empty()) return {};
    std::string_view rest = url;
    if (rest.substr(0, 7) == "http://")
        rest.remove_prefix(7);
    else if (rest.substr(0, 8) == "https://")
        rest.remove_prefix(8);
    else
        return "the address begins with http:// or https://";
    const std::string_view host = rest.substr(0, rest.find('/'));
    if (host.empty()) return "the address has no host";
    // The whole address is scanned, path included. The casts to unsigned matter where char is
    // signed: bytes from 0x80 up would otherwise compare as negative.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '<' || c == '>' || c == '\\' || c == '`' ||
            static_cast<unsigned char>(c) >= 0x7F)
            return "the address has a blank or a character that is not plain ASCII";
    if (url.size() > 200) return "the address has at most 200 characters";
    return {};
}

bool is_loopback_address(std::string_view address) {
    if (const std::size_t scheme = address.find("://"); scheme != std::string_view::npos)
        address.remove_prefix(scheme + 3);
    address = address.substr(0, address.find('/'));
    std::string host;
    if (!address.empty() && address.front() == '[')
        host = std::string(address.substr(1, address.find(']') - 1));
    else
        host = std::string(
            address.substr(0, address.rfind(':') == std::string_view::npos ? address.size() : address.rfind(':')));
    for (char& c : host) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // A host name may end with the dot of the DNS root, so "localhost." counts as "localhost".
    if (!host.empty() && host.back() == '.') host.pop_back();
    return host == "localhost" || host.ends_with(".localhost") || host.rfind("127.", 0) == 0 || host == "::1" ||
           host == "0.0.0.0" || host == "::" || host == "0:0:0:0:0:0:0:1" || host == "::ffff:127.0.0.1";
}

std::string pupils_address(std::string_view public_url, std::string_view host, bool secure) {
    std::string address(public_url);
    if (address.empty()) {
        // The Host header comes from the request, so it must pass the same check as a typed
        // address before it is used.
        if (host.empty() || !check_public_url("http://" + std::string(host)).empty()) return {};
        address = (secure ? "https://" : "http://") + std::string(host);
    }
    // Tested for a given public address too, not just for the one made from the Host header.
    if (is_loopback_address(address)) return {};
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address;
}

// uniform must stay below the number it is given, as the index is not checked. Its 31 characters
// allow 31^6 = 887503681 codes, but two calls may give the same one, so whoever needs distinct
// codes must compare them.
std::string make_pupil_code(const std::function<std::uint32_t(std::uint32_t)>& uniform) {
    std::string code;
    for (std::size_t k = 0; k < pupil_code_length; ++k)
        code += pupil_code_alphabet[uniform(static_cast<std::uint32_t>(pupil_code_alphabet.size()))];
    return code;
}

}  // namespace server
