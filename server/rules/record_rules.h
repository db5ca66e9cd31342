// The record of what each pupil did, as the server keeps it: the lines of
// pfile.csv (record/record_line.h), stored as rows and written back in the
// same form; the account is always the signed-in pupil's, whatever the line
// says. The line's form is the record layer's; here are the server's names
// for it and what only the server adds (a line's id).
#pragma once

#include <string>
#include <string_view>

#include "record/record_line.h"

namespace server {

using record_row = record::row;
using parsed_record = record::parsed_line;

inline constexpr const char* record_header = record::header;
inline constexpr std::size_t longest_record_line = record::longest_line;

// One line (its line end optional); every field checked against what the
// tutor can write.
inline parsed_record parse_record_line(std::string_view line) { return record::parse_line(line); }

// The line for a row, with its line end.
inline std::string record_line(const record_row& row) { return record::line_of(row); }

// A field as written to a sheet: quoted, quotes doubled, formula-guarded.
inline std::string csv_field(std::string_view text) { return record::csv_text(text); }

// An id a client may give a record line: 1 to 64 of A-Z a-z 0-9 . _ : -
bool is_line_id(std::string_view id);

}  // namespace server
