// What each pupil did, summed up from the record's lines: per account, each
// exercise's runs (how many were left with Esc), its best and its last run,
// the helps opened and the time spent; the quiz and the game the same; and
// the account's last activity. scoreclean --report, the class server's
// report, grid and sheets all read the record through this one summary.
//
// The best run is the best *finished* run: the one with the most right
// answers (a game: the highest score), the earlier kept on a tie. A run left
// with Esc is counted among the runs and the left, and may be the last, but
// it is never the best: two right of the two answered before Esc is not a
// better result than four of six. Nor is a game the class server marks as
// played away from it (`away`), which its class's table did not take.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "record/record_line.h"

namespace record {

// One run as the summary keeps it.
struct run_result {
    int right = 0, asked = 0;
    int score = 0;  // a finished game's
    bool left = false;
    std::string date, time;
    bool by_arrival = false;  // the date is when the class server took the line in (row::by_arrival)
};

// The runs of one activity (an exercise, the quiz or the game) of one account.
struct activity_summary {
    int runs = 0, left = 0;
    bool has_best = false;  // false while no run was finished
    run_result best, last;
    int helps = 0;
    long seconds = 0;
    // The problems answered one by one (answer lines), and of them right.
    int answers = 0, answers_right = 0;
};

struct account_summary {
    std::string account;                                           // as recorded; empty when the record names nobody
    std::array<activity_summary, exercise_count + 1> exercises{};  // [1..7]
    activity_summary quiz, game;
    bool any = false;  // whether the account has a line at all
    run_result last;   // its last activity of all
    std::string last_kind;
    int last_item = 0;
    int helps = 0;
    long seconds = 0;
};

struct summary {
    std::vector<account_summary> accounts;
    int activities = 0;  // activity lines read
    int answers = 0;     // answer lines read
    int skipped = 0;     // lines that are no record lines
};

// The summary of rows, oldest first: the accounts of `roster` in its order
// (those with no line too), then every other account sorted, nobody last.
summary summarise(const std::vector<row>& rows, const std::vector<std::string>& roster = {});
// The summary of a record's text, with the lines that are no record lines counted.
summary summarise_text(std::string_view text);

// The exercises as the practice menu names them, and an activity's name
// ("Exercise 3: Multiplicate (level 1)", "Theory quiz", "Game").
std::string exercise_name(int item);
std::string activity_name(std::string_view kind, int item);

// One activity of one account, as the report lists them: the exercises with
// runs, the quiz, the game.
struct summary_row {
    std::string kind;
    int item = 0;
    const activity_summary* runs = nullptr;
};
std::vector<summary_row> rows_of(const account_summary& account);

// The summary as a sheet for a spreadsheet: the byte-order mark, a header,
// then one row per account and activity (an account with nothing yet has one
// row of its own). Numbers are numbers, each in its own column (right and
// asked apart, so that nothing reads as a date), texts quoted.
std::string summary_sheet(const summary& summary);
// The sheet's header, with its line end.
extern const char* const summary_sheet_header;

// Seconds as a clock reads them: "m:ss", or "h:mm:ss" from an hour.
std::string duration_text(long seconds);

}  // namespace record
