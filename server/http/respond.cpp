/*
 * Turns what handlers decide into JSON answers, and request bodies into checked values. Refusals
 * go through fail, which writes a status and an object with the one key "error"; successes go
 * through send_json. json_body parses the raw body, and the field helpers then each read one value
 * from the object it gave. An empty optional, or true from refuse_fields, means the response is
 * already filled in and the caller has only to return.
 */
#include "server/http/respond.h"

namespace server {

void fail(http_response& response, int status, const std::string& reason) {
    response.status = status;
    response.set_content(nlohmann::json({{"error", reason}}).dump() + "\n", "application/json");
}

void send_json(http_response& response, const nlohmann::json& body, int status) {
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(body.dump() + "\n", "application/json");
}

std::optional<nlohmann::json> json_body(const http_request& request, http_response& response, std::size_t limit) {
    // A body of exactly limit bytes still passes.
    if (request.body.size() > limit) {
        fail(response, 413, "the request is larger than " + std::to_string(limit / 1024) + " KiB");
        return std::nullopt;
    }
    const std::string type = request.header("Content-Type");
    // Only the start is compared, so "application/json; charset=utf-8" passes too.
    if (type.rfind("application/json", 0) != 0) {
        fail(response, 415, "the request is not application/json");
        return std::nullopt;
    }
    // With false as the last argument, bad syntax gives a discarded value instead of an exception,
    // so it ends in the 400 below.
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        fail(response, 400, "the request is not a JSON object");
        return std::nullopt;
    }
    return body;
}

std::optional<std::string> text_field(const nlohmann::json& body, const char* name, http_response& response,
                                      std::size_t longest) {
    json_fields fields(body);
    std::optional<std::string> text = fields.text(name, longest);
    if (!text) fail(response, 400, fields.reason());
    return text;
}

std::optional<std::int64_t> number_field(const nlohmann::json& body, const char* name, http_response& response,
                                         std::int64_t least, std::int64_t most) {
    json_fields fields(body);
    std::optional<std::int64_t> number = fields.whole(name, least, most);
    if (!number) fail(response, 400, fields.reason());
    return number;
}

std::optional<bool> flag_field(const nlohmann::json& body, const char* name, http_response& response, bool absent) {
    json_fields fields(body);
    std::optional<bool> flag = fields.flag(name, absent);
    // Tests whether a value was read, not the flag: a field sent as false is still a filled
    // optional.
    if (!flag) fail(response, 400, fields.reason());
    return flag;
}

bool refuse_fields(const json_fields& fields, http_response& response) {
    if (fields.ok()) return false;
    fail(response, 400, fields.reason());
    return true;
}

}  // namespace server
