// The record of what each pupil did: one line per finished game, exercise
// run or quiz, in the columns of pfile.csv
//   date,time,name,right answers,score,seconds,kind,item,asked,helps,account,ended
// (a line of the first six alone is a finished game). The server keeps the
// lines as rows and writes them back in the same form; the account is always
// the signed-in pupil's, whatever the line says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

extern const char* const record_header;  // the header line, with its line end
inline constexpr std::size_t longest_record_line = 512;

struct record_row {
    std::string date;  // YYYY-MM-DD
    std::string time;  // HH:MM:SS
    std::string name;  // UTF-8, as typed in the game; empty for an exercise or quiz
    int right = 0;
    int score = 0;  // a game's points; 0 otherwise
    int seconds = 0;
    std::string kind;  // game, exercise or quiz
    int item = 0;      // the exercise 1-7; 0 otherwise
    int asked = 0;
    int helps = 0;
    std::string account;
    std::string ended;  // finished or left
    // The id the client gave the line once, so that the line sent again
    // (after an answer that never came) is stored once; empty for none.
    std::string line_id;
    bool operator==(const record_row&) const = default;
};

struct parsed_record {
    record_row row;
    std::string reason;  // empty when the line is good
};

// One line (its line end optional); every field checked against what the
// tutor can write.
parsed_record parse_record_line(std::string_view line);

// An id a client may give a record line: 1 to 64 of A-Z a-z 0-9 . _ : -
bool is_line_id(std::string_view id);

// The line for a row, with its line end; the name and account quoted, with
// an apostrophe before one that a spreadsheet would take for a formula.
std::string record_line(const record_row& row);

// A field as written to a sheet: quoted, quotes doubled, formula-guarded.
std::string csv_field(std::string_view text);

}  // namespace server
