// scoreclean --report: what each pupil did, from the record beside the table.
//
// Per account: each exercise's runs (and how many were left with Esc), its
// best and its last result as right answers out of the problems answered,
// with the date and time of the last run; the quiz the same; the games
// played with the best and the last score; and the account's last activity.
// As aligned UTF-8 text for a terminal, or with --csv as one sheet. Lines
// that are no record lines (damaged, cut off, from another program) are
// skipped and counted. Everything here is pure: the program reads the file.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kit/activity_record.h"

// One result of an activity.
struct activity_result {
    int right = 0, asked = 0, score = -1;
    bool left = false;
    std::string date, time;
};

// The runs of one activity (an exercise, the quiz or the game) of one account.
struct activity_summary {
    int runs = 0, left = 0;
    activity_result best, last;
};

struct account_summary {
    std::string account;                          // as recorded; empty when the record names nobody
    std::array<activity_summary, 8> exercises{};  // [1..7]
    activity_summary quiz, game;
    activity_result last;  // the account's last activity of all
    kit::activity_kind last_kind = kit::activity_kind::game;
    int last_item = 0;
};

struct record_summary {
    std::vector<account_summary> accounts;  // sorted by account, nobody last
    int activities = 0;                     // lines read as activities
    int skipped = 0;                        // lines that are no record lines
};

// Reads the record's text line by line.
record_summary summarise_record(std::string_view text);

// The report as aligned UTF-8 text, and as a comma-separated sheet with one
// row per account and activity.
std::string record_report_text(const record_summary& summary, const std::string& record_name);
std::string record_report_sheet(const record_summary& summary);

// What scoreclean --report prints for the record file `record_name`: its
// text, or that it is missing (found false) or could not be read (`failure`
// the system's reason). Exit codes: 0 the report (also of a record that
// holds no activity yet, which says so); 2 no record file; 5 it cannot be
// read for lack of rights, 100 otherwise or when not one line of it is a
// record line.
struct report_run {
    std::string out, err;
    int exit_code = 0;
};
report_run run_record_report(const std::string& record_name, bool found, const std::string& text,
                             const std::string& failure, bool access_denied, bool sheet);
