// The route table: which handler a method and path reach, with which
// parameters, and what is answered when none does or a handler throws.
#include "server/http/router.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "server/store/class_store.h"

namespace server {
namespace {

// Each handler answers with its own name and the parameters it was given.
http_handler named(const std::string& name) {
    // The name is captured by value, since the handler is kept in the table long after the
    // caller's string is gone. The text it answers with shows both the choice of route and the
    // parameters: "export class=7b pupil=12".
    return [name](request_t request, response_t response) {
        std::string text = name;
        for (const auto& [key, value] : request.params) text += " " + key + "=" + value;
        response.set_content(text, "text/plain");
    };
}

// The closing 64 is the usual body limit, and only /import brings its own, 4096. /api/table stands
// twice with different methods, so that a third method can be refused with 405 rather than 404.
router sample() {
    return router(
        {{"GET", "/", named("root")},
         {"GET", "/c/{class}", named("bare")},
         {"GET", "/c/{class}/", named("page")},
         {"GET", "/api/teacher/classes/{class}/pupils/{pupil:int}/export", named("export")},
         {"POST", "/api/teacher/classes/{class}/pupils/{pupil:int}/delete", named("delete")},
         {"GET", "/api/table", named("read")},
         {"PUT", "/api/table", named("write")},
         {"GET", "/busy", [](request_t, response_t) -> void { throw store_error(store_error::kind::busy, "locked"); }},
         {"GET", "/full",
          [](request_t, response_t) -> void { throw store_error(store_error::kind::full, "disk full"); }},
         {"GET", "/broken", [](request_t, response_t) -> void { throw std::runtime_error("bug"); }},
         {"POST", "/import", named("import"), 4096}},
        64);
}

TEST(router, each_method_and_path_reaches_its_handler_with_the_paths_parameters) {
    const router table = sample();
    struct case_t {
        const char* method;
        const char* path;
        int status;
        const char* body;  // the handler's answer, or a part of the refusal
    } cases[] = {
        {"GET", "/", 200, "root"},
        {"HEAD", "/", 200, "root"},
        {"GET", "/c/7b", 200, "bare class=7b"},
        {"GET", "/c/7b/", 200, "page class=7b"},
        {"GET", "/c/7b//", 404, "no such page"},
        {"GET", "/c/a.b/", 404, "no such page"},
        {"GET", "/c/abcdefghijklmnopqrstuvwxyz0123456/", 404, "no such page"},  // 33 letters
        {"GET", "/api/teacher/classes/7b/pupils/12/export", 200, "export class=7b pupil=12"},
        {"GET", "/api/teacher/classes/7b/pupils/x1/export", 404, "no such page"},
        {"GET", "/api/teacher/classes/7b/pupils/1234567890123456789/export", 404, "no such page"},
        {"POST", "/api/teacher/classes/7b/pupils/3/delete", 200, "delete class=7b pupil=3"},
        {"PUT", "/api/table", 200, "write"},
        {"DELETE", "/api/table", 405, "does not take DELETE"},
        {"GET", "/api/table/", 404, "no such page"},
        {"GET", "/busy", 503, "busy"},
        {"GET", "/full", 507, "disk is full"},
        {"GET", "/broken", 500, "the server failed"},
    };
    // Request and response are made anew for each case, so no status, body or header of one answer
    // can make the next one pass.
    for (const case_t& one : cases) {
        http_request request;
        request.method = one.method;
        request.path = one.path;
        http_response response;
        table.answer(request, response);
        EXPECT_EQ(response.status, one.status) << one.method << " " << one.path;
        // Only a part of the body is looked for, because the refusals say more than the words
        // given here. The handler's name comes first in its answer, which tells /c/7b from /c/7b/.
        EXPECT_NE(response.body.find(one.body), std::string::npos)
            << one.method << " " << one.path << ": " << response.body;
        EXPECT_EQ(response.header("x-content-type-options"), "nosniff");
    }
    // The refusal by method must also list the methods the path does take, drawn here from two
    // separate routes.
    http_request request;
    request.method = "DELETE";
    request.path = "/api/table";
    http_response response;
    table.answer(request, response);
    EXPECT_EQ(response.header("Allow"), "GET, PUT");
}

// The limit hangs on method and path together: GET /import finds no route of its own and gets 64,
// not the 4096 of the POST.
TEST(router, a_body_may_carry_its_routes_limit_or_else_the_usual_one) {
    const router table = sample();
    EXPECT_EQ(table.body_limit("POST", "/import"), 4096U);
    EXPECT_EQ(table.body_limit("PUT", "/api/table"), 64U);
    EXPECT_EQ(table.body_limit("POST", "/nowhere"), 64U);
    EXPECT_EQ(table.body_limit("GET", "/import"), 64U);
}

// A cookie is found by its whole name: "tutor" must not match the start of "tutor_session", nor
// "tutor_session" be mixed up with "tutor_session2". Setting a header replaces the one of that
// name in any case, while adding keeps both, so three calls leave two headers and the lookup gives
// the first, "b=2".
TEST(router, headers_and_cookies_are_read_as_sent_whatever_the_case_of_the_name) {
    http_request request;
    request.headers = {{"content-type", "application/json"}, {"Cookie", "a=1; tutor_session=abc; tutor_session2=x"}};
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_TRUE(request.has_header("CONTENT-TYPE"));
    EXPECT_FALSE(request.has_header("Host"));
    EXPECT_EQ(request.cookie("tutor_session"), "abc");
    EXPECT_EQ(request.cookie("a"), "1");
    EXPECT_EQ(request.cookie("tutor"), "");

    http_response response;
    response.set_header("Set-Cookie", "a=1");
    response.set_header("set-cookie", "b=2");
    response.add_header("Set-Cookie", "c=3");
    ASSERT_EQ(response.headers.size(), 2U);
    EXPECT_EQ(response.header("SET-COOKIE"), "b=2");
}

}  // namespace
}  // namespace server
