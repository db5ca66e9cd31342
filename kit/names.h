// Names as the class compares them, one rule for the class server (pupils,
// teachers, classes), the console tutors and the page: every letter in any
// case (Unicode's simple case folding, the same table on every machine),
// the blanks at the ends left out and a run of blanks inside as one space.
// A pupil signs in with the whole name or with a first name that no other
// pupil of the class has. Pure: texts in, texts out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The letter as it is compared: Unicode's simple case folding ("Ç" as "ç",
// "Σ" and "ς" as "σ"); any other code point as it is.
char32_t folded_letter(char32_t code_point);

// A name as it is compared: trimmed of blanks (space, tab, carriage
// return), a run of blanks inside as one space, each letter folded. Bytes
// that are no UTF-8 stay as they are.
std::string folded_name(std::string_view name);

// Whether two names are the same name by folded_name.
bool same_name(std::string_view a, std::string_view b);

// The pupil of `names` a name typed at sign-in means: the one whose whole
// name it is, or whose first name (up to the first blank) it is when no
// other pupil of the class has that first name; -1 when it means none.
int pupil_meant(const std::vector<std::string>& names, std::string_view typed);

}  // namespace kit
