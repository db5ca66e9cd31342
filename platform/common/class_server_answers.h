// What the class server's answers say and what its requests carry, as
// pure functions of their texts (JSON): the table with its version, a
// result's answer, the sign-in and the session, the record lines, the
// reason of a refusal.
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

struct result_answer {
    table_answer table;    // the class's table with the result in it
    int place = 0;         // where the game got in (1-10); 0 when it did not
    bool already = false;  // stored before, when an answer was lost
};
// POST /api/results: nothing unless it has a whole table and a place.
std::optional<result_answer> parse_result_answer(const std::string& body);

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
// it is sent (again after an answer that was lost). A kept line also has the
// pupil it was made under, the only one it is ever sent as. A finished game
// of a game the server issued carries the game's id and the answers as
// typed, so that the server counts them itself.
struct record_line {
    std::string id;
    std::string text;
    std::string pupil;
    std::string game{};
    std::vector<std::vector<std::string>> answers{};
    // Kept aside: the server refused it for this reason (it is never sent
    // again), and whether the pupil has been told.
    std::string refused{};
    bool told = false;
};
// An id of 32 hexadecimal digits from the system's random numbers.
std::string new_line_id();

std::string sign_in_body(const std::string& name, const std::string& code);
// One result: its line and its id, and a finished game's game and answers.
std::string result_body(const record_line& line);

// POST /api/games: the game's id and its problems' seed; nothing unless both are there.
std::optional<kit::issued_game> parse_game_answer(const std::string& body);

// The answers as typed, as JSON (a list of lists of texts), and read back;
// nothing from a text that is not such a list.
std::string answers_text(const std::vector<std::vector<std::string>>& answers);
std::optional<std::vector<std::vector<std::string>>> parse_answers_text(const std::string& text);

using kit::bytes_of_hex;
using kit::hex_of;

// The name as the class's list has it, of the pupil the typed name means
// by the server's own rule (kit::pupil_meant: the whole name or a first
// name of their own, in any letter case); empty when it means none.
std::string roster_name(const std::vector<std::string>& names, const std::string& typed);

}  // namespace class_server
