/*
 * Turns the cookies, links and headers of a request into a checked session, class or client
 * address, and holds the sign-in counting and session opening that the handlers share. A handler
 * of the teacher's side calls require first and own_class next, and returns at once on nullopt,
 * because the refusal is then already in the response. Sessions and failed tries live in the
 * store, so nothing here remembers one request for the next. start_session and session_of are two
 * ends of one path: one stores a session under its token's hash, the other hashes the cookie to
 * find it again.
 */
#include "server/http/server_app.h"

#include <chrono>
#include <ctime>
#include <set>

#include "server/http/respond.h"
#include "server/http/secrets.h"
#include "server/rules/class_access.h"
#include "server/rules/class_rules.h"

namespace server {

std::int64_t now_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string pupils_path(const class_row& found) { return "/c/" + class_link_name(found.name, found.key) + "/"; }

std::string today() {
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this local struct; localtime would share one static buffer between
    // threads.
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

server_app::server_app(class_store& store, app_options options) : store_(store), options_(std::move(options)) {}

std::vector<route> server_app::routes() {
    std::vector<route> all;
    // The tables are member functions, so each is called through a pointer on this object, and its
    // temporary lines are moved out.
    for (std::vector<route> (server_app::*table)() :
         {&server_app::pupil_routes, &server_app::teacher_routes, &server_app::class_routes, &server_app::event_routes,
          &server_app::page_routes})
        for (route& line : (this->*table)()) all.push_back(std::move(line));
    return all;
}

http_handler server_app::handler_of(void (server_app::*handler)(request_t, response_t)) {
    // The lambda keeps the bare `this`, so the server_app must outlive every route it has handed
    // out.
    return [this, handler](request_t request, response_t response) { (this->*handler)(request, response); };
}

std::int64_t local_second_of_day() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    // 13:05:09 gives 46800 + 300 + 9 = 47109.
    return std::int64_t{parts.tm_hour} * 3600 + std::int64_t{parts.tm_min} * 60 + parts.tm_sec;
}

std::optional<class_row> server_app::linked_class(const std::string& text) {
    const std::optional<class_link> link = split_class_link(text);
    std::optional<class_row> found = link ? store_.find_class(link->name) : std::nullopt;
    // A class with an empty key is refused before the comparison, or a link with an empty key
    // would open it.
    if (found && !found->key.empty() && same_secret(found->key, link->key)) return found;
    return std::nullopt;
}

std::optional<class_row> server_app::class_by_link(request_t request, response_t response) {
    std::optional<class_row> found = linked_class(request.param("class"));
    if (!found) fail(response, 404, "there is no such class");
    return found;
}

bool server_app::name_locked(const class_row& found, const std::string& name) {
    const std::int64_t now = now_ms();
    // Only the name's failures are handed over and the other lists stay empty, so tries counted
    // elsewhere cannot lock the name. The key, such as "7:Anna", must be built as in
    // teacher_unlock_pupil.
    const sign_in_verdict verdict = judge_sign_in(
        {store_.failures("pupil name", std::to_string(found.id) + ":" + name, now - sign_in_window_ms), {}, {}}, now);
    return verdict.what == sign_in_verdict::kind::name_locked;
}

std::int64_t server_app::sign_in_wait(const pause_limit& limit, const char* scope, const std::string& key) {
    // The clock is read once, so that the window's start and the wait are reckoned from the same
    // moment.
    const std::int64_t now = now_ms();
    return limit.wait_ms(store_.failures(scope, key, limit.window_start(now)), now);
}

void server_app::note_failure(const char* scope, const std::string& key) {
    const std::int64_t now = now_ms();
    store_.add_failure(scope, key, now, now - limit_window_ms);
}

std::string server_app::client_address(request_t request) const {
    // Any client can send this header itself, so it counts only when the options say that a proxy
    // stands in front.
    if (options_.behind_proxy && request.has_header("X-Forwarded-For")) {
        const std::string forwarded = request.header("X-Forwarded-For");
        const std::size_t comma = forwarded.rfind(',');
        // A proxy appends the address it saw, so of "a, b" the last, "b", is taken; what stands
        // before it may be the client's own invention. With no comma the whole text is used, and
        // an empty last part falls back to the connection's address.
        std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
        while (!last.empty() && last.front() == ' ') last.erase(0, 1);
        if (!last.empty()) return last;
    }
    return request.remote_addr;
}

std::optional<server_app::signed_in> server_app::session_of(request_t request) {
    const std::string token = request.cookie(session_cookie);
    // random_token gives 64 digits, so a missing cookie or one of another length is dropped before
    // any hashing or look-up.
    if (token.size() != 64) return std::nullopt;
    const std::string hash = token_hash(token);
    std::optional<session_row> session = store_.find_session(hash, now_seconds());
    if (!session) return std::nullopt;
    return signed_in{*session, hash, {}};
}

std::optional<server_app::signed_in> server_app::require(request_t request, response_t response,
                                                         const std::string& kind, bool change) {
    std::optional<signed_in> found = session_of(request);
    // A session of the other kind gets the same 401 as no session.
    if (!found || found->session.kind != kind) {
        fail(response, 401, kind == "teacher" ? "the teacher is not signed in" : "the pupil is not signed in");
        return std::nullopt;
    }
    // The browser sends the cookie by itself, but this header only when a page's script sets it;
    // that is what shows the change was meant.
    if (change && !same_secret(request.header("X-CSRF-Token"), found->session.csrf)) {
        fail(response, 403, "the request has no valid CSRF token");
        return std::nullopt;
    }
    if (kind == "teacher") {
        // The teacher's row is read anew for each request, so a removed teacher is refused even
        // while the session lasts, and a change of rights counts at once.
        std::optional<teacher_row> teacher = store_.teacher(found->session.teacher_id);
        if (!teacher) {
            fail(response, 401, "the teacher is not signed in");
            return std::nullopt;
        }
        found->teacher = std::move(*teacher);
    }
    return found;
}

std::optional<class_row> server_app::own_class(const signed_in& teacher, request_t request, response_t response,
                                               bool change, bool archived_too) {
    std::optional<class_row> found = store_.find_class(request.param("class"));
    // Another teacher's class is answered just as an unknown one; the administrator passes for any
    // class.
    if (!found || (!teacher.teacher.administrator && found->teacher_id != teacher.teacher.id)) {
        fail(response, 404, "there is no such class");
        return std::nullopt;
    }
    if (change && found->archived && !archived_too) {
        fail(response, 409, "the class is archived: bring it back first to change it");
        return std::nullopt;
    }
    return found;
}

std::vector<class_row> server_app::classes_of(const signed_in& teacher) {
    std::vector<class_row> all = store_.classes();
    if (!teacher.teacher.administrator)
        std::erase_if(all, [&](const class_row& one) { return one.teacher_id != teacher.teacher.id; });
    return all;
}

std::vector<pupil_entry> server_app::with_codes(const std::vector<std::string>& names) {
    std::vector<pupil_entry> pupils;
    // Holds the codes of this call only: a repeated draw is thrown away and drawn again, but codes
    // that a class already has are not looked at.
    std::set<std::string> used;
    for (const std::string& name : names) {
        std::string code;
        do code = make_pupil_code(random_below);
        while (!used.insert(code).second);
        pupils.push_back({name, code});
    }
    return pupils;
}

void server_app::start_session(response_t response, session_row session, std::int64_t lifetime) {
    // The session's token and its CSRF token are drawn separately, and what the caller put in csrf
    // and expires is overwritten.
    const std::string token = random_token();
    session.csrf = random_token();
    session.expires = now_seconds() + lifetime;
    store_.add_session(token_hash(token), session);
    // HttpOnly hides the cookie from the page's scripts, which is why the CSRF token travels in a
    // header of its own. Max-Age is the same lifetime as the stored expiry, so both end together.
    response.set_header("Set-Cookie", std::string(session_cookie) + "=" + token +
                                          "; Path=/; Max-Age=" + std::to_string(lifetime) +
                                          "; HttpOnly; SameSite=Strict" + (options_.secure_cookies ? "; Secure" : ""));
    response.set_header("X-CSRF-Token", session.csrf);
}

}  // namespace server
