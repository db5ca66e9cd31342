// scoreclean --report: what each pupil did, from the record beside the table.
//
// Per account: each exercise's runs (and how many were left with Esc), its
// best finished run and its last as right answers out of the problems
// answered, the helps opened and the time spent, with the date and time of
// the last run; the quiz the same; the games played with the best and the
// last score; and the account's last activity. As aligned UTF-8 text for a
// terminal, or with --csv as one sheet. Lines that are no record lines
// (damaged, cut off, from another program) are skipped and counted. The
// record is read and summed up by the record layer (record/), as the class
// server reads it; everything here is pure: the program reads the file.
#pragma once

#include <string>

#include "record/record_summary.h"

// The report as aligned UTF-8 text, and as a sheet (record/record_summary.h:
// the same columns as the class server's report.csv).
std::string record_report_text(const record::summary& summary, const std::string& record_name);
inline std::string record_report_sheet(const record::summary& summary) { return record::summary_sheet(summary); }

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
