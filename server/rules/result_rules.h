// What the server checks of a pupil's result beyond what the record's own
// parser checks of a line (names the name entry can type, counts within
// what the game and each exercise ask, a score only for a finished game): a
// finished game's score is exactly what the game's formula gives for its
// right answers and seconds, which are no fewer than the fastest game takes
// and within the time limit; the line is dated no
// later than the server's clock allows; and it is the pupil's own.
#pragma once

#include <string>
#include <vector>

#include "server/rules/record_rules.h"

namespace server {

// How far ahead of the server's clock a pupil's clock may be.
inline constexpr long clock_skew_seconds = 15 * 60;

struct result_context {
    std::string account;                    // the signed-in pupil
    std::vector<std::string> class_pupils;  // every pupil of the class, the account too
    std::string latest;                     // "YYYY-MM-DD HH:MM:SS": the server's local time plus the skew
    std::string arrived;                    // the same without the skew: when the line came in
};

// Empty when the row may be stored, else the one-line reason for a 400.
std::string check_result(const record_row& row, const result_context& context);

// The player's name of a game's row in code page 437, as the table keeps it.
std::string table_name_of(const record_row& row);

}  // namespace server
