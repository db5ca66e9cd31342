// A line of the record pfile.csv, the file beside the table that tells the
// teacher what each pupil did: one line per finished game, per exercise run
// and per quiz, finished or left with Esc, and one line per problem answered
// in an exercise, in the game and in the quiz.
//
//   date,time,name,right answers,score,seconds,kind,item,asked,helps,account,ended,problem,answer
//
// An activity's line (kind game, exercise or quiz): the date and time it
// ended, a game's player as typed (UTF-8), the right answers, a finished
// game's score (empty otherwise), the seconds it took, the exercise 1-7 as
// item (empty for a game or the quiz), the problems answered, how often the
// help was opened, the account, and finished or left. It has twelve fields.
// An answer's line (kind answer): the exercise as item, 1 or 0 right
// answers, the seconds the problem took, the problem's number in its run as
// asked, the helps opened at it, right or wrong as ended, then the problem as
// shown and the answer as typed. A game's problem answered (kind game
// answer) has the same fields, the exercise its problem comes from as item
// and its number of the fourteen as asked; a quiz's question (kind quiz
// answer) has no item, its number of the eleven as asked and the choice
// typed, 1 or 2, as the answer. Neither game nor quiz has a help, so their
// answers have none. The first six columns are those of the
// record as it always was (one line per finished game), so a line of the
// first six alone is a finished game, and an old record goes on with new
// lines after its header.
//
// Texts are quoted with their quotes doubled; one that a spreadsheet would
// take for a formula (= + - @ first, or an apostrophe before those) starts
// with an apostrophe, taken off again when the line is read.
//
// This is the one place that knows the line: the tutor writes it, the class
// server reads and stores it, scoreclean --report and the server's report
// read it back, all through these functions. Pure: texts in, texts out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "record/score_table.h"

namespace record {

// The header of a new record file, with its line end.
inline constexpr const char* header =
    "date,time,name,right answers,score,seconds,kind,item,asked,helps,account,ended,problem,answer\n";
// The header an old record file starts with (six columns), and the one of
// the twelve columns before answers were recorded, with their line ends.
inline constexpr const char* old_header = "date,time,name,right answers,score,seconds\n";
inline constexpr const char* activities_header =
    "date,time,name,right answers,score,seconds,kind,item,asked,helps,account,ended\n";

inline constexpr std::size_t longest_line = 512;
inline constexpr int exercise_count = 7;
inline constexpr int game_problems = 14, quiz_questions = 11;
// The problems of a run of each exercise 1-7 ([0] unused).
inline constexpr int problems_per_run[exercise_count + 1] = {0, 6, 6, 6, 4, 6, 4, 4};
inline constexpr int most_run_problems = 6;
inline constexpr int most_seconds = 24 * 3600;  // an activity or a problem within a day
inline constexpr int most_helps = 1000;
inline constexpr std::size_t longest_account = 64;       // bytes
inline constexpr std::size_t longest_problem_text = 60;  // bytes of a problem or an answer

// The kinds of an answer's line: a problem of an exercise, of the game, a
// question of the quiz.
inline constexpr std::string_view exercise_answer = "answer", game_answer = "game answer", quiz_answer = "quiz answer";
inline bool is_answer_kind(std::string_view kind) {
    return kind == exercise_answer || kind == game_answer || kind == quiz_answer;
}
// The activity whose line an answer's kind goes with: "exercise", "game" or "quiz".
inline std::string_view activity_of_answer(std::string_view kind) {
    return kind == game_answer ? "game" : kind == quiz_answer ? "quiz" : "exercise";
}

// One line. Kinds and ends are the record's words, so that a row reads as
// its line does and the class server keeps them as they are.
struct row {
    std::string date;  // YYYY-MM-DD
    std::string time;  // HH:MM:SS
    std::string name;  // a game's player, UTF-8; empty otherwise
    int right = 0;
    int score = 0;  // a finished game's points; 0 otherwise (the line's field is then empty)
    int seconds = 0;
    std::string kind = "game";  // game, exercise, quiz, or an answer's kind (answer_kinds)
    int item = 0;               // the exercise 1-7; 0 for a game or the quiz
    int asked = 0;              // an activity's problems answered; an answer's number in its run
    int helps = 0;
    std::string account;             // as the system names it, UTF-8; empty when it names none
    std::string ended = "finished";  // finished or left; an answer's right or wrong
    // The id a client gave the line once, so that the line sent again (after
    // an answer that never came) is stored once; empty for none. Not a field
    // of the line.
    std::string line_id;
    std::string problem, answer;  // an answer's problem as shown and answer as typed
    // Kept by the class server beside the line, neither a field of it: when
    // the server took the line in (its local "YYYY-MM-DD HH:MM:SS"; empty for
    // lines of before and everywhere else), and whether date and time are
    // that arrival, put in for the teacher because the line's own were not
    // plausible (server/rules/progress.h).
    std::string arrived;
    bool by_arrival = false;
    // The class server's mark of a game played away from it (no game it
    // issued); not a field of the line.
    bool away = false;
    bool operator==(const row&) const = default;

    bool is_answer() const { return is_answer_kind(kind); }
    bool is_left() const { return ended == "left"; }
};

struct parsed_line {
    row line;
    std::string reason;  // why it is no line the tutor writes; empty when it is one
    bool ok() const { return reason.empty(); }
};

// One line, its line end optional; every field checked against what the
// tutor can write (a line the tutor never writes, such as an exercise with a
// score, month 13 or 5000 helps, is refused with the reason).
parsed_line parse_line(std::string_view line);

// The line for a row, with its line end: twelve fields for an activity,
// fourteen for an answer.
std::string line_of(const row& row);

// Whether the line (its line end optional) is one of the record's headers.
bool is_header(std::string_view line);

// A text as a quoted field of a sheet: quotes doubled, an apostrophe before
// a formula, control characters and bytes that are no UTF-8 as "?", so that
// no line of a sheet breaks.
std::string csv_text(std::string_view text);
// A text from the record as it may go to a terminal, a page or a sheet:
// control characters and bytes that are no UTF-8 shown as "?".
std::string visible_text(std::string_view text);
// Whether a text is UTF-8 without a control character.
bool is_clean_utf8(std::string_view text);

// The fields of one comma-separated line (without its line end), quotes
// taken off; false when a quote is left open.
bool split_fields(std::string_view line, std::vector<std::string>& fields);

// The byte-order mark that starts a sheet, so that a spreadsheet reads it as UTF-8.
inline constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// The lines of a record's text (a byte-order mark first is passed over), headers and blank lines left out, each
// parsed (the reasons kept for those that are no record lines).
std::vector<parsed_line> parse_text(std::string_view text);

}  // namespace record
