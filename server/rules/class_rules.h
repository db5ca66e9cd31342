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

// A roster as a teacher pastes it: one name a line, or a CSV sheet whose
// first column is the name (a header line "name" is skipped, quotes taken
// off). Blank lines are skipped; the names are trimmed.
struct roster {
    std::vector<std::string> names;
    std::string reason;  // empty when every name is good and none repeats
};
roster parse_roster(std::string_view text);

// A code of pupil_code_length characters; `uniform(n)` gives a number in [0, n).
std::string make_pupil_code(const std::function<std::uint32_t(std::uint32_t)>& uniform);

// Whether `text` is UTF-8 with no control character (tab included).
bool is_clean_utf8(std::string_view text);

}  // namespace server
