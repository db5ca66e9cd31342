// The teacher's side of the API: classes and rosters, the table with its
// accounts (remove an entry, reset, undo), the record and the report, a
// pupil's data exported or deleted, a class exported and imported.
#include <ctime>

#include "kit/cp437.h"
#include "server/http/respond.h"
#include "server/http/secrets.h"
#include "server/http/server_app.h"
#include "server/rules/class_rules.h"
#include "server/rules/progress.h"
#include "server/rules/report.h"

namespace server {

namespace {

// Accounts are matched to the decoded entries by index, so table.accounts must hold at least as
// many as there are entries. The version goes along because teacher_remove_entry wants it back.
nlohmann::json table_json(const class_table& table) {
    high_score_table entries;
    decode_high_score_table(table.bytes, entries);
    nlohmann::json list = nlohmann::json::array();
    // Places count from 1: index 0 is place 1. Names are turned from code page 437 into UTF-8,
    // since the JSON library throws when it writes text that is not UTF-8.
    for (std::size_t k = 0; k < entries.size(); ++k)
        list.push_back({{"place", k + 1},
                        {"name", kit::cp437_to_utf8(entries[k].name)},
                        {"score", entries[k].score},
                        {"account", table.accounts[k]}});
    return {{"version", table.version}, {"entries", list}};
}

// The pupils' codes are in this list, so it belongs only in answers to a teacher who may see the
// class.
nlohmann::json pupils_json(const std::vector<pupil_row>& pupils) {
    nlohmann::json list = nlohmann::json::array();
    for (const pupil_row& pupil : pupils)
        list.push_back({{"id", pupil.id}, {"name", pupil.name}, {"code", pupil.code}});
    return list;
}

// The record as a sheet: its lines, after the byte-order mark that tells a
// spreadsheet the text is UTF-8, and a last column "played" that says
// "away" for a game played away from the server (the record's columns
// before it, so that every other line is the record's line as it is).
std::string records_csv(const std::vector<record_row>& rows) {
    std::string header = record_header;
    // The header ends with a line break, and the new column goes in just before it: "a,b\n"
    // becomes "a,b,played\n".
    header.insert(header.size() - 1, ",played");
    std::string sheet = std::string(record::utf8_bom) + header;
    for (const record_row& row : rows) {
        std::string line = record_line(row);
        if (row.away) {
            // The line break comes off so that the line can grow, and is put back with "away".
            line.pop_back();
            // A line that is no answer has two columns fewer, so two commas fill them; without
            // them "away" would stand under the wrong heading.
            if (!row.is_answer()) line += ",,";
            line += ",away\n";
        }
        sheet += line;
    }
    return sheet;
}

// A sheet's file name: the class, what it holds and the server's date, as
// "7b-report-2027-01-05.csv", so that the sheets of a term sort by day.
std::string sheet_name(const std::string& class_name, const char* what) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &parts);
    return class_name + "-" + what + "-" + date + ".csv";
}

void download(response_t response, const std::string& body, const std::string& type, const std::string& file) {
    response.set_header("Content-Disposition", "attachment; filename=\"" + file + "\"");
    // These files hold pupils' data, so no browser or proxy may keep a copy.
    response.set_header("Cache-Control", "no-store");
    response.set_content(body, type);
}

}  // namespace

// The limits are asked before the password is checked, and a wrong try is counted both for the
// address and for the name. Success opens the session and gives the CSRF token in the body too.
void server_app::teacher_sign_in(request_t request, response_t response) {
    std::optional<nlohmann::json> body = json_body(request, response);
    if (!body) return;
    std::optional<std::string> name = text_field(*body, "name", response, longest_pupil_name);
    std::optional<std::string> password = text_field(*body, "password", response, 1024);
    // Both fields are read before this test; the one that failed has already set the answer.
    if (!name || !password) return;
    const std::string address = client_address(request);
    // Spellings that fold to the same text share one count, so changing them wins no further
    // tries.
    const std::string who = folded_name(*name);
    // The longer of the two waits decides, so both limits must allow the try; 0 means go on.
    // Refusing here also spares the costly password hash.
    if (const std::int64_t wait_ms = std::max(sign_in_wait(teacher_failures_, teacher_failure_scope, address),
                                              sign_in_wait(teacher_name_failures_, teacher_name_failure_scope, who))) {
        // Whole seconds, rounded up past the wait so that the client does not come back too soon:
        // 59500 ms gives 60, and 60000 ms gives 61.
        response.set_header("Retry-After", std::to_string(wait_ms / 1000 + 1));
        return fail(response, 429, "too many wrong passwords; try again in a few minutes");
    }
    if (store_.teachers().empty()) return fail(response, 403, "there is no teacher yet: run tutor-server --init");
    std::optional<teacher_row> teacher = store_.find_teacher(*name);
    // A name that is no teacher's is answered as a wrong password, and counted.
    if (!teacher || !password_matches(teacher->password_hash, *password)) {
        note_failure(teacher_failure_scope, address);
        note_failure(teacher_name_failure_scope, who);
        return fail(response, 403, "the name or the password is wrong");
    }
    // The CSRF token and the expiry are left blank here, as start_session fills them in.
    start_session(response, {"teacher", 0, 0, {}, 0, teacher->id}, teacher_session_seconds);
    // The token is read back from the header that start_session has just set, so this must come
    // after it.
    send_json(response, {{"csrf", response.header("X-CSRF-Token")}, {"teacher", teacher->name}});
}

void server_app::teacher_classes(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", false);
    if (!teacher) return;
    nlohmann::json list = nlohmann::json::array(), archived = nlohmann::json::array();
    // Each class goes into exactly one of the two lists, and classes_of has already left out those
    // the teacher may not see.
    for (const class_row& one : classes_of(*teacher)) (one.archived ? archived : list).push_back(one.name);
    send_json(response, {{"classes", list}, {"archived", archived}});
}

// Makes a class from a name and a roster's text, or with `preview` only tells what would be made.
// Name and roster are checked before the two ways part, so a preview refuses just what the making
// would.
void server_app::teacher_create_class(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", true);
    if (!teacher) return;
    std::optional<nlohmann::json> body = json_body(request, response);
    if (!body) return;
    std::optional<std::string> name = text_field(*body, "name", response, longest_class_name);
    std::optional<std::string> text = text_field(*body, "roster", response, pupil_body_limit);
    std::optional<bool> preview = flag_field(*body, "preview", response, false);
    // A field that is not given right has set the answer already; all three must be there before
    // they are used.
    if (!name || !text || !preview) return;
    if (std::string reason = check_class_name(*name); !reason.empty()) return fail(response, 400, reason);
    roster names = parse_roster(*text);
    if (!names.reason.empty()) return fail(response, 400, names.reason);
    // A preview: what would be made, nothing made yet.
    if (*preview)
        return send_json(response, {{"class", *name},
                                    {"names", names.names},
                                    {"notes", names.notes},
                                    {"taken", store_.find_class(*name).has_value()}});
    // The codes are drawn only now. create_class itself has the last word on whether the name is
    // free, whatever a preview said.
    std::optional<class_row> made =
        store_.create_class(*name, with_codes(names.names), default_class_table(), {}, teacher->teacher.id);
    if (!made) return fail(response, 409, class_name_taken);
    // The pupils are read back from the store, because only there do they have their numbers.
    send_json(response, {{"class", made->name}, {"pupils", pupils_json(store_.pupils(made->id))}}, 201);
}

void server_app::teacher_class(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", false);
    if (!teacher) return;
    // Asked as a reading and not as a change, so an archived class can still be looked at.
    std::optional<class_row> found = own_class(*teacher, request, response, false);
    if (!found) return;
    const std::vector<pupil_row> pupils = store_.pupils(found->id);
    // Locks are not kept as a state of the pupil: each name is judged anew from its failures, with
    // one question to the store per pupil.
    nlohmann::json locked = nlohmann::json::array();
    for (const pupil_row& pupil : pupils)
        if (name_locked(*found, pupil.name)) locked.push_back(pupil.name);
    send_json(response, {{"class", found->name},
                         {"key", found->key},
                         {"link", pupils_path(*found)},
                         {"day_end", day_end_text(found->day_end)},
                         {"away_results", found->away_results},
                         {"pupils", pupils_json(pupils)},
                         {"locked", locked}});
}

// Every pupil of the class signed out at once (a shared room, a lost device).
void server_app::teacher_sign_pupils_out(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", true);
    if (!teacher) return;
    // The first true makes this a change, the second lets it through for an archived class, whose
    // pupils may still have sessions to end.
    std::optional<class_row> found = own_class(*teacher, request, response, true, true);
    if (!found) return;
    send_json(response, {{"signed_out", store_.remove_pupil_sessions(found->id)}});
}

// When the pupils' sessions end: the sessions begun from now on.
void server_app::teacher_set_day_end(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", true);
    if (!teacher) return;
    std::optional<nlohmann::json> body = json_body(request, response);
    if (!body) return;
    // Five is the length of "HH:MM"; whether the text is a real time is for parse_day_end to say.
    std::optional<std::string> text = text_field(*body, "day_end", response, 5);
    if (!text) return;
    const std::optional<int> day_end = parse_day_end(*text);
    if (!day_end) return fail(response, 400, "the field day_end is not a time of day as HH:MM");
    // The class is looked up after the body is found good, so a bad time gives 400 even when the
    // class does not exist.
    std::optional<class_row> found = own_class(*teacher, request, response, true);
    if (!found) return;
    store_.set_day_end(found->id, *day_end);
    // The answer is written from the parsed value, in the same form that teacher_class gives.
    send_json(response, {{"day_end", day_end_text(*day_end)}});
}

// Whether games played away from the server (no game it issued: offline,
// or sent by a script) enter the class's table; they are recorded either way.
void server_app::teacher_set_away_results(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", true);
    if (!teacher) return;
    std::optional<nlohmann::json> body = json_body(request, response);
    if (!body) return;
    json_fields fields(*body);
    std::optional<bool> allowed = fields.flag("allowed", false);
    // This must stand before `allowed` is used below, since a field that was refused leaves it
    // empty.
    if (refuse_fields(fields, response)) return;
    std::optional<class_row> found = own_class(*teacher, request, response, true);
    if (!found) return;
    // Only the class's setting changes here; the reports read it each time they are built, so it
    // also bears on games recorded earlier.
    store_.set_away_results(found->id, *allowed);
    send_json(response, {{"away_results", *allowed}});
}

// A name locked by wrong codes may sign in again at once.
void server_app::teacher_unlock_pupil(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", true);
    if (!teacher) return;
    // An archived class is let through here too, as for signing its pupils out.
    std::optional<class_row> found = own_class(*teacher, request, response, true, true);
    if (!found) return;
    std::optional<pupil_row> pupil = pupil_of(*found, request, response);
    if (!pupil) return;
    // Scope and key must be the very ones name_locked asks for, such as "pupil name" and "7:Anna";
    // if either side changed alone, the name would stay locked. Failures counted under other keys
    // are left as they are.
    store_.forget_failures("pupil name", std::to_string(found->id) + ":" + pupil->name);
    send_json(response, {{"unlocked", pupil->name}});
}

void server_app::teacher_table(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", false);
    if (!teacher) return;
    std::optional<class_row> found = own_class(*teacher, request, response, false);
    if (!found) return;
    send_json(response, table_json(store_.read_table(found->id)));
}

// Removes one entry by its place, but only from the table the teacher was looking at, which the
// version proves.
void server_app::teacher_remove_entry(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", true);
    if (!teacher) return;
    std::optional<nlohmann::json> body = json_body(request, response);
    if (!body) return;
    // Places run from 1 to the table's length, so the cast to int below cannot lose anything.
    std::optional<std::int64_t> place = number_field(*body, "place", response, 1, high_score_entries);
    std::optional<std::int64_t> version = number_field(*body, "version", response, 0, INT64_MAX);
    if (!place || !version) return;
    std::optional<class_row> found = own_class(*teacher, request, response, true);
    if (!found) return;
    class_table table = store_.read_table(found->id);
    // Two guards in one condition. A version already out of date stops at once; otherwise the
    // entry is removed from the local copy, and the store writes it only if the version still
    // holds. Say the page showed version 4 and a new result made it 5: place 3 may now be another
    // pupil's, so the answer is 409 and nothing is removed.
    if (table.version != *version ||
        (remove_entry(table, static_cast<int>(*place)),
         store_.write_table(found->id, *version, table, {}) != class_store::write_result::written))
        return send_json(response, {{"error", "the table has changed; look again"}}, 409);
    // Read again and not sent from the local copy, so that the page gets the version its next
    // removal must name.
    send_json(response, table_json(store_.read_table(found->id)));
}

void server_app::teacher_reset_table(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", true);
    if (!teacher) return;
    std::optional<class_row> found = own_class(*teacher, request, response, true);
    if (!found) return;
    // No version is asked for here, unlike for a removal: a reset does not depend on which entry
    // stands where.
    store_.reset_table(found->id, default_class_table());
    send_json(response, table_json(store_.read_table(found->id)));
}

void server_app::teacher_undo_reset(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", true);
    if (!teacher) return;
    std::optional<class_row> found = own_class(*teacher, request, response, true);
    if (!found) return;
    // The store answers false when it has nothing to bring back, and the table then stays as it
    // is.
    if (!store_.undo_reset(found->id)) return fail(response, 409, "there is no reset to undo");
    send_json(response, table_json(store_.read_table(found->id)));
}

// Builds the figures afresh from all the class's records at each call; nothing is kept between
// calls. teacher_report_csv feeds build_report in the same way, so the page and the sheet agree.
void server_app::teacher_report(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", false);
    if (!teacher) return;
    std::optional<class_row> found = own_class(*teacher, request, response, false);
    if (!found) return;
    std::vector<std::string> roster;
    for (const pupil_row& pupil : store_.pupils(found->id)) roster.push_back(pupil.name);
    nlohmann::json list = nlohmann::json::array();
    // The records go through the class's setting for away games before they are summed, so that
    // the report counts what the table counts.
    const record::summary report = build_report(
        as_the_table_counts(dated_rows(store_.records(found->id, std::nullopt)), found->away_results), roster);
    // A result as [right, asked]; [-1, 0] for none (no run finished yet).
    auto mark = [](const record::activity_summary& runs, const record::run_result& result, bool shown) {
        return runs.runs > 0 && shown ? nlohmann::json{result.right, result.asked} : nlohmann::json{-1, 0};
    };
    auto when = [](const record::run_result& result) { return when_text(result.date, result.time, result.by_arrival); };
    for (const record::account_summary& pupil : report.accounts) {
        nlohmann::json exercises = nlohmann::json::array();
        // Exercises are numbered from 1, so the loop includes the count itself and leaves index 0
        // of the array alone.
        for (int k = 1; k <= record::exercise_count; ++k) {
            const record::activity_summary& runs = pupil.exercises[static_cast<std::size_t>(k)];
            // The best result needs has_best besides a run, while the last one is there as soon as
            // there is any run. Without runs, "when" is an empty text, as there is no date to
            // show.
            exercises.push_back({{"runs", runs.runs},
                                 {"left", runs.left},
                                 {"best", mark(runs, runs.best, runs.has_best)},
                                 {"last", mark(runs, runs.last, true)},
                                 {"when", runs.runs > 0 ? when(runs.last) : std::string()},
                                 {"helps", runs.helps},
                                 {"seconds", runs.seconds}});
        }
        // A best score of -1 means there is none, which 0 could not say, being a score itself.
        // "last_activity" is empty for a pupil who has done nothing yet.
        list.push_back({{"account", pupil.account},
                        {"exercises", exercises},
                        {"quiz_runs", pupil.quiz.runs},
                        {"quiz_best", mark(pupil.quiz, pupil.quiz.best, pupil.quiz.has_best)},
                        {"games", pupil.game.runs},
                        {"best_score", pupil.game.has_best ? pupil.game.best.score : -1},
                        {"helps", pupil.helps},
                        {"seconds", pupil.seconds},
                        {"last_activity", pupil.any ? when(pupil.last) : std::string()}});
    }
    send_json(response, {{"class", found->name}, {"pupils", list}});
}

void server_app::teacher_report_csv(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", false);
    if (!teacher) return;
    std::optional<class_row> found = own_class(*teacher, request, response, false);
    if (!found) return;
    std::vector<std::string> roster;
    for (const pupil_row& pupil : store_.pupils(found->id)) roster.push_back(pupil.name);
    // The same steps as in teacher_report, setting for away games included; a change to one must
    // be made in the other.
    download(
        response,
        report_csv(build_report(
            as_the_table_counts(dated_rows(store_.records(found->id, std::nullopt)), found->away_results), roster)),
        "text/csv; charset=utf-8", sheet_name(found->name, "report"));
}

void server_app::teacher_records_csv(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", false);
    if (!teacher) return;
    std::optional<class_row> found = own_class(*teacher, request, response, false);
    if (!found) return;
    // All records go out, whatever the class's setting for away games: the sheet marks those games
    // in its last column, while the report may leave them out.
    download(response, records_csv(store_.records(found->id, std::nullopt)), "text/csv; charset=utf-8",
             sheet_name(found->name, "pfile"));
}

// The pupil named by number in the path, or a 404.
std::optional<pupil_row> server_app::pupil_of(const class_row& found, request_t request, response_t response) {
    const std::string id = request.param("pupil");
    // Only this class's pupils are searched, so the number of a pupil in another class is a 404.
    // Numbers are compared as text, so an overlong one cannot overflow, and "007" does not match
    // pupil 7.
    for (const pupil_row& pupil : store_.pupils(found.id))
        if (std::to_string(pupil.id) == id) return pupil;
    fail(response, 404, "there is no such pupil in the class");
    return std::nullopt;
}

void server_app::teacher_export_pupil(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", false);
    if (!teacher) return;
    std::optional<class_row> found = own_class(*teacher, request, response, false);
    if (!found) return;
    std::optional<pupil_row> pupil = pupil_of(*found, request, response);
    if (!pupil) return;
    nlohmann::json lines = nlohmann::json::array();
    // Each record is given as its line of text, the same form that the records' sheet is built
    // from.
    for (const record_row& row : store_.records(found->id, pupil->name)) lines.push_back(record_line(row));
    nlohmann::json entries = nlohmann::json::array();
    const nlohmann::json table = table_json(store_.read_table(found->id));
    // Entries are picked by account and not by the name shown in the table, so one entered under
    // another name is still the pupil's.
    for (const auto& entry : table["entries"])
        if (entry["account"] == pupil->name) entries.push_back(entry);
    // The file is named by the pupil's number, so the pupil's name does not show in it:
    // "7b-12.json" for pupil 12 of class 7b.
    download(
        response,
        nlohmann::json({{"class", found->name}, {"pupil", pupil->name}, {"records", lines}, {"table_entries", entries}})
                .dump(1) +
            "\n",
        "application/json", found->name + "-" + std::to_string(pupil->id) + ".json");
}

void server_app::teacher_delete_pupil(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", true);
    if (!teacher) return;
    // A pupil's data may be deleted from an archived class too.
    std::optional<class_row> found = own_class(*teacher, request, response, true, true);
    if (!found) return;
    std::optional<pupil_row> pupil = pupil_of(*found, request, response);
    if (!pupil) return;
    // The answer below takes the name from the row read before, which is still at hand after the
    // store has deleted it.
    store_.delete_pupil(found->id, *pupil);
    send_json(response, {{"deleted", pupil->name}});
}

void server_app::teacher_export_class(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", false);
    if (!teacher) return;
    std::optional<class_row> found = own_class(*teacher, request, response, false);
    if (!found) return;
    // The empty braces are the pupils, which the next line fills.
    class_export data{found->name, {}, store_.read_table(found->id), store_.records(found->id, std::nullopt)};
    // Names go out with their codes, and teacher_import_class hands them on as they are, so the
    // pupils' cards stay good after a move.
    for (const pupil_row& pupil : store_.pupils(found->id)) data.pupils.push_back({pupil.name, pupil.code});
    download(response, write_class_export(data), "application/json", found->name + ".class.json");
}

// Makes a whole class from a file that teacher_export_class wrote: pupils with their codes, table
// and records in one call to the store.
void server_app::teacher_import_class(request_t request, response_t response) {
    std::optional<signed_in> teacher = require(request, response, "teacher", true);
    if (!teacher) return;
    // Asks only how the header begins, so "application/json; charset=utf-8" passes. The check is
    // made here because the body goes straight to read_class_export and not through json_body.
    if (request.header("Content-Type").rfind("application/json", 0) != 0)
        return fail(response, 415, "the request is not application/json");
    read_export file = read_class_export(request.body);
    if (!file.reason.empty()) return fail(response, 400, file.reason);
    // The signed-in teacher becomes the owner, whoever had the class where it was exported. A name
    // in use is refused, so an import never writes over a class.
    std::optional<class_row> made =
        store_.create_class(file.data.name, file.data.pupils, file.data.table, file.data.records, teacher->teacher.id);
    if (!made) return fail(response, 409, class_name_taken);
    send_json(response,
              {{"class", made->name}, {"pupils", file.data.pupils.size()}, {"records", file.data.records.size()}}, 201);
}

// GET lines lead to handlers that only read and ask require for no CSRF token; POST lines lead to
// changes, which do ask for it, apart from the sign-in, where there is no session yet. A new line
// should keep to this. The import alone sets a body limit of its own, since a whole class with its
// records can be large; the others take the router's usual one.
std::vector<route> server_app::teacher_routes() {
    return {
        {"POST", "/api/teacher/signin", handler_of(&server_app::teacher_sign_in)},
        {"GET", "/api/teacher/classes", handler_of(&server_app::teacher_classes)},
        {"POST", "/api/teacher/classes", handler_of(&server_app::teacher_create_class)},
        {"GET", "/api/teacher/classes/{class}", handler_of(&server_app::teacher_class)},
        {"GET", "/api/teacher/classes/{class}/table", handler_of(&server_app::teacher_table)},
        {"POST", "/api/teacher/classes/{class}/table/remove", handler_of(&server_app::teacher_remove_entry)},
        {"POST", "/api/teacher/classes/{class}/table/reset", handler_of(&server_app::teacher_reset_table)},
        {"POST", "/api/teacher/classes/{class}/table/undo", handler_of(&server_app::teacher_undo_reset)},
        {"GET", "/api/teacher/classes/{class}/report", handler_of(&server_app::teacher_report)},
        {"GET", "/api/teacher/classes/{class}/report.csv", handler_of(&server_app::teacher_report_csv)},
        {"GET", "/api/teacher/classes/{class}/records.csv", handler_of(&server_app::teacher_records_csv)},
        {"GET", "/api/teacher/classes/{class}/pupils/{pupil:int}/export",
         handler_of(&server_app::teacher_export_pupil)},
        {"POST", "/api/teacher/classes/{class}/pupils/{pupil:int}/delete",
         handler_of(&server_app::teacher_delete_pupil)},
        {"GET", "/api/teacher/classes/{class}/export", handler_of(&server_app::teacher_export_class)},
        {"POST", "/api/teacher/classes/{class}/signout", handler_of(&server_app::teacher_sign_pupils_out)},
        {"POST", "/api/teacher/classes/{class}/day-end", handler_of(&server_app::teacher_set_day_end)},
        {"POST", "/api/teacher/classes/{class}/away-results", handler_of(&server_app::teacher_set_away_results)},
        {"POST", "/api/teacher/classes/{class}/pupils/{pupil:int}/unlock",
         handler_of(&server_app::teacher_unlock_pupil)},
        {"POST", "/api/teacher/import", handler_of(&server_app::teacher_import_class), server_body_limit},
    };
}

}  // namespace server
