// The server's routes in this process: the route table of server_app over a
// store on SQLite in a temporary folder, requests handed to the router as
// the listener hands them, no socket. For what the end-to-end tests of the
// real server would take long to show, or do not show at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "server/http/respond.h"
#include "server/http/router.h"
#include "server/http/secrets.h"
#include "server/http/server_app.h"
#include "server/store/class_store.h"

namespace server {
namespace {

const char* const password = "correct horse battery";

// One browser: its session cookie and CSRF token, kept from the answers.
struct browser {
    std::string cookie, csrf;
};

class app_test : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_TRUE(start_secrets());
        folder_ =
            std::filesystem::temp_directory_path() / ("tutor-app-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        store_ = open_sqlite_store(folder_.string());
        store_->init_administrator("admin", hash_password(password));
        app_ = std::make_unique<server_app>(*store_, app_options{});
        table_ = std::make_unique<router>(app_->routes(), pupil_body_limit);
    }
    void TearDown() override {
        table_.reset();
        app_.reset();
        store_.reset();
        std::filesystem::remove_all(folder_);
    }

    // A request as the listener makes it; the browser's cookie and (unless
    // `csrf` is false) its token go with it, and a new session is kept.
    http_response send(browser& who, const std::string& method, const std::string& path,
                       const nlohmann::json& body = nullptr, bool csrf = true) {
        http_request request;
        request.method = method;
        request.path = path;
        request.remote_addr = "127.0.0.1";
        if (!who.cookie.empty()) request.headers.emplace_back("Cookie", who.cookie);
        if (csrf && !who.csrf.empty()) request.headers.emplace_back("X-CSRF-Token", who.csrf);
        if (!body.is_null()) {
            request.headers.emplace_back("Content-Type", "application/json");
            request.body = body.dump();
        }
        http_response response;
        table_->answer(request, response);
        const std::string set = response.header("Set-Cookie");
        if (!set.empty()) who.cookie = set.substr(0, set.find(';'));
        if (!response.header("X-CSRF-Token").empty()) who.csrf = response.header("X-CSRF-Token");
        return response;
    }
    static nlohmann::json json_of(const http_response& response) {
        return nlohmann::json::parse(response.body, nullptr, false);
    }

    // The administrator signed in, a class of these pupils made; their codes by name.
    std::map<std::string, std::string> make_class(const std::string& roster) {
        EXPECT_EQ(send(teacher_, "POST", "/api/teacher/signin", {{"name", "admin"}, {"password", password}}).status,
                  200);
        const http_response made = send(teacher_, "POST", "/api/teacher/classes", {{"name", "7b"}, {"roster", roster}});
        EXPECT_EQ(made.status, 201) << made.body;
        std::map<std::string, std::string> codes;
        const nlohmann::json answer = json_of(made);
        for (const auto& pupil : answer["pupils"])
            codes[pupil["name"].get<std::string>()] = pupil["code"].get<std::string>();
        const std::optional<class_row> found = store_->find_class("7b");
        link_ = found ? "7b-" + found->key : "7b";
        return codes;
    }
    browser pupil(const std::string& name, const std::string& code) {
        browser who;
        const http_response answer =
            send(who, "POST", "/api/classes/" + link_ + "/signin", {{"name", name}, {"code", code}});
        EXPECT_EQ(answer.status, 200) << answer.body;
        return who;
    }

    std::filesystem::path folder_;
    std::unique_ptr<class_store> store_;
    std::unique_ptr<server_app> app_;
    std::unique_ptr<router> table_;
    browser teacher_;
    std::string link_;
};

TEST_F(app_test, a_sign_out_without_the_csrf_token_is_refused_and_the_session_stays) {
    const auto codes = make_class("Ada\nBo");
    browser ada = pupil("Ada", codes.at("Ada"));
    struct {
        const char* what;
        browser* who;
        const char* kind;
    } cases[] = {{"a pupil", &ada, "pupil"}, {"the teacher", &teacher_, "teacher"}};
    for (const auto& c : cases) {
        const http_response refused = send(*c.who, "POST", "/api/signout", nullptr, false);
        EXPECT_EQ(refused.status, 403) << c.what;
        EXPECT_NE(refused.body.find("CSRF"), std::string::npos) << c.what << ": " << refused.body;
        EXPECT_EQ(refused.header("Set-Cookie"), "") << c.what;
        browser wrong = *c.who;
        wrong.csrf = std::string(64, '0');
        EXPECT_EQ(send(wrong, "POST", "/api/signout").status, 403) << c.what;
        const http_response still = send(*c.who, "GET", "/api/session");
        ASSERT_EQ(still.status, 200) << c.what;
        EXPECT_EQ(json_of(still)["kind"], c.kind) << c.what;
        // With its token it signs out, and the cookie is worth nothing after.
        browser kept = *c.who;
        EXPECT_EQ(send(*c.who, "POST", "/api/signout").status, 200) << c.what;
        EXPECT_EQ(send(kept, "GET", "/api/session").status, 401) << c.what;
    }
}

TEST_F(app_test, records_csv_doubles_the_quotes_of_a_name) {
    const auto codes = make_class("Ann \"Nan\" Lee\nBo");
    browser ann = pupil("Ann \"Nan\" Lee", codes.at("Ann \"Nan\" Lee"));
    const http_response sent =
        send(ann, "POST", "/api/records",
             {{"lines", nlohmann::json::array({"2026-12-25,10:00:00,,5,,40,exercise,1,6,0,,finished\n"})}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    const http_response sheet = send(teacher_, "GET", "/api/teacher/classes/7b/records.csv");
    ASSERT_EQ(sheet.status, 200);
    EXPECT_NE(sheet.body.find("2026-12-25,10:00:00,\"\",5,,40,exercise,1,6,0,\"Ann \"\"Nan\"\" Lee\",finished\n"),
              std::string::npos)
        << sheet.body;
}

// The server's local time now, as "YYYY-MM-DD HH:MM", and a minute later.
std::string local_minute(std::time_t at) {
    std::tm local{};
    localtime_r(&at, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

TEST_F(app_test, the_teachers_pages_date_a_line_of_a_wrong_clock_by_its_arrival_and_say_so) {
    const auto codes = make_class("Ada\nBo");
    browser ada = pupil("Ada", codes.at("Ada"));
    const std::time_t before = std::time(nullptr);
    const http_response sent = send(
        ada, "POST", "/api/records",
        {{"lines", nlohmann::json::array(
                       {{{"id", "reset-clock"}, {"line", "2002-01-01,00:01:00,,6,,40,exercise,3,6,0,,finished\n"}}})}});
    ASSERT_EQ(sent.status, 200) << sent.body;
    const std::time_t after = std::time(nullptr);
    // The minute it came in (the request may cross into the next one).
    auto received = [&](const std::string& text) {
        for (std::time_t at : {before, after})
            if (text.find(local_minute(at) + " (received)") != std::string::npos) return true;
        return false;
    };
    const nlohmann::json report = json_of(send(teacher_, "GET", "/api/teacher/classes/7b/report"));
    ASSERT_TRUE(report["pupils"].is_array()) << report;
    const nlohmann::json& first = report["pupils"][0];
    ASSERT_EQ(first["account"], "Ada");
    EXPECT_TRUE(received(first["last_activity"].get<std::string>())) << first;
    EXPECT_TRUE(received(first["exercises"][2]["when"].get<std::string>())) << first;
    const http_response page = send(teacher_, "GET", "/teacher/7b");
    ASSERT_EQ(page.status, 200);
    EXPECT_TRUE(received(page.body)) << page.body;
    EXPECT_NE(page.body.find("id=\"received-note\""), std::string::npos);
    EXPECT_EQ(page.body.find("2002-01-01"), std::string::npos);
    // The pupil's own page, its list and its chart, the same.
    const std::string ada_page = send(teacher_, "GET", "/teacher/7b/pupils/1").body;
    EXPECT_TRUE(received(ada_page)) << ada_page;
    EXPECT_EQ(ada_page.find("2002-01-01"), std::string::npos);
    // The record itself keeps the line as it was sent.
    EXPECT_NE(send(teacher_, "GET", "/api/teacher/classes/7b/records.csv").body.find("2002-01-01,00:01:00"),
              std::string::npos);
}

}  // namespace
}  // namespace server
