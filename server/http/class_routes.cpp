// The teachers and a class's changes over a term: teachers added and removed
// by the administrator, each one's own password; pupils added, renamed,
// given a new code; a class archived, brought back, deleted, or its roster
// taken into a new school year.
#include "server/http/respond.h"
#include "server/http/secrets.h"
#include "server/http/server_app.h"
#include "server/rules/class_rules.h"

namespace server {

namespace {

// The fields are picked one by one so that the row's password_hash stays out of the answers.
nlohmann::json teacher_json(const teacher_row& teacher) {
    return {{"id", teacher.id}, {"name", teacher.name}, {"administrator", teacher.administrator}};
}

nlohmann::json pupil_json(const pupil_row& pupil) {
    return {{"id", pupil.id}, {"name", pupil.name}, {"code", pupil.code}};
}

}  // namespace

void server_app::teacher_me(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", false);
    if (!teacher) return;
    send_json(response, teacher_json(teacher->teacher));
}

// The teacher's own password, with the one it replaces. Every session of
// theirs ends; this browser gets a new one.
void server_app::teacher_change_password(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", true);
    if (!teacher) return;
    std::optional<nlohmann::json> body = json_body(request, response);
    if (!body) return;
    std::optional<std::string> old_password = text_field(*body, "old", response, 1024);
    std::optional<std::string> new_password = text_field(*body, "new", response, 1024);
    if (!old_password || !new_password) return;
    // The old password is tested before the new one is judged, so a session left open is not
    // enough to change it.
    if (!password_matches(teacher->teacher.password_hash, *old_password))
        return fail(response, 403, "the present password is wrong");
    if (std::string reason = check_new_password(*new_password); !reason.empty()) return fail(response, 400, reason);
    store_.set_teacher_password(teacher->teacher.id, hash_password(*new_password));
    // The new session is started only after the new hash is stored, and it has to come before the
    // answer, which reads X-CSRF-Token back out of the headers set on the response.
    start_session(response, teacher->session, teacher_session_seconds);
    send_json(response, {{"changed", true}, {"csrf", response.header("X-CSRF-Token")}});
}

// Adds the administrator flag to the usual sign-in check. Whichever of the two refuses has already
// written the answer, so a caller that gets nothing just returns. The last argument is handed on
// to require: false for the list, true for the routes that store something.
std::optional<server_app::signed_in> server_app::administrator(request_t request, response_t response, bool change) {
    std::optional<signed_in> teacher = require(request, response, "teacher", change);
    if (teacher && !teacher->teacher.administrator) {
        fail(response, 403, "only the administrator adds and removes teachers");
        return std::nullopt;
    }
    return teacher;
}

// std::stoll throws on a text that is no number or does not fit, so this is only for routes whose
// pattern has {teacher:int}. That lets through at most 18 digits, and 999999999999999999 is still
// below the 64-bit limit of 9223372036854775807. When there is no such teacher, the 404 is already
// written.
std::optional<teacher_row> server_app::teacher_in_path(request_t request, response_t response) {
    std::optional<teacher_row> found = store_.teacher(std::stoll(request.param("teacher")));
    if (!found) fail(response, 404, "there is no such teacher");
    return found;
}

void server_app::teacher_list_teachers(request_t request, response_t response) {
    if (!administrator(request, response, false)) return;
    nlohmann::json list = nlohmann::json::array();
    for (const teacher_row& one : store_.teachers()) list.push_back(teacher_json(one));
    send_json(response, {{"teachers", list}});
}

void server_app::teacher_add_teacher(request_t request, response_t response) {
    if (!administrator(request, response, true)) return;
    std::optional<nlohmann::json> body = json_body(request, response);
    if (!body) return;
    std::optional<std::string> name = text_field(*body, "name", response, longest_pupil_name);
    std::optional<std::string> password = text_field(*body, "password", response, 1024);
    if (!name || !password) return;
    if (std::string reason = check_teacher_name(*name); !reason.empty()) return fail(response, 400, reason);
    if (std::string reason = check_new_password(*password); !reason.empty()) return fail(response, 400, reason);
    std::optional<teacher_row> made = store_.add_teacher(*name, hash_password(*password), false);
    if (!made) return fail(response, 409, "there is a teacher of that name already");
    send_json(response, teacher_json(*made), 201);
}

// A teacher who forgot their password is given a new one by the administrator.
void server_app::teacher_set_teacher_password(request_t request, response_t response) {
    if (!administrator(request, response, true)) return;
    std::optional<nlohmann::json> body = json_body(request, response);
    if (!body) return;
    std::optional<std::string> password = text_field(*body, "password", response, 1024);
    if (!password) return;
    std::optional<teacher_row> found = teacher_in_path(request, response);
    if (!found) return;
    if (std::string reason = check_new_password(*password); !reason.empty()) return fail(response, 400, reason);
    store_.set_teacher_password(found->id, hash_password(*password));
    send_json(response, teacher_json(*found));
}

// Their classes become the administrator's who removes them.
void server_app::teacher_remove_teacher(request_t request, response_t response) {
    std::optional<signed_in> admin = administrator(request, response, true);
    if (!admin) return;
    std::optional<teacher_row> found = teacher_in_path(request, response);
    if (!found) return;
    // The remover takes over the classes, so the two ids must differ, or the classes would pass to
    // the account being removed.
    if (found->id == admin->teacher.id) return fail(response, 409, "the administrator cannot remove themselves");
    store_.remove_teacher(found->id, admin->teacher.id);
    send_json(response, {{"removed", found->name}});
}

// The common opening of the class routes below: sign-in, body, then the class, stopping at the
// first that fails with its answer written. archived_too is false for the pupil routes and true
// for archiving, deleting and the new year, which must also reach a class already archived.
std::optional<server_app::class_change> server_app::change_of(request_t request, response_t response,
                                                              bool archived_too) {
    std::optional<signed_in> teacher = require(request, response, "teacher", true);
    if (!teacher) return std::nullopt;
    // A request with no body counts as an empty object, so a route that needs no field, such as
    // the new code, can be posted bare. Where a field is needed, text_field then finds it missing.
    std::optional<nlohmann::json> body =
        request.body.empty() ? std::optional<nlohmann::json>(nlohmann::json::object()) : json_body(request, response);
    if (!body) return std::nullopt;
    std::optional<class_row> found = own_class(*teacher, request, response, true, archived_too);
    if (!found) return std::nullopt;
    return class_change{std::move(*teacher), std::move(*found), std::move(*body)};
}

// A single name goes through parse_roster, so it meets the same rules as a name in a whole roster.
// The id in except is left out of the clash test: 0 for a new pupil, the pupil's own id for a
// rename, so that a new spelling which folds to the old one is not refused as a double of itself.
std::optional<std::string> server_app::new_pupil_name(const class_row& found, const nlohmann::json& body,
                                                      std::int64_t except, response_t response) {
    std::optional<std::string> name = text_field(body, "name", response, 4 * longest_pupil_name);
    if (!name) return std::nullopt;
    roster one = parse_roster(*name);
    // A text that parses to two names, or to none, is refused even when parse_roster gives no
    // reason; then the answer says to give one name.
    if (!one.reason.empty() || one.names.size() != 1) {
        fail(response, 400, one.reason.empty() ? "give one name" : one.reason);
        return std::nullopt;
    }
    for (const pupil_row& pupil : store_.pupils(found.id))
        if (pupil.id != except && folded_name(pupil.name) == folded_name(one.names[0])) {
            fail(response, 409, "the class has a pupil of that name already: " + pupil.name);
            return std::nullopt;
        }
    return one.names[0];
}

void server_app::teacher_add_pupil(request_t request, response_t response) {
    std::optional<class_change> change = change_of(request, response, false);
    if (!change) return;
    // Tested before the add: with the limit of 200, a class of 199 takes one more and a class of
    // 200 none.
    if (store_.pupils(change->found.id).size() >= largest_roster)
        return fail(response, 409, "a class has at most 200 pupils");
    std::optional<std::string> name = new_pupil_name(change->found, change->body, 0, response);
    if (!name) return;
    std::optional<pupil_row> made = store_.add_pupil(change->found.id, with_codes({*name})[0]);
    // new_pupil_name has looked already, but another request may add the same name between that
    // look and this insert, so the store's answer is checked too.
    if (!made) return fail(response, 409, "the class has a pupil of that name already");
    send_json(response, pupil_json(*made), 201);
}

void server_app::teacher_rename_pupil(request_t request, response_t response) {
    std::optional<class_change> change = change_of(request, response, false);
    if (!change) return;
    std::optional<pupil_row> pupil = pupil_of(change->found, request, response);
    if (!pupil) return;
    std::optional<std::string> name = new_pupil_name(change->found, change->body, pupil->id, response);
    if (!name) return;
    if (!store_.rename_pupil(change->found.id, *pupil, *name))
        return fail(response, 409, "the class has a pupil of that name already");
    // The row was read before the rename and still holds the old name, which would otherwise go
    // into the answer.
    pupil->name = *name;
    send_json(response, pupil_json(*pupil));
}

// A lost or seen card: the old code stops working at once.
void server_app::teacher_new_code(request_t request, response_t response) {
    std::optional<class_change> change = change_of(request, response, false);
    if (!change) return;
    std::optional<pupil_row> pupil = pupil_of(change->found, request, response);
    if (!pupil) return;
    std::string code;
    // A random draw can hit the present code again, and then the old card would go on working, so
    // it is drawn until it differs.
    do code = make_pupil_code(random_below);
    while (code == pupil->code);
    store_.set_pupil_code(change->found.id, pupil->id, code);
    pupil->code = code;
    send_json(response, pupil_json(*pupil));
}

void server_app::teacher_archive_class(request_t request, response_t response) {
    // Archived classes are let in, as {"archived": false} sent to this same route is what brings
    // one back.
    std::optional<class_change> change = change_of(request, response, true);
    if (!change) return;
    std::optional<bool> archived = flag_field(change->body, "archived", response, true);
    if (!archived) return;
    store_.set_archived(change->found.id, *archived);
    send_json(response, {{"class", change->found.name}, {"archived", *archived}});
}

// Deleted for good: the class's name, typed again, confirms it.
void server_app::teacher_delete_class(request_t request, response_t response) {
    std::optional<class_change> change = change_of(request, response, true);
    if (!change) return;
    std::optional<std::string> typed = text_field(change->body, "confirm", response, 64);
    if (!typed) return;
    // Both names are folded first, so the teacher need not match the spelling exactly. One that
    // still differs stops here, before anything is deleted.
    if (folded_name(*typed) != folded_name(change->found.name))
        return fail(response, 400, "type the class's name to delete it");
    store_.delete_class(change->found.id);
    send_json(response, {{"deleted", change->found.name}});
}

// A new school year: a new class of the same pupils (new codes, an empty
// table and record), the old one kept as it was.
void server_app::teacher_new_year(request_t request, response_t response) {
    std::optional<class_change> change = change_of(request, response, true);
    if (!change) return;
    std::optional<std::string> name = text_field(change->body, "name", response, longest_class_name);
    if (!name) return;
    if (std::string reason = check_class_name(*name); !reason.empty()) return fail(response, 400, reason);
    std::vector<std::string> names;
    // Only the names are carried over; with_codes gives each a new code, and nothing is written to
    // the old class.
    for (const pupil_row& pupil : store_.pupils(change->found.id)) names.push_back(pupil.name);
    // The new class belongs to the signed-in teacher and starts from default_class_table. Nothing
    // comes back when the name is taken, which gives the 409.
    std::optional<class_row> made =
        store_.create_class(*name, with_codes(names), default_class_table(), {}, change->teacher.teacher.id);
    if (!made) return fail(response, 409, class_name_taken);
    send_json(response, {{"class", made->name}, {"pupils", names.size()}}, 201);
}

// teacher_in_path reads {teacher:int} as "teacher"; renaming it here alone would leave that lookup
// an empty text, on which std::stoll throws. The same path may stand twice with different methods,
// as /api/teacher/teachers does for the list and the add.
std::vector<route> server_app::class_routes() {
    return {
        {"GET", "/api/teacher/me", handler_of(&server_app::teacher_me)},
        {"POST", "/api/teacher/password", handler_of(&server_app::teacher_change_password)},
        {"GET", "/api/teacher/teachers", handler_of(&server_app::teacher_list_teachers)},
        {"POST", "/api/teacher/teachers", handler_of(&server_app::teacher_add_teacher)},
        {"POST", "/api/teacher/teachers/{teacher:int}/password", handler_of(&server_app::teacher_set_teacher_password)},
        {"POST", "/api/teacher/teachers/{teacher:int}/remove", handler_of(&server_app::teacher_remove_teacher)},
        {"POST", "/api/teacher/classes/{class}/pupils", handler_of(&server_app::teacher_add_pupil)},
        {"POST", "/api/teacher/classes/{class}/pupils/{pupil:int}/rename",
         handler_of(&server_app::teacher_rename_pupil)},
        {"POST", "/api/teacher/classes/{class}/pupils/{pupil:int}/code", handler_of(&server_app::teacher_new_code)},
        {"POST", "/api/teacher/classes/{class}/archive", handler_of(&server_app::teacher_archive_class)},
        {"POST", "/api/teacher/classes/{class}/delete", handler_of(&server_app::teacher_delete_class)},
        {"POST", "/api/teacher/classes/{class}/new-year", handler_of(&server_app::teacher_new_year)},
    };
}

}  // namespace server
