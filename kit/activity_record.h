// The record of what each pupil did: one line per finished game, per
// exercise run and per quiz, finished or left, in the file beside the table
// (pfile.csv), for the teacher.
//
//   date,time,name,right answers,score,seconds,kind,item,asked,helps,account,ended
//
// The first six columns are those of the record as it always was (one line
// per finished game), so a sheet made from an old record still reads, and an
// old record with the six-column header goes on with new lines after it.
// Texts (the name typed in the game, the account) are quoted with their
// quotes doubled, and one that a spreadsheet would take for a formula
// (= + - @ first) starts with an apostrophe. A line of the first six alone
// is a finished game.
//
// Writing a line never disturbs the pupil: nothing is drawn, nothing waits,
// and a line that cannot be written is dropped without a word on the screen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kit/device.h"

namespace kit {

enum class activity_kind { game, exercise, quiz };

struct activity_record {
    clock_reading when{};
    std::string name;  // a game's player as typed, code page 437; empty otherwise
    int right = 0;     // right answers
    int score = -1;    // a game's points; -1: none (an exercise or the quiz)
    long seconds = 0;
    activity_kind kind = activity_kind::game;
    int item = 0;         // the exercise 1-7; 0 otherwise
    int asked = 0;        // the problems answered
    int helps = 0;        // how often the theory pages were opened as help
    std::string account;  // as the system names it, UTF-8; empty when it names none
    bool left = false;    // left with Esc before the end
};

// The header of a new record file, with its line end.
extern const char* const activity_record_header;
// The header an old record file starts with, with its line end.
extern const char* const old_record_header;

// The line for a record, with its line end.
std::string activity_record_line(const activity_record& record);

// Appends the record's line to the record file beside the table, stamped
// with the device's date and time and the account it names; the outcome is
// not shown.
void note_activity(activity_record record);

// The record's word for a kind of activity: "game", "exercise" or "quiz".
const char* activity_kind_word(activity_kind kind);

// The fields of one comma-separated line (without its line end), quotes
// taken off; false when a quote is left open.
bool split_record_fields(std::string_view line, std::vector<std::string>& fields);

// One line of the record as read back. Dates and times are kept as texts
// ("2026-12-25", "09:05:00"), which sort as they read.
struct read_activity {
    std::string date, time;
    std::string name;  // UTF-8, the formula guard's apostrophe taken off
    int right = 0;
    int score = -1;
    int seconds = 0;
    activity_kind kind = activity_kind::game;
    int item = 0;
    int asked = 0;
    int helps = 0;
    std::string account;
    bool left = false;
};

// Reads one line (its line end taken off): false when it is no line the
// tutor writes (a header, a damaged or unknown line).
bool parse_activity_line(std::string_view line, read_activity& activity);
// Whether the line is one of the record's headers.
bool is_record_header(std::string_view line);

}  // namespace kit
