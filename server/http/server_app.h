// The server's HTTP side: the routes, each a thin handler that checks the
// session and the request, asks the rules and the store, and answers. JSON
// for the API, HTML for the teacher's pages, the browser edition's page for
// the pupils.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "server/rules/rate_limit.h"
#include "server/store/class_store.h"

namespace server {

struct app_options {
    std::string page_folder;      // the browser edition's served page (index.html, tutor.wasm)
    std::string script_folder;    // server_page.js and teacher.js
    bool secure_cookies = false;  // served over TLS
    bool behind_proxy = false;    // the client's address from X-Forwarded-For
};

class server_app {
   public:
    server_app(class_store& store, app_options options);
    void install(httplib::Server& http);

   private:
    struct signed_in {
        session_row session;
        std::string token_hash;
    };
    std::optional<signed_in> session_of(const httplib::Request& request);
    // The session when there is one of `kind` and, for a change, its CSRF
    // token came with the request; else the answer is set and nullopt given.
    std::optional<signed_in> require(const httplib::Request& request, httplib::Response& response,
                                     const std::string& kind, bool change);
    std::string client_address(const httplib::Request& request) const;
    void start_session(httplib::Response& response, session_row session, std::int64_t lifetime);

    void pupil_routes(httplib::Server& http);
    void teacher_routes(httplib::Server& http);
    void page_routes(httplib::Server& http);

    // Failed sign-ins, counted in the store: how long `key` must wait in
    // `scope` (0: it may try), and one more failure. Every limit has one
    // window, so that what is out of it may be forgotten for all.
    std::int64_t sign_in_wait(const failure_limit& limit, const char* scope, const std::string& key);
    void note_failure(const char* scope, const std::string& key);

    class_store& store_;
    app_options options_;
    static constexpr std::int64_t limit_window_ms = 10 * 60 * 1000;
    const failure_limit address_failures_{10, limit_window_ms};
    const failure_limit class_failures_{50, limit_window_ms};
    const failure_limit teacher_failures_{5, limit_window_ms};
};

// Seconds and milliseconds since 1970, from the system's clock.
std::int64_t now_seconds();
std::int64_t now_ms();

}  // namespace server
