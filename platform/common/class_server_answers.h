// What the class server's answers say and what its requests carry, as
// pure functions of their texts (JSON): the table with its version, the
// sign-in and the session, the record lines, the reason of a refusal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/hex_text.h"
#include "kit/store.h"

namespace class_server {

struct table_answer {
    std::int64_t version = 0;
    kit::table_bytes bytes;
};
// GET /api/table: nothing unless it has a version and a whole table.
std::optional<table_answer> parse_table_answer(const std::string& body);

struct pupil_answer {
    std::string pupil;
    std::string class_name;
    std::string csrf;
};
// POST .../signin and GET /api/session: the pupil, the class, the CSRF
// token; nothing for another kind of session or a broken answer.
std::optional<pupil_answer> parse_pupil_answer(const std::string& body);

// GET /api/classes/NAME/pupils: the names.
std::vector<std::string> parse_pupil_names(const std::string& body);

// The session token of a Set-Cookie header ("tutor_session=TOKEN; Path=/..."),
// or an empty text.
std::string session_token_of(const std::string& set_cookie);

// The one-line reason of a refusal ({"error": "..."}), or `fallback`.
std::string answer_reason(const std::string& body, const std::string& fallback);

// A record line (with its line end) and the id it was given once, when it
// was made: the server stores a pupil's line of one id once, however often
// it is sent (again after an answer that was lost).
struct record_line {
    std::string id;
    std::string text;
};
// An id of 32 hexadecimal digits from the system's random numbers.
std::string new_line_id();

std::string sign_in_body(const std::string& name, const std::string& code);
// The table written over `version`, with the line of the change (none when
// its text is empty).
std::string table_write_body(std::int64_t version, const kit::table_bytes& bytes, const record_line& line);
// `merge` asks the server to merge the games among the lines into the table
// itself.
std::string records_body(const std::vector<record_line>& lines, bool merge);

using kit::bytes_of_hex;
using kit::hex_of;

// The name as the class's list has it: the same name, or the one name that
// differs from it only in case and blanks at the ends; empty when none.
std::string roster_name(const std::vector<std::string>& names, const std::string& typed);

}  // namespace class_server
