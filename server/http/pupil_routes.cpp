// The pupils' side: sign-in with a name and a code, the class's table, and
// the results: each sent once as its record line with its id, checked by the
// game's rules, stored and (a finished game) merged into the table here.
#include <algorithm>
#include <ctime>

#include "game/game_check.h"
#include "kit/cp437.h"
#include "server/http/respond.h"
#include "server/http/secrets.h"
#include "server/http/server_app.h"
#include "server/rules/class_rules.h"
#include "server/rules/result_rules.h"

namespace server {

namespace {

// The refusal in record_rows spells out the number 200 itself, so the two must change together.
constexpr std::size_t most_lines_at_once = 200;

// Turns the stored bytes into a readable list, with places from 1 and names in UTF-8. GET
// /api/table passes false for with_accounts, so its answer does not tell pupils whose account an
// entry belongs to.
nlohmann::json entries_json(const class_table& table, bool with_accounts) {
    high_score_table entries;
    decode_high_score_table(table.bytes, entries);
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t k = 0; k < entries.size(); ++k) {
        nlohmann::json entry = {
            {"place", k + 1}, {"name", kit::cp437_to_utf8(entries[k].name)}, {"score", entries[k].score}};
        // The accounts run parallel to the entries, index by index.
        if (with_accounts) entry["account"] = table.accounts[k];
        list.push_back(entry);
    }
    return list;
}

// The record lines of a request, each checked as a result is, with the
// pupil's account; nullopt after a 400. A line is its text, or {"id": ID, "line": TEXT} when
// the client gave it an id: a line whose id is stored already is stored
// once, however often it comes.
std::optional<std::vector<record_row>> record_rows(const nlohmann::json& body, const char* field,
                                                   const result_context& context, response_t response) {
    std::vector<record_row> rows;
    json_fields fields(body);
    const nlohmann::json* lines = fields.list(field, most_lines_at_once, true);
    if (refuse_fields(fields, response)) return std::nullopt;
    for (std::size_t k = 0; k < lines->size(); ++k) {
        const nlohmann::json& item = (*lines)[k];
        std::optional<std::string> line, id;
        if (item.is_object()) {
            json_fields given(item, fields.item(field, k));
            id = given.text("id", 64);
            line = given.text("line", pupil_body_limit);
            if (refuse_fields(given, response)) return std::nullopt;
            if (!is_line_id(*id)) {
                fail(response, 400, "a record line's id is 1 to 64 letters, digits or . _ : -");
                return std::nullopt;
            }
        } else if (item.is_string()) {
            line = item.get<std::string>();
        } else {
            fail(response, 400, "the field " + fields.item(field, k) + " is not a text or an object");
            return std::nullopt;
        }
        parsed_record parsed = parse_record_line(*line);
        if (!parsed.reason.empty()) {
            fail(response, 400, "a record line: " + parsed.reason);
            return std::nullopt;
        }
        if (std::string reason = check_result(parsed.line, context); !reason.empty()) {
            fail(response, 400, "a record line: " + reason);
            return std::nullopt;
        }
        if (parsed.line.kind == "game" && parsed.line.ended == "finished") {
            fail(response, 400, "a finished game is sent as a result (POST /api/results), one at a time");
            return std::nullopt;
        }
        parsed.line.account = context.account;
        parsed.line.line_id = id.value_or("");
        parsed.line.arrived = context.arrived;
        rows.push_back(parsed.line);
    }
    return rows;
}

// The session holds only ids, so the name is looked up at each request. It is empty when the pupil
// is no longer in the class.
std::string pupil_name(class_store& store, const session_row& session) {
    for (const pupil_row& pupil : store.pupils(session.class_id))
        if (pupil.id == session.pupil_id) return pupil.name;
    return {};
}

// What a pupil's line is checked against: the pupil, the class, the clock.
result_context result_context_of(class_store& store, const session_row& session) {
    result_context context;
    for (const pupil_row& pupil : store.pupils(session.class_id)) {
        if (pupil.id == session.pupil_id) context.account = pupil.name;
        context.class_pupils.push_back(pupil.name);
    }
    // The record's dates are the pupils' local time; the server's is the school's.
    const std::time_t now = std::time(nullptr);
    auto stamp = [](std::time_t at) {
        std::tm local{};
        localtime_r(&at, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return std::string(text);
    };
    context.latest = stamp(now + clock_skew_seconds);
    context.arrived = stamp(now);
    return context;
}

nlohmann::json table_json(const class_table& table) {
    return {{"version", table.version}, {"bytes", hex_of(table.bytes)}, {"entries", entries_json(table, false)}};
}

}  // namespace

// The names to pick from on the class's page: for those who show the class's key.
void server_app::class_pupil_names(request_t request, response_t response) {
    std::optional<class_row> found = class_by_link(request, response);
    if (!found) return;
    if (found->archived) return fail(response, 410, "the class is archived");
    nlohmann::json names = nlohmann::json::array();
    for (const pupil_row& pupil : store_.pupils(found->id)) names.push_back(pupil.name);
    send_json(response, {{"class", found->name}, {"pupils", names}});
}

// Wrong codes count for the name they were typed for, for the address and
// for the two together (rate_limit.h says what each may do).
void server_app::pupil_sign_in(request_t request, response_t response) {
    std::optional<nlohmann::json> body = json_body(request, response);
    if (!body) return;
    std::optional<std::string> name = text_field(*body, "name", response, longest_pupil_name);
    std::optional<std::string> typed = text_field(*body, "code", response, 32);
    if (!name || !typed) return;
    std::optional<class_row> found = class_by_link(request, response);
    if (!found) return;
    if (found->archived) return fail(response, 410, "the class is archived");
    const std::string code = normalise_pupil_code(*typed);
    const std::vector<pupil_row> pupils = store_.pupils(found->id);
    std::vector<std::string> names;
    names.reserve(pupils.size());
    for (const pupil_row& pupil : pupils) names.push_back(pupil.name);
    // The whole name, or a first name no other pupil of the class has, in any letter case.
    const int meant = pupil_meant(names, *name);
    const std::string address = client_address(request);
    // Counted for the pupil meant, however the name was typed.
    const std::string name_key = std::to_string(found->id) + ":" +
                                 (meant >= 0 ? pupils[static_cast<std::size_t>(meant)].name : folded_name(*name));
    const std::int64_t now = now_ms();
    const std::int64_t since = now - sign_in_window_ms;
    const sign_in_verdict verdict =
        judge_sign_in({store_.failures("pupil name", name_key, since), store_.failures("pupil address", address, since),
                       store_.failures("pupil address name", address + " " + name_key, since)},
                      now);
    if (verdict.what != sign_in_verdict::kind::may_try) {
        const std::int64_t minutes = verdict.wait_ms / 60000 + 1;
        response.set_header("Retry-After", std::to_string(verdict.wait_ms / 1000 + 1));
        return fail(response, 429,
                    verdict.what == sign_in_verdict::kind::name_locked
                        ? "too many wrong codes for this name: the teacher can unlock it, or try again in " +
                              std::to_string(minutes) + " minutes"
                        : "too many wrong codes from this network for this name; try again in " +
                              std::to_string(minutes) + " minutes");
    }
    if (meant >= 0 && !code.empty()) {
        const pupil_row& pupil = pupils[static_cast<std::size_t>(meant)];
        if (same_secret(pupil.code, code)) {
            start_session(response, {"pupil", found->id, pupil.id, {}, 0, 0},
                          seconds_to_day_end(local_second_of_day(), found->day_end));
            return send_json(response, {{"class", found->name},
                                        {"link", class_link_name(found->name, found->key)},
                                        {"pupil", pupil.name},
                                        {"csrf", response.header("X-CSRF-Token")}});
        }
    }
    note_failure("pupil address", address);
    note_failure("pupil address name", address + " " + name_key);
    if (verdict.counts_for_name) note_failure("pupil name", name_key);
    fail(response, 403, "the name and the code do not match");
}

void server_app::session_state(request_t request, response_t response) {
    std::optional<signed_in> found = session_of(request);
    if (!found) return fail(response, 401, "not signed in");
    nlohmann::json body = {{"kind", found->session.kind}, {"csrf", found->session.csrf}};
    if (found->session.kind == "pupil") {
        body["pupil"] = pupil_name(store_, found->session);
        if (std::optional<class_row> one = store_.class_by_id(found->session.class_id)) {
            body["class"] = one->name;
            body["link"] = class_link_name(one->name, one->key);
        }
    }
    send_json(response, body);
}

void server_app::sign_out(request_t request, response_t response) {
    std::optional<signed_in> found = session_of(request);
    if (!found) return fail(response, 401, "not signed in");
    if (!same_secret(request.header("X-CSRF-Token"), found->session.csrf))
        return fail(response, 403, "the request has no valid CSRF token");
    store_.remove_session(found->token_hash);
    response.set_header("Set-Cookie", std::string(session_cookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
    send_json(response, {{"signed_out", true}});
}

void server_app::pupil_table(request_t request, response_t response) {
    std::optional<signed_in> pupil = require(request, response, "pupil", false);
    if (!pupil) return;
    send_json(response, table_json(store_.read_table(pupil->session.class_id)));
}

// A game begins: the server issues it, its id (used by one result) and the
// seed its problems are drawn from, and notes when by its own clock.
void server_app::pupil_game(request_t request, response_t response) {
    std::optional<signed_in> pupil = require(request, response, "pupil", true);
    if (!pupil) return;
    game_row game;
    game.id = random_token().substr(0, 32);
    game.class_id = pupil->session.class_id;
    game.pupil_id = pupil->session.pupil_id;
    game.seed = random_below(0xFFFFFFFFu);
    game.issued_ms = now_ms();
    store_.add_game(game);
    send_json(response, {{"game", game.id}, {"seed", game.seed}});
}

namespace {

// The answers of an issued game as sent: a list of fourteen lists of texts.
std::optional<std::vector<typed_answer>> answers_of(json_fields& fields) {
    const nlohmann::json* list = fields.list("answers", problems_per_game, false);
    if (!list) return std::nullopt;
    std::vector<typed_answer> answers;
    for (std::size_t k = 0; k < list->size(); ++k) {
        const nlohmann::json& item = (*list)[k];
        if (!item.is_array() || item.size() > 2) {
            fields.refuse("the field " + fields.item("answers", k) + " is not a list of one or two texts");
            return std::nullopt;
        }
        typed_answer typed;
        for (const nlohmann::json& field : item) {
            if (!field.is_string()) {
                fields.refuse("the field " + fields.item("answers", k) + " is not a list of one or two texts");
                return std::nullopt;
            }
            typed.push_back(field.get<std::string>());
        }
        answers.push_back(std::move(typed));
    }
    return answers;
}

}  // namespace

// One result: {"id": ID, "line": TEXT}, the id made once with the line and
// sent with it every time; a finished game of a game the server issued
// with "game": ID and "answers": the answers as typed, in order, which the
// server counts itself on the problems drawn again from the game's seed,
// and whose seconds it checks against its own clock. A finished game
// without one was played away from the server: it is stored so marked, and
// goes into the table only where the class allows it. A finished game goes
// into the table here; the answer is the table after it and the place the
// game got (0: not in). Sent again after an answer that was lost, it is
// stored once and answered as "already".
void server_app::pupil_result(request_t request, response_t response) {
    std::optional<signed_in> pupil = require(request, response, "pupil", true);
    if (!pupil) return;
    std::optional<nlohmann::json> body = json_body(request, response);
    if (!body) return;
    json_fields fields(*body);
    std::optional<std::string> id = fields.text("id", 64);
    std::optional<std::string> line = fields.text("line", longest_record_line);
    std::optional<std::string> game_id;
    std::optional<std::vector<typed_answer>> answers;
    if (fields.has("game")) {
        game_id = fields.text("game", 64);
        answers = answers_of(fields);
    }
    if (refuse_fields(fields, response)) return;
    if (!is_line_id(*id)) return fail(response, 400, "a result's id is 1 to 64 letters, digits or . _ : -");
    parsed_record parsed = parse_record_line(*line);
    if (!parsed.reason.empty()) return fail(response, 400, "the result's line: " + parsed.reason);
    const result_context context = result_context_of(store_, pupil->session);
    if (context.account.empty()) return fail(response, 401, "not signed in");
    if (std::string reason = check_result(parsed.line, context); !reason.empty())
        return fail(response, 400, "the result's line: " + reason);
    const bool finished_game = parsed.line.kind == "game" && parsed.line.ended == "finished";
    if (game_id) {
        if (!finished_game) return fail(response, 400, "only a finished game is sent with its game");
        const std::optional<game_row> game = store_.find_game(*game_id);
        if (!game || game->class_id != pupil->session.class_id || game->pupil_id != pupil->session.pupil_id)
            return fail(response, 400, "the server issued this pupil no such game");
        const answers_count count = count_game_answers(game->seed, *answers);
        if (!count.reason.empty()) return fail(response, 400, "the game's answers: " + count.reason);
        if (count.right != parsed.line.right)
            return fail(response, 400,
                        "the line says " + std::to_string(parsed.line.right) + " right answers, the answers give " +
                            std::to_string(count.right));
        const long since_issued = static_cast<long>((now_ms() - game->issued_ms) / 1000);
        if (std::string reason = check_game_seconds(parsed.line.seconds, since_issued); !reason.empty())
            return fail(response, 400, "the game's time: " + reason);
    }
    parsed.line.account = context.account;
    parsed.line.line_id = *id;
    parsed.line.arrived = context.arrived;
    parsed.line.away = finished_game && !game_id;
    const class_store::result_stored stored =
        store_.record_result(pupil->session.class_id, parsed.line, game_id.value_or(""));
    if (stored.game_used) return fail(response, 400, "this game was sent before: a game counts once");
    send_json(response, {{"table", table_json(stored.table)},
                         {"place", stored.place},
                         {"already", !stored.stored},
                         {"away", parsed.line.away}});
}

// Record lines of no table entry (exercise runs, quizzes, games left), each
// checked as a result is.
void server_app::pupil_records(request_t request, response_t response) {
    std::optional<signed_in> pupil = require(request, response, "pupil", true);
    if (!pupil) return;
    std::optional<nlohmann::json> body = json_body(request, response);
    if (!body) return;
    const result_context context = result_context_of(store_, pupil->session);
    if (context.account.empty()) return fail(response, 401, "not signed in");
    std::optional<std::vector<record_row>> rows = record_rows(*body, "lines", context, response);
    if (!rows) return;
    // "recorded" leaves out the lines stored before under the same id.
    send_json(response, {{"recorded", rows->empty() ? 0 : store_.append_records(pupil->session.class_id, *rows)}});
}

std::vector<route> server_app::pupil_routes() {
    return {
        {"GET", "/api/classes/{class:link}/pupils", handler_of(&server_app::class_pupil_names)},
        {"POST", "/api/classes/{class:link}/signin", handler_of(&server_app::pupil_sign_in)},
        {"GET", "/api/session", handler_of(&server_app::session_state)},
        {"POST", "/api/signout", handler_of(&server_app::sign_out)},
        {"GET", "/api/table", handler_of(&server_app::pupil_table)},
        {"POST", "/api/games", handler_of(&server_app::pupil_game)},
        {"POST", "/api/results", handler_of(&server_app::pupil_result)},
        {"POST", "/api/records", handler_of(&server_app::pupil_records)},
    };
}

}  // namespace server
