// The class server's client through its link, with a scripted server: each
// request is answered by the next answer in the script, as the server would
// answer, or lost. What is kept waits in memory (the state folder's file and
// the browser's storage are both behind kept_store).
#include "platform/common/server_table_store.h"

#include <gtest/gtest.h>

#include <deque>

#include "game/high_score_file.h"

using namespace class_server;

namespace {

// A text field of a body the client wrote (no escapes in the values here).
std::string field_of(const std::string& body, const std::string& name) {
    const std::string start = "\"" + name + "\":\"";
    const std::size_t at = body.find(start);
    if (at == std::string::npos) return {};
    std::string value;
    for (std::size_t k = at + start.size(); k < body.size() && body[k] != '"'; ++k)
        if (body[k] == '\\' && k + 1 < body.size())
            value += body[++k] == 'n' ? '\n' : body[k];
        else
            value += body[k];
    return value;
}

struct sent {
    std::string method, path, body;
    credentials who;
};

class scripted_link : public link {
   public:
    std::deque<link_answer> script;
    std::vector<sent> requests;
    link_answer send(const std::string& method, const std::string& path, const std::string& json_body,
                     const credentials& who) override {
        requests.push_back({method, path, json_body, who});
        if (script.empty()) return {0, {}, {}, "nothing more in the script"};
        link_answer answer = script.front();
        script.pop_front();
        return answer;
    }
    // The ids of the results sent, in order.
    std::vector<std::string> result_ids() const {
        std::vector<std::string> ids;
        for (const sent& one : requests)
            if (one.path == "/api/results") ids.push_back(field_of(one.body, "id"));
        return ids;
    }
};

class kept_in_memory : public kept_store {
   public:
    mutable kept_results results;
    kept_results kept() const override { return results; }
    bool save_kept(const kept_results& kept) const override {
        results = kept;
        return true;
    }
    std::string where() const override { return "memory"; }
};

// The server's answer to a result: the table with `name` merged in.
link_answer taken(high_score_table& table, const std::string& name, int score, bool already = false) {
    int place = 0;
    if (!already) {
        for (int k = 0; k < high_score_entries && !place; ++k)
            if (score > table[static_cast<std::size_t>(k)].score) place = k + 1;
        merge_player(table, name, static_cast<std::uint16_t>(score));
    }
    const std::string body = "{\"table\": {\"version\": 3, \"bytes\": \"" + hex_of(encode_high_score_table(table)) +
                             "\"}, \"place\": " + std::to_string(place) +
                             ", \"already\": " + (already ? "true" : "false") + "}";
    return {200, body, {}, {}};
}

link_answer status(int code, const std::string& reason = "no") {
    return {code, "{\"error\": \"" + reason + "\"}", {}, {}};
}

const std::string ada_line = "2027-01-05,10:00:00,\"Ada\",14,868,56,game,,14,0,,finished\n";

// A game's save through the store, as the game makes it: the player merged
// into the table the store gives. The table the pupil is shown comes back.
kit::store_result play(server_table_store& store, const std::string& name, int score, const std::string& line,
                       high_score_table& shown) {
    kit::update_request request;
    request.record_line = line;
    return store.update(
        [&](const std::optional<kit::found_table>& found) {
            shown = default_high_score_table();
            if (found) decode_high_score_table(found->bytes, shown);
            if (!merge_player(shown, name, static_cast<std::uint16_t>(score))) return kit::table_change::keep();
            return kit::table_change::replace(encode_high_score_table(shown));
        },
        request);
}

}  // namespace

TEST(server_table_store, a_game_is_sent_once_as_its_line_and_the_pupil_sees_the_servers_table) {
    scripted_link server;
    kept_in_memory kept;
    server_table_store store(server, kept, {"tok", "csrf", "Ada"});
    // Another pupil's game came first on the server.
    high_score_table on_server = default_high_score_table();
    merge_player(on_server, "Bo", 950);
    server.script.push_back(taken(on_server, "Ada", 868));
    high_score_table shown;
    const kit::store_result result = play(store, "Ada", 868, ada_line, shown);
    ASSERT_TRUE(result.ok()) << result.reason;
    EXPECT_TRUE(result.record_written);
    ASSERT_EQ(server.requests.size(), 1u) << "one request: no read, no write of the table";
    EXPECT_EQ(server.requests[0].method, "POST");
    EXPECT_EQ(server.requests[0].path, "/api/results");
    EXPECT_EQ(server.requests[0].who.token, "tok");
    EXPECT_EQ(server.requests[0].who.csrf, "csrf");
    EXPECT_EQ(field_of(server.requests[0].body, "line"), ada_line);
    EXPECT_EQ(encode_high_score_table(shown), encode_high_score_table(on_server)) << "Bo's game and Ada's, once each";
    EXPECT_TRUE(kept.results.lines.empty());
    EXPECT_EQ(store.notice(), "");
}

TEST(server_table_store, a_result_whose_answer_is_lost_is_kept_and_sent_again_under_the_same_id) {
    struct {
        const char* what;
        link_answer first;
        const char* notice;  // a part of it
    } cases[] = {
        {"the answer lost after the commit", {0, {}, {}, "Connection reset by peer"}, "Connection reset by peer"},
        {"a server error", status(503, "the database is busy"), "the database is busy"},
        {"too many requests", status(429, "slow down"), "slow down"},
        {"the session ended", status(401, "not signed in"), "sign in again"},
        {"an answer that is no answer", {200, "<html>", {}, {}}, "answers as it should"},
    };
    for (const auto& c : cases) {
        scripted_link server;
        kept_in_memory kept;
        server_table_store store(server, kept, {"tok", "csrf", "Ada"});
        server.script.push_back(c.first);
        high_score_table shown;
        const kit::store_result result = play(store, "Ada", 868, ada_line, shown);
        EXPECT_TRUE(result.ok()) << c.what;
        EXPECT_EQ(result.table, kit::table_state::replaced) << c.what << ": the pupil sees their game";
        ASSERT_EQ(kept.results.lines.size(), 1u) << c.what;
        EXPECT_EQ(kept.results.lines[0].pupil, "Ada") << c.what;
        EXPECT_EQ(kept.results.lines[0].text, ada_line) << c.what;
        EXPECT_EQ(store.kept_count(), 1u) << c.what;
        EXPECT_NE(store.notice().find(c.notice), std::string::npos) << c.what << ": " << store.notice();
        // The server is back (it had stored the first one, or not): the same id goes again.
        high_score_table on_server = default_high_score_table();
        server.script.push_back(taken(on_server, "Ada", 868, c.first.status == 0));
        EXPECT_EQ(store.send_kept(), std::optional<std::size_t>(1)) << c.what;
        const std::vector<std::string> ids = server.result_ids();
        ASSERT_EQ(ids.size(), 2u) << c.what;
        EXPECT_EQ(ids[0], ids[1]) << c.what;
        EXPECT_TRUE(kept.results.lines.empty()) << c.what;
        EXPECT_EQ(store.notice(), "") << c.what;
    }
}

TEST(server_table_store, a_refused_result_is_said_and_not_kept) {
    scripted_link server;
    kept_in_memory kept;
    server_table_store store(server, kept, {"tok", "csrf", "Ada"});
    server.script.push_back(status(400, "the result's line: the score is not what 14 right answers give"));
    high_score_table shown;
    const kit::store_result result = play(store, "Ada", 980, ada_line, shown);
    EXPECT_EQ(result.outcome, kit::file_outcome::write_failed);
    EXPECT_NE(result.reason.find("the score is not what"), std::string::npos) << result.reason;
    EXPECT_TRUE(kept.results.lines.empty());
    // An exercise's line refused: the record says it was not written.
    server.script.push_back(status(400, "exercise 4 asks at most 4 problems a run"));
    const kit::store_result record = store.append_record("2027-01-05,10:00:00,,5,,60,exercise,4,5,2,,finished\n", "");
    EXPECT_FALSE(record.record_written);
    EXPECT_NE(record.record_failure.find("asks at most 4"), std::string::npos);
    EXPECT_TRUE(kept.results.lines.empty());
}

TEST(server_table_store, results_kept_under_another_account_are_never_sent_as_mine) {
    scripted_link server;
    kept_in_memory kept;
    kept.results.lines = {{"bo1", "2027-01-05,09:00:00,,6,,60,exercise,1,6,0,,finished\n", "Bo"},
                          {"ada1", "2027-01-05,09:10:00,,6,,60,exercise,1,6,0,,finished\n", "Ada"},
                          {"bo2", ada_line, "Bo"}};
    server_table_store store(server, kept, {"tok", "csrf", "Ada"});
    EXPECT_EQ(store.kept_count(), 1u);
    high_score_table on_server = default_high_score_table();
    server.script.push_back(taken(on_server, "", 0));
    EXPECT_EQ(store.send_kept(), std::optional<std::size_t>(1));
    EXPECT_EQ(server.result_ids(), std::vector<std::string>{"ada1"});
    // Ada's new result kept away from the server goes beside Bo's, as hers.
    server.script.push_back({0, {}, {}, "Connection refused"});
    high_score_table shown;
    play(store, "Ada", 868, ada_line, shown);
    ASSERT_EQ(kept.results.lines.size(), 3u);
    EXPECT_EQ(kept.results.lines[0].pupil, "Bo");
    EXPECT_EQ(kept.results.lines[1].pupil, "Bo");
    EXPECT_EQ(kept.results.lines[2].pupil, "Ada");
    // Bo signs in on this computer: his two go, as his, and Ada's waits.
    server_table_store bo(server, kept, {"tok2", "csrf2", "Bo"});
    server.script.push_back(taken(on_server, "", 0));
    server.script.push_back(taken(on_server, "Bo", 868));
    EXPECT_EQ(bo.send_kept(), std::optional<std::size_t>(2));
    EXPECT_EQ(server.requests.back().who.token, "tok2");
    ASSERT_EQ(kept.results.lines.size(), 1u);
    EXPECT_EQ(kept.results.lines[0].pupil, "Ada");
}

TEST(server_table_store, with_nobody_signed_in_nothing_is_sent_or_kept_and_a_sign_in_sends_as_that_pupil) {
    scripted_link server;
    kept_in_memory kept;
    server_table_store store(server, kept, {"tok", "csrf", "Ada"});
    high_score_table on_server = default_high_score_table();
    high_score_table shown;
    server.script.push_back(taken(on_server, "Ada", 868));
    ASSERT_TRUE(play(store, "Ada", 868, ada_line, shown).ok());
    // Ada signs out on the page; a game then is nobody's: no request, nothing kept, and
    // the table shown is the last one seen with the game in it.
    store.sign_in_as({});
    const kit::store_result unsigned_game = play(store, "Zed", 900, ada_line, shown);
    EXPECT_EQ(unsigned_game.table, kit::table_state::replaced);
    store.append_record(ada_line, "");
    EXPECT_EQ(server.requests.size(), 1u);
    EXPECT_TRUE(kept.results.lines.empty());
    const auto place_of = [&](const std::string& name) {
        for (std::size_t k = 0; k < shown.size(); ++k)
            if (shown[k].name == name) return static_cast<int>(k);
        return -1;
    };
    EXPECT_GE(place_of("Zed"), 0);
    EXPECT_EQ(place_of("Ada"), place_of("Zed") + 1);  // the server's last table, with the game in it
    EXPECT_EQ(store.notice(), "");
    // Bo signs in: his result goes with his session, and one kept while away is his.
    store.sign_in_as({"tok2", "csrf2", "Bo"});
    server.script.push_back({0, {}, {}, "Connection refused"});
    play(store, "Bo", 868, ada_line, shown);
    EXPECT_EQ(server.requests.back().who.token, "tok2");
    EXPECT_EQ(server.requests.back().who.csrf, "csrf2");
    ASSERT_EQ(kept.results.lines.size(), 1u);
    EXPECT_EQ(kept.results.lines[0].pupil, "Bo");
    EXPECT_EQ(store.notice(), "1 result kept here until the class server is back (Connection refused)");
}

TEST(server_table_store, kept_results_are_answered_line_by_line_and_a_refused_one_is_kept_aside_and_told_once) {
    scripted_link server;
    kept_in_memory kept;
    for (const char* id : {"a", "b", "c", "d"}) kept.results.lines.push_back({id, ada_line, "Ada"});
    server_table_store store(server, kept, {"tok", "csrf", "Ada"});
    high_score_table on_server = default_high_score_table();
    server.script.push_back(taken(on_server, "Ada", 868));
    server.script.push_back(status(400, "the line is dated later than the server's clock allows"));
    server.script.push_back(status(502, "bad gateway"));
    EXPECT_EQ(store.send_kept(), std::nullopt);
    EXPECT_EQ(server.result_ids(), (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(kept.results.lines.size(), 3u);
    EXPECT_EQ(kept.results.lines[0].id, "b");
    EXPECT_EQ(kept.results.lines[0].refused, "the line is dated later than the server's clock allows");
    EXPECT_EQ(kept.results.lines[1].id, "c");
    EXPECT_NE(store.notice().find("2 results kept here"), std::string::npos) << store.notice();
    // The server is back: the good ones go, the refused one is never sent again.
    server.script.push_back(taken(on_server, "Ada", 868));
    server.script.push_back(taken(on_server, "Ada", 868));
    EXPECT_EQ(store.send_kept(), std::optional<std::size_t>(2));
    EXPECT_EQ(server.result_ids(), (std::vector<std::string>{"a", "b", "c", "c", "d"}));
    ASSERT_EQ(kept.results.lines.size(), 1u);
    EXPECT_EQ(store.kept_count(), 0u);
    EXPECT_EQ(store.send_kept(), std::optional<std::size_t>(0));
    EXPECT_EQ(server.result_ids().size(), 5u);
    // Told once, with the server's reason.
    const std::vector<std::string> told = store.refusals();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0],
              "the class server refused the game of 2027-01-05 10:00 kept here: the line is dated later than the "
              "server's clock allows (it stays in memory, not sent again)");
    EXPECT_TRUE(store.refusals().empty());
    EXPECT_EQ(kept.results.lines.size(), 1u) << "kept aside";
}

TEST(server_table_store, a_game_the_server_issued_goes_with_its_answers_kept_or_sent) {
    scripted_link server;
    kept_in_memory kept;
    server_table_store store(server, kept, {"tok", "csrf", "Ada"});
    server.script.push_back({200, "{\"game\": \"g-1\", \"seed\": 4294967295}", {}, {}});
    const std::optional<kit::issued_game> issued = store.issue_game();
    ASSERT_TRUE(issued);
    EXPECT_EQ(issued->id, "g-1");
    EXPECT_EQ(issued->seed, 4294967295u);
    EXPECT_EQ(server.requests.back().path, "/api/games");
    EXPECT_EQ(server.requests.back().who.csrf, "csrf");
    // No game from a server that cannot be asked or answers otherwise: it is played away.
    for (const link_answer& answer : {link_answer{0, {}, {}, "Connection refused"}, status(503, "busy"),
                                      link_answer{200, "{\"game\": \"g\"}", {}, {}}}) {
        server.script.push_back(answer);
        EXPECT_FALSE(store.issue_game()) << answer.body;
    }
    // Its result is sent with the game and the answers as typed; away from the server they are kept with it.
    kit::update_request request;
    request.record_line = ada_line;
    request.game_id = "g-1";
    request.game_answers = {{"100"}, {"3,5", "-2"}};
    server.script.push_back({0, {}, {}, "Connection refused"});
    store.update([](const std::optional<kit::found_table>&) { return kit::table_change::keep(); }, request);
    EXPECT_NE(server.requests.back().body.find("\"game\":\"g-1\""), std::string::npos) << server.requests.back().body;
    EXPECT_NE(server.requests.back().body.find("\"answers\":[[\"100\"],[\"3,5\",\"-2\"]]"), std::string::npos)
        << server.requests.back().body;
    ASSERT_EQ(kept.results.lines.size(), 1u);
    EXPECT_EQ(kept.results.lines[0].game, "g-1");
    EXPECT_EQ(kept.results.lines[0].answers, request.game_answers);
    high_score_table on_server = default_high_score_table();
    server.script.push_back(taken(on_server, "Ada", 868));
    EXPECT_EQ(store.send_kept(), std::optional<std::size_t>(1));
    EXPECT_NE(server.requests.back().body.find("\"game\":\"g-1\""), std::string::npos);
}
