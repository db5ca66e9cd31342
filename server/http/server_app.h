// The server's HTTP side: the routes, each a thin handler that checks the
// session and the request, asks the rules and the store, and answers. JSON
// for the API, HTML for the teacher's pages, the browser edition's page for
// the pupils.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "server/http/http_types.h"
#include "server/rules/rate_limit.h"
#include "server/store/class_store.h"

namespace server {

inline constexpr std::int64_t teacher_session_seconds = std::int64_t{8} * 3600;
inline constexpr const char* class_name_taken =
    "there is a class of that name already (perhaps archived, or another teacher's)";

struct app_options {
    std::string page_folder;      // the browser edition's served page (index.html, tutor.wasm)
    bool secure_cookies = false;  // served over TLS
    bool behind_proxy = false;    // the client's address from X-Forwarded-For
    std::string public_url;       // the address pupils open (for their cards); empty: the one the teacher used
};

class server_app {
   public:
    server_app(class_store& store, app_options options);
    // Every route of the server: the pupils', the teacher's and the pages'.
    std::vector<route> routes();

   private:
    struct signed_in {
        session_row session;
        std::string token_hash;
        teacher_row teacher;  // a teacher's session: who
    };
    std::optional<signed_in> session_of(request_t request);
    // The session when there is one of `kind` and, for a change, its CSRF
    // token came with the request; else the answer is set and nullopt given.
    std::optional<signed_in> require(request_t request, response_t response, const std::string& kind, bool change);
    std::string client_address(request_t request) const;
    void start_session(response_t response, session_row session, std::int64_t lifetime);
    // The class named in the path when the signed-in teacher may see it
    // (their own; any, for the administrator), or nullopt after a 404. A
    // change of an archived class is a 409 unless `archived_too`. The pupil
    // named by number in the path likewise.
    std::optional<class_row> own_class(const signed_in& teacher, request_t request, response_t response, bool change,
                                       bool archived_too = false);
    // The class of a link ("NAME-KEY", the name in any letter case), when
    // the key is the class's; nullopt for an unknown class and a wrong key alike.
    std::optional<class_row> linked_class(const std::string& link);
    // The class whose link is in the path, or nullopt after a 404.
    std::optional<class_row> class_by_link(request_t request, response_t response);
    std::optional<pupil_row> pupil_of(const class_row& found, request_t request, response_t response);
    std::vector<class_row> classes_of(const signed_in& teacher);
    // Fresh pupils' codes for the names, no two the same.
    std::vector<pupil_entry> with_codes(const std::vector<std::string>& names);

    // A handler of this server as the route table holds it.
    http_handler handler_of(void (server_app::*handler)(request_t, response_t));

    // The route tables, one a file, and their handlers.
    std::vector<route> pupil_routes();
    void class_pupil_names(request_t request, response_t response);
    void pupil_sign_in(request_t request, response_t response);
    void session_state(request_t request, response_t response);
    void sign_out(request_t request, response_t response);
    void pupil_table(request_t request, response_t response);
    void pupil_game(request_t request, response_t response);
    void pupil_result(request_t request, response_t response);
    void pupil_records(request_t request, response_t response);

    std::vector<route> teacher_routes();
    void teacher_sign_in(request_t request, response_t response);
    void teacher_classes(request_t request, response_t response);
    void teacher_create_class(request_t request, response_t response);
    void teacher_class(request_t request, response_t response);
    void teacher_table(request_t request, response_t response);
    void teacher_remove_entry(request_t request, response_t response);
    void teacher_reset_table(request_t request, response_t response);
    void teacher_undo_reset(request_t request, response_t response);
    void teacher_report(request_t request, response_t response);
    void teacher_report_csv(request_t request, response_t response);
    void teacher_records_csv(request_t request, response_t response);
    void teacher_export_pupil(request_t request, response_t response);
    void teacher_delete_pupil(request_t request, response_t response);
    void teacher_export_class(request_t request, response_t response);
    void teacher_import_class(request_t request, response_t response);
    void teacher_sign_pupils_out(request_t request, response_t response);
    void teacher_set_day_end(request_t request, response_t response);
    void teacher_set_away_results(request_t request, response_t response);
    void teacher_unlock_pupil(request_t request, response_t response);

    std::vector<route> class_routes();
    void teacher_me(request_t request, response_t response);
    void teacher_change_password(request_t request, response_t response);
    void teacher_list_teachers(request_t request, response_t response);
    void teacher_add_teacher(request_t request, response_t response);
    void teacher_set_teacher_password(request_t request, response_t response);
    void teacher_remove_teacher(request_t request, response_t response);
    void teacher_add_pupil(request_t request, response_t response);
    void teacher_rename_pupil(request_t request, response_t response);
    void teacher_new_code(request_t request, response_t response);
    void teacher_archive_class(request_t request, response_t response);
    void teacher_delete_class(request_t request, response_t response);
    void teacher_new_year(request_t request, response_t response);
    // The administrator's session, or nullopt after a 401/403.
    std::optional<signed_in> administrator(request_t request, response_t response, bool change);
    std::optional<teacher_row> teacher_in_path(request_t request, response_t response);
    // A class of the path to change, with its body (empty: {}); nullopt after an answer.
    struct class_change {
        signed_in teacher;
        class_row found;
        nlohmann::json body;
    };
    std::optional<class_change> change_of(request_t request, response_t response, bool archived_too);
    // A pupil's new name, one of a roster's lines, that no other pupil of the class has.
    std::optional<std::string> new_pupil_name(const class_row& found, const nlohmann::json& body, std::int64_t except,
                                              response_t response);

    std::vector<route> event_routes();
    void class_events(request_t request, response_t response);

    std::vector<route> page_routes();
    void teacher_script_file(request_t request, response_t response);
    void page_store_script_file(request_t request, response_t response);
    void root_redirect(request_t request, response_t response);
    void class_page_redirect(request_t request, response_t response);
    void class_page(request_t request, response_t response);
    void class_page_program(request_t request, response_t response);
    // The signed-in teacher of a page, or nullopt after the sign-in page.
    std::optional<signed_in> teacher_page(request_t request, response_t response);
    void teacher_home(request_t request, response_t response);
    void teacher_account_page(request_t request, response_t response);
    void teacher_class_page(request_t request, response_t response);
    void teacher_codes_page(request_t request, response_t response);
    void teacher_pupil_page(request_t request, response_t response);

    // Failed sign-ins, counted in the store: how long `key` must wait in
    // `scope` (0: it may try), and one more failure. Every limit has one
    // window, so that what is out of it may be forgotten for all.
    std::int64_t sign_in_wait(const pause_limit& limit, const char* scope, const std::string& key);
    void note_failure(const char* scope, const std::string& key);
    // Whether wrong codes have locked the pupil's name now.
    bool name_locked(const class_row& found, const std::string& name);

    class_store& store_;
    app_options options_;
    static constexpr std::int64_t limit_window_ms = sign_in_window_ms;
    // Five wrong passwords from an address, then one try a minute; twenty
    // for one teacher's name from anywhere, likewise.
    const pause_limit teacher_failures_{5, 60 * 1000, limit_window_ms};
    const pause_limit teacher_name_failures_{20, 60 * 1000, limit_window_ms};
};

// The path of the class's page for its pupils, as the cards and the
// teacher's pages show it.
std::string pupils_path(const class_row& found);
// Today's date on the server's clock, local time, YYYY-MM-DD.
std::string today();
// Seconds and milliseconds since 1970, from the system's clock; seconds
// since the server's local midnight.
std::int64_t now_seconds();
std::int64_t now_ms();
std::int64_t local_second_of_day();

}  // namespace server
