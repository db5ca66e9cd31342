// Small helpers every handler uses: JSON bodies in and out, the one-line
// reasons of a refusal.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/http/http_types.h"
#include "server/rules/json_fields.h"

namespace server {

inline constexpr const char* session_cookie = "tutor_session";
// What a pupil's request may carry; the teacher's import may be larger
// (the server's own limit, set on the listener).
inline constexpr std::size_t pupil_body_limit = 64 * 1024;
inline constexpr std::size_t server_body_limit = 4 * 1024 * 1024;

void fail(http_response& response, int status, const std::string& reason);
void send_json(http_response& response, const nlohmann::json& body, int status = 200);

// The request's body as a JSON object; else the answer is a 400 (or 413,
// 415) with the reason, and nullopt.
std::optional<nlohmann::json> json_body(const http_request& request, http_response& response,
                                        std::size_t limit = pupil_body_limit);

// The text of one field, or nullopt after a 400 naming it (missing, of
// another type, out of range); the same for a whole number and for true or
// false (`absent` when it is not there). Every field of a body is read
// through these or a json_fields whose fault refuse_fields answers.
std::optional<std::string> text_field(const nlohmann::json& body, const char* name, http_response& response,
                                      std::size_t longest);
std::optional<std::int64_t> number_field(const nlohmann::json& body, const char* name, http_response& response,
                                         std::int64_t least, std::int64_t most);

std::optional<bool> flag_field(const nlohmann::json& body, const char* name, http_response& response, bool absent);
// A 400 with the fields' first fault, and true; false when there is none.
bool refuse_fields(const json_fields& fields, http_response& response);

}  // namespace server
