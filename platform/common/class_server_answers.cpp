/*
 * Turns the class server's JSON answers into typed values and builds the JSON sent to it. Each
 * answer's body goes through parsed, and the readers then test that a field is there and of the
 * right type before they take it, because the JSON library throws on a wrong type.
 * parse_result_answer leaves its inner table to parse_table_answer, so both answers are held to
 * the same rules. answers_text and parse_answers_text are a pair for keeping typed answers as
 * text, and must agree on the form.
 */
#include "platform/common/class_server_answers.h"

#include <nlohmann/json.hpp>
#include <random>

#include "game/high_score_file.h"
#include "kit/names.h"
#include "platform/common/class_server_link.h"

namespace class_server {

namespace {

std::optional<nlohmann::json> parsed(const std::string& body) {
    // With exceptions turned off, a syntax error gives a discarded value. Anything but an object
    // is refused as well, so that callers can look fields up by name.
    nlohmann::json value = nlohmann::json::parse(body, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

// A missing field and one of another type both read as an empty text, so callers cannot tell them
// from a field that is empty.
std::string text_of(const nlohmann::json& object, const char* field) {
    const auto found = object.find(field);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::optional<table_answer> parse_table_answer(const std::string& body) {
    const std::optional<nlohmann::json> answer = parsed(body);
    if (!answer) return std::nullopt;
    const auto version = answer->find("version");
    if (version == answer->end() || !version->is_number_integer()) return std::nullopt;
    std::optional<kit::table_bytes> bytes = bytes_of_hex(text_of(*answer, "bytes"));
    if (!bytes || bytes->size() != static_cast<std::size_t>(high_score_file_size)) return std::nullopt;
    return table_answer{version->get<std::int64_t>(), std::move(*bytes)};
}

std::optional<result_answer> parse_result_answer(const std::string& body) {
    const std::optional<nlohmann::json> answer = parsed(body);
    if (!answer) return std::nullopt;
    const auto table = answer->find("table"), place = answer->find("place");
    if (table == answer->end() || !table->is_object() || place == answer->end() || !place->is_number_integer())
        return std::nullopt;
    // The inner table is written out as text again so that the one parser checks it.
    std::optional<table_answer> read = parse_table_answer(table->dump());
    // The place is tested at 64 bits before it is narrowed: 4294967297 cut to 32 bits first would
    // pass as place 1.
    const auto at = place->get<std::int64_t>();
    if (!read || at < 0 || at > high_score_entries) return std::nullopt;
    const auto already = answer->find("already");
    return result_answer{std::move(*read), static_cast<int>(at),
                         already != answer->end() && already->is_boolean() && already->get<bool>()};
}

std::optional<pupil_answer> parse_pupil_answer(const std::string& body) {
    const std::optional<nlohmann::json> answer = parsed(body);
    if (!answer) return std::nullopt;
    const std::string kind = text_of(*answer, "kind");
    // An answer without a kind passes as a pupil's; only a different kind is refused.
    if (!kind.empty() && kind != "pupil") return std::nullopt;
    // The class as its link names it ("NAME-KEY", as --class takes it); a server of before sends its name alone.
    const std::string link = text_of(*answer, "link");
    pupil_answer pupil{text_of(*answer, "pupil"), link.empty() ? text_of(*answer, "class") : link,
                       text_of(*answer, "csrf")};
    if (pupil.pupil.empty() || pupil.class_name.empty() || pupil.csrf.empty()) return std::nullopt;
    return pupil;
}

std::vector<std::string> parse_pupil_names(const std::string& body) {
    std::vector<std::string> names;
    const std::optional<nlohmann::json> answer = parsed(body);
    if (!answer) return names;
    const auto list = answer->find("pupils");
    if (list == answer->end() || !list->is_array()) return names;
    for (const auto& name : *list)
        if (name.is_string()) names.push_back(name.get<std::string>());
    return names;
}

std::string session_token_of(const std::string& set_cookie) {
    const std::string start = std::string(session_cookie_name) + "=";
    if (set_cookie.compare(0, start.size(), start) != 0) return {};
    // In "tutor_session=ab12; Path=/" the start takes 14 characters and the ';' is at 18, so 4 are
    // taken. Without a ';' the count is huge and substr stops at the end of the text.
    std::string token = set_cookie.substr(start.size(), set_cookie.find(';') - start.size());
    for (const char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return {};
    return token;
}

std::string answer_reason(const std::string& body, const std::string& fallback) {
    const std::optional<nlohmann::json> answer = parsed(body);
    std::string reason = answer ? text_of(*answer, "error") : std::string();
    // One line, shown as it is on the console.
    for (char& c : reason)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return reason.empty() ? fallback : reason;
}

std::string sign_in_body(const std::string& name, const std::string& code) {
    // The default error handler throws on bytes that are no UTF-8, which a typed name may hold;
    // this one puts U+FFFD in their place.
    return nlohmann::json{{"name", name}, {"code", code}}.dump(-1, ' ', false,
                                                               nlohmann::json::error_handler_t::replace);
}

nlohmann::json line_json(const record_line& line) {
    nlohmann::json body = {{"id", line.id}, {"line", line.text}};
    if (!line.game.empty()) {
        body["game"] = line.game;
        body["answers"] = line.answers;
    }
    return body;
}

std::string new_line_id() {
    std::random_device random;
    std::string id;
    for (int k = 0; k < 4; ++k) {
        const std::uint32_t part = random();
        // The highest four bits come first and leading zeros stay, so each part gives eight
        // digits: 42 becomes "0000002a".
        for (int shift = 28; shift >= 0; shift -= 4) id += "0123456789abcdef"[(part >> shift) & 15];
    }
    return id;
}

std::string result_body(const record_line& line) {
    return line_json(line).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<kit::issued_game> parse_game_answer(const std::string& body) {
    const std::optional<nlohmann::json> answer = parsed(body);
    if (!answer) return std::nullopt;
    const auto game = answer->find("game");
    const auto seed = answer->find("seed");
    // The order matters: each type is tested before its value is read. A negative seed is not
    // unsigned and fails, and 4294967296 is refused where the cast below would make it 0.
    if (game == answer->end() || !game->is_string() || game->get<std::string>().empty() ||
        game->get<std::string>().size() > 64 || seed == answer->end() || !seed->is_number_unsigned() ||
        seed->get<std::uint64_t>() > 0xFFFFFFFFu)
        return std::nullopt;
    return kit::issued_game{game->get<std::string>(), static_cast<std::uint32_t>(seed->get<std::uint64_t>())};
}

std::string answers_text(const std::vector<std::vector<std::string>>& answers) {
    // The indent of -1 keeps the JSON on one line, and line ends inside an answer are escaped; the
    // kept results rely on this, as they store the text within a single line.
    return nlohmann::json(answers).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One wrong item refuses the whole text: [["7"],[]] gives two lists, the second empty, but
// [["7"],[8]] gives nothing, as 8 is a number and not a text.
std::optional<std::vector<std::vector<std::string>>> parse_answers_text(const std::string& text) {
    const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
    if (list.is_discarded() || !list.is_array()) return std::nullopt;
    std::vector<std::vector<std::string>> answers;
    for (const nlohmann::json& item : list) {
        if (!item.is_array()) return std::nullopt;
        std::vector<std::string>& fields = answers.emplace_back();
        for (const nlohmann::json& field : item) {
            if (!field.is_string()) return std::nullopt;
            fields.push_back(field.get<std::string>());
        }
    }
    return answers;
}

std::string roster_name(const std::vector<std::string>& names, const std::string& typed) {
    const int meant = kit::pupil_meant(names, typed);
    return meant < 0 ? std::string() : names[static_cast<std::size_t>(meant)];
}

}  // namespace class_server
