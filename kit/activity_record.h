// The tutor's lines in the record beside the table (pfile.csv), for the
// teacher: one per finished game, per exercise run and per quiz, finished
// or left with Esc, and one per problem answered in an exercise, in the game
// and in the quiz. The line
// itself, its columns and how it is read back are the record layer's
// (record/record_line.h); here the activities say what happened and the
// device stamps it.
//
// Writing a line never disturbs the pupil: nothing is drawn, nothing waits,
// and a line that cannot be written is dropped without a word on the screen.
#pragma once

#include <string>

#include "kit/device.h"
#include "record/record_line.h"

namespace kit {

enum class activity_kind { game, exercise, quiz };

struct activity_record {
    clock_reading when{};
    std::string name;  // a game's player as typed, code page 437; empty otherwise
    int right = 0;     // right answers
    int score = -1;    // a finished game's points; -1: none (an exercise, the quiz, a game left)
    long seconds = 0;
    activity_kind kind = activity_kind::game;
    int item = 0;         // the exercise 1-7; 0 otherwise
    int asked = 0;        // the problems answered
    int helps = 0;        // how often the theory pages were opened as help
    std::string account;  // as the system names it, UTF-8; empty when it names none
    bool left = false;    // left with Esc before the end
};

// One problem answered: of an exercise run, of the game or of the quiz.
struct answer_record {
    activity_kind kind = activity_kind::exercise;
    int item = 0;       // the exercise 1-7 (in the game, the one its problem comes from); 0 in the quiz
    int problem = 0;    // its number in the run, the game or the quiz, from 1
    std::string shown;  // the problem as shown, code page 437
    std::string typed;  // the answer as typed, code page 437 (in the quiz the choice, 1 or 2)
    bool right = false;
    long seconds = 0;  // from the problem shown to the answer judged
    int helps = 0;     // how often the help was opened at it (an exercise's alone has a help)
};

// The header of a new record file, with its line end.
inline constexpr const char* activity_record_header = record::header;

// The record's row for an activity or an answer at `when`, for `account`.
record::row activity_row(const activity_record& record);
record::row answer_row(const answer_record& answer, const clock_reading& when, const std::string& account);

// The line for a record, with its line end.
std::string activity_record_line(const activity_record& record);

// Appends the record's line to the record file beside the table, stamped
// with the device's date and time and the account it names; the outcome is
// not shown.
void note_activity(activity_record record);
void note_answer(const answer_record& answer);

// The record's word for a kind of activity: "game", "exercise" or "quiz".
const char* activity_kind_word(activity_kind kind);

}  // namespace kit
