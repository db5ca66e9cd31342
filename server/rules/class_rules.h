// The class's own rules: what a class name, a pupil's name and a roster may
// be, and the pupils' short codes. Pure: the randomness comes in as a
// function, so that a test can give its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/names.h"
#include "record/record_line.h"

namespace server {

inline constexpr std::size_t longest_class_name = 32;
inline constexpr std::size_t longest_pupil_name = 40;  // bytes of UTF-8
inline constexpr std::size_t largest_roster = 200;
inline constexpr std::size_t pupil_code_length = 6;
// Letters and digits that cannot be read for one another (no 0/o, 1/l/i).
inline constexpr std::string_view pupil_code_alphabet = "abcdefghjkmnpqrstuvwxyz23456789";

// Each gives an empty text when the value is good, else a one-line reason.
// A class name: 1 to 32 letters, digits, '-' and '_'.
std::string check_class_name(std::string_view name);
// A pupil's name: 1 to 40 bytes of UTF-8, no control character, no blank at
// either end.
std::string check_pupil_name(std::string_view name);
// A code as a pupil types it: six characters of the alphabet (capitals are
// taken as small letters by normalise_pupil_code first).
std::string normalise_pupil_code(std::string_view typed);

// A teacher's name, as they sign in: as a pupil's name.
std::string check_teacher_name(std::string_view name);
inline constexpr std::size_t shortest_password = 8;
std::string check_new_password(std::string_view password);

// A name as it is compared when it is looked up or must not be taken twice
// (a pupil's, a teacher's, a class's): every letter in any case and runs of
// blanks as one, by the rule the tutors and the page share (kit/names.h).
using kit::folded_name;

// A roster as a school has it, pasted or read from a file:
// - one name a line; "Surname, First" is read as "First Surname";
// - cells copied from a spreadsheet (tabs) or a CSV sheet (commas or
//   semicolons, quotes taken off), with a header row naming the columns
//   ("Name", "First name", "Surname", ...: first and last names are put
//   together, other columns left out), or without one (the first column).
// Blank lines are skipped, the names trimmed. The notes say, in a teacher's
// words, where a name was read otherwise than it stands, for the preview.
struct roster {
    std::vector<std::string> names;
    std::vector<std::string> notes;
    std::string reason;  // empty when every name is good and none repeats
};
roster parse_roster(std::string_view text);

// The pupil a name typed at sign-in means: the one whose whole name it is,
// or whose first name it is when no other pupil of the class has that first
// name; in any letter case. -1 when none is meant. The console tutors ask
// the same function.
using kit::pupil_meant;

// The address pupils open, as printed on their cards: http:// or https://,
// a host, perhaps a port and a path; empty is good (none given).
std::string check_public_url(std::string_view url);
// Whether an address (a URL, or a Host header's host[:port]) is this
// machine's own: localhost, 127.x.x.x, [::1], 0.0.0.0. No pupil's device
// reaches the teacher's machine by it.
bool is_loopback_address(std::string_view address);
// The address on the cards: the public one when given, else the Host the
// teacher's browser used (http or https as served); empty when that is a
// loopback address (the sheet then warns instead of printing cards).
std::string pupils_address(std::string_view public_url, std::string_view host, bool secure);

// A code of pupil_code_length characters; `uniform(n)` gives a number in [0, n).
std::string make_pupil_code(const std::function<std::uint32_t(std::uint32_t)>& uniform);

// Whether `text` is UTF-8 with no control character (tab included).
using record::is_clean_utf8;

}  // namespace server
