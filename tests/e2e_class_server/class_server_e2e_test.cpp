// The terminal tutor on the real class server: the pupil signs in on the
// plain terminal (the code unseen), plays a game into the class table that
// the teacher then sees with the pupil's account, is not asked again the
// next time, and signs out; two saves at once both land; a game finished
// while the server is stopped is kept and sent when it is back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "game/game_rules.h"
#include "game/high_score_file.h"
#include "platform/common/class_server_files.h"
#include "platform/common/server_table_store.h"
#include "platform/terminal/link_module.h"
#include "running_server.h"
#include "tests/e2e_game/game_steps.h"

namespace {

namespace fs = std::filesystem;

// Gives the class as its link from the server, not by its plain name. `more` is appended as it
// stands, so it must begin with a space, as " --sign-out" does. Nothing here is quoted: callers
// that put the command inside `sh -c` quote the whole string themselves.
std::string tutor_command(const running_server& server, const std::string& class_name, const std::string& more = {}) {
    return std::string(TUTOR_BINARY) + " --server " + server.url() + " --class " + server.link(class_name) + more;
}

// The pane's environment: the pupil's state folder inside the session's folder.
std::string state_environment(const tmux_session& tutor) { return "XDG_STATE_HOME=" + tutor.folder() + "/state"; }

// Types each answer only after its prompt is on the screen. A failed ASSERT leaves this helper
// alone, not the test that called it, so a test that must not go on has to look at
// HasFatalFailure() afterwards.
void sign_in(tmux_session& tutor, const std::string& name, const std::string& code) {
    ASSERT_TRUE(tutor.wait_for_text("Name: ")) << tutor.capture().text();
    tutor.type(name);
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("Code: ")) << tutor.capture().text();
    tutor.type(code);
    tutor.send_keys({"Enter"});
}

// Checks for a fatal failure after each borrowed step, because their ASSERTs return only from
// themselves. The last Enter leaves the "solved" message, so the next screen is the table's, where
// leave_after_the_game() takes over.
void play_a_whole_game(tmux_session& tutor, const std::string& name) {
    start_a_game(tutor, name);
    if (testing::Test::HasFatalFailure()) return;
    answer_fourteen_right_as_a_pupil(tutor);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(tutor.wait_for_text("You have solved all problems!"));
    tutor.send_keys({"Enter"});
}

// From the table after a game back to the main menu and out.
void leave_after_the_game(tmux_session& tutor) {
    // Needs the table's menu on the screen: Escape goes from there to the main menu, and 9 ends
    // the tutor. The end is not awaited here, so that each caller can give wait_for_exit() its own
    // time limit and check the exit code.
    ASSERT_TRUE(tutor.wait_for_text("2   =  Print your score")) << tutor.capture().text();
    tutor.send_keys({"Escape"});
    ASSERT_TRUE(tutor.wait_for_text("Make a choise"));
    tutor.type("9");
}

// The pointer returned points into `table`, so the vector must outlive its use. A table passed as
// a temporary is good only for a comparison with nullptr in the same expression. Of several
// entries with one name the first is returned.
const table_entry* entry_named(const std::vector<table_entry>& table, const std::string& name) {
    for (const table_entry& entry : table)
        if (entry.name == name) return &entry;
    return nullptr;
}

}  // namespace

// Four runs share one sign-in through copied state folders. The first run makes the session file,
// the second starts from a copy of it, the third signs out in the first folder, and the fourth
// tries the copy that still has the file.
TEST(class_server_tutor, a_pupil_signs_in_plays_into_the_class_table_and_signs_out) {
    running_server server;
    ASSERT_TRUE(server.start());
    // The codes are keyed by the full name as the class list spells it, so they are looked up with
    // "Bo Li" whatever letter case is typed at the prompt.
    const auto codes = server.make_class("4b", {"Ada", "Bo Li"});

    tmux_session tutor;
    ASSERT_TRUE(tutor.start(tutor_command(server, "4b"), state_environment(tutor)));
    ASSERT_TRUE(tutor.wait_for_text("Class 4b on " + server.url() + ": sign in with your name and your code."));
    // The name is right but for its letter case and the code is wrong, so this is the refused
    // sign-in. The tutor then asks again in the same run, and the second attempt uses the real
    // code.
    sign_in(tutor, "bo li", "xxxxxx");
    ASSERT_TRUE(tutor.wait_for_text("The name and the code do not match.")) << tutor.capture().text();
    sign_in(tutor, "BO LI", codes.at("Bo Li"));
    ASSERT_TRUE(tutor.wait_for_text("press [Enter]", std::chrono::seconds(10))) << tutor.capture().text();
    play_a_whole_game(tutor, "Bolt");
    if (HasFatalFailure()) return;
    leave_after_the_game(tutor);
    if (HasFatalFailure()) return;
    EXPECT_EQ(tutor.wait_for_exit(), 0);
    // Read only after the tutor has ended: the sign-in lines were written on the plain terminal
    // before the tutor's own screen opened, and they are to be seen again when that screen has
    // closed.
    const std::string console = tutor.capture().text();
    EXPECT_NE(console.find("Signed in as Bo Li."), std::string::npos) << console;
    EXPECT_EQ(console.find(codes.at("Bo Li")), std::string::npos) << "the code is not shown\n" << console;
    EXPECT_TRUE(tutor.tty_is_sane());

    const std::vector<table_entry> table = server.table("4b");
    // One game was played and the table still has ten entries, so its size says nothing about how
    // many games were saved. The checks below look at the first entry instead.
    ASSERT_EQ(table.size(), 10u);
    EXPECT_EQ(table[0].name, "Bolt");
    EXPECT_EQ(table[0].account, "Bo Li") << "the signed-in pupil, not the computer's account";
    // The score depends on how long the fourteen answers took, so only a lower bound is fixed
    // here. The exact figure is then taken from the table and looked for in the records, which
    // ties the two together.
    EXPECT_GT(table[0].score, 500);
    const std::string records = server.records("4b");
    EXPECT_NE(records.find("\"Bolt\",14," + std::to_string(table[0].score)), std::string::npos) << records;
    // The server issued the game, counted its answers and timed it: the
    // class, which takes no game played away, has it in its table.
    EXPECT_EQ(records.find(",away"), std::string::npos) << records;
    EXPECT_NE(records.find("\"Bo Li\",finished"), std::string::npos) << records;

    const fs::path session =
        fs::path(tutor.folder()) / ("state/talliveronska/4b@127.0.0.1_" + std::to_string(server.port()) + ".session");
    ASSERT_TRUE(fs::exists(session));
    // Compares the whole set of permission bits, so any right for the group or for others fails
    // the check, as does an execute bit for the owner.
    EXPECT_EQ(fs::status(session).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // The next time the session holds: straight to the title.
    tmux_session again;
    // Each tmux session has a folder of its own, so the state is first copied into the new one,
    // which state_environment(again) then names. With `&&` a failed copy starts no tutor, and the
    // wait below fails. `exec` puts the tutor in the shell's place as the pane's process.
    ASSERT_TRUE(again.start("sh -c " + shell_quote("cp -r " + tutor.folder() + "/state . && exec env " +
                                                   state_environment(again) + " " + tutor_command(server, "4b"))));
    ASSERT_TRUE(again.wait_for_text("press [Enter]", std::chrono::seconds(10))) << again.capture().text();
    EXPECT_FALSE(again.capture().contains("Name:"));
    again.send_keys({"Enter"});
    ASSERT_TRUE(again.wait_for_text("Otherwise, press"));
    again.send_keys({"Enter"});
    ASSERT_TRUE(again.wait_for_text("Make a choise"));
    again.type("9");
    EXPECT_EQ(again.wait_for_exit(), 0);

    // Signed out: the server forgets the session, and so does this computer.
    const command_result out = run_without_terminal(
        "env " + state_environment(tutor) + " " + tutor_command(server, "4b", " --sign-out"), tutor.folder());
    // The sign-out runs on the first session's folder. The copy in `again` is not touched by it
    // and still has its session file, which the last start below relies on.
    EXPECT_EQ(out.exit_code, 0) << out.err;
    EXPECT_NE(out.err.find("Bo Li is signed out of class 4b."), std::string::npos) << out.err;
    EXPECT_FALSE(fs::exists(session));
    tmux_session after;
    // Copies from `again`, not from `tutor`, whose session file is gone by now. With a session
    // file present, a prompt for the name can only mean that the server no longer accepts that
    // session.
    ASSERT_TRUE(after.start("sh -c " + shell_quote("cp -r " + again.folder() + "/state . && exec env " +
                                                   state_environment(after) + " " + tutor_command(server, "4b"))));
    ASSERT_TRUE(after.wait_for_text("Name: ")) << "the copied session was ended on the server\n"
                                               << after.capture().text();
}

// The link module's link, made here without loading the module.
std::unique_ptr<class_server::link> direct_link(const kit::server_address& address) {
    // The unique_ptr takes over the raw pointer and deletes the link. The string from origin() is
    // a temporary that lives until the end of this statement, so its c_str() is valid during the
    // call and not after it.
    return std::unique_ptr<class_server::link>(talliveronska_make_link(address.origin().c_str(), address.https, ""));
}

TEST(class_server_tutor, a_pupil_signs_in_with_a_first_name_of_their_own_in_any_letter_case) {
    running_server server;
    ASSERT_TRUE(server.start());
    // Two pupils share the first name Chris and one has a first name of her own, so the class
    // offers both an ambiguous first name and one that is enough by itself. The accented letters
    // also try letter case outside ASCII.
    const auto codes = server.make_class("4c", {"Zo\u00eb \u00c7ava", "Chris Ng", "Chris Wu"});

    tmux_session tutor;
    ASSERT_TRUE(tutor.start(tutor_command(server, "4c"), state_environment(tutor)));
    ASSERT_TRUE(tutor.wait_for_text("Name: ")) << tutor.capture().text();
    tutor.type("chris");
    tutor.send_keys({"Enter"});
    // The refusal comes straight after the name, before a code is asked for. That is why the name
    // is typed by hand above: sign_in() would wait for a "Code: " prompt that does not come.
    ASSERT_TRUE(tutor.wait_for_text("There is no pupil of that name in class 4c.")) << "two are named Chris";
    // The capital here is U+00CB and the list has the small U+00EB, so a comparison that folds
    // only A to Z would not find the pupil.
    sign_in(tutor, "ZO\u00cb", codes.at("Zo\u00eb \u00c7ava"));
    ASSERT_TRUE(tutor.wait_for_text("press [Enter]", std::chrono::seconds(10))) << tutor.capture().text();
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("Otherwise, press"));
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("Make a choise"));
    tutor.type("9");
    EXPECT_EQ(tutor.wait_for_exit(), 0);
    EXPECT_NE(tutor.capture().text().find("Signed in as Zo\u00eb \u00c7ava."), std::string::npos)
        << tutor.capture().text();
}

// No threads are used. Bo's whole save runs inside the callback of Ada's, so the two overlap in
// the same order on every run.
TEST(class_server_tutor, two_saves_at_once_are_both_in_the_table) {
    running_server server;
    ASSERT_TRUE(server.start());
    const auto codes = server.make_class("5a", {"Ada", "Bo Li"});
    server.allow_away_results("5a");  // the two games are made-up lines, issued by no server
    std::string problem;
    const kit::server_address address = *kit::parse_server_address(server.url(), problem);
    char pattern[] = "/tmp/class-server-state-XXXXXX";
    // mkdtemp() writes the name it chose over the X's, so the pattern has to be a writable array
    // and not a pointer to a literal.
    const fs::path folder = ::mkdtemp(pattern);

    // Two pupils signed in as the tutor signs them in.
    auto signed_in = [&](const std::string& name) {
        const auto link = direct_link(address);
        // The JSON is put together by hand without escaping, so a name or code with a quote or a
        // backslash in it would break the body. The names and codes of this class must stay plain.
        const auto answer = link->send("POST", "/api/classes/" + server.link("5a") + "/signin",
                                       "{\"name\":\"" + name + "\",\"code\":\"" + codes.at(name) + "\"}", {});
        EXPECT_EQ(answer.status, 200) << answer.body;
        // Keeps what stands before the first semicolon, and the value is then cut after the equals
        // sign: "a=xyz; Path=/" gives "a=xyz" and then "xyz".
        const std::string cookie = answer.set_cookie.substr(0, answer.set_cookie.find(';'));
        const std::string body = answer.body;
        // The 8 is the length of the searched text itself, quotes and colon included, so `csrf` is
        // the position of the token's first character. The token is taken as the 64 characters
        // from there.
        const std::size_t csrf = body.find("\"csrf\":\"") + 8;
        return class_server::saved_session{cookie.substr(cookie.find('=') + 1), body.substr(csrf, 64), name};
    };
    // Each store gets a link, a state folder and kept files of its own, as two computers would
    // have. They are declared before the stores that use them, so they are destroyed after them.
    const auto ada_link = direct_link(address);
    const auto bo_link = direct_link(address);
    const class_server::state_files ada_files(folder / "ada", address, "5a"), bo_files(folder / "bo", address, "5a");
    const class_server::kept_in_files ada_kept(ada_files), bo_kept(bo_files);
    class_server::server_table_store ada(*ada_link, ada_kept, signed_in("Ada"));
    class_server::server_table_store bo(*bo_link, bo_kept, signed_in("Bo Li"));

    auto game_of = [](const std::string& name, std::uint16_t score) {
        // Copies the name and the score into the returned lambda, since it runs after game_of()
        // has returned and a reference to the parameter would dangle. It reads `current` without a
        // test, so it may only be used where a table was found.
        return [name, score](const std::optional<kit::found_table>& current) {
            high_score_table table;
            decode_high_score_table(current->bytes, table);
            // A false result means that the table is not changed by this player, and the store is
            // told to keep what it has.
            if (!merge_player(table, name, score)) return kit::table_change::keep();
            return kit::table_change::replace(encode_high_score_table(table));
        };
    };
    // Fourteen right in `seconds`, as the game scores them.
    auto line_of = [](const std::string& name, int seconds) {
        kit::update_request request;
        // The score is worked out from the time, and the score passed to game_of() has to be the
        // same one: 22 seconds go with 936 and 25 seconds with 930, three seconds more costing six
        // points.
        request.record_line = "2026-12-25,10:00:00,\"" + name + "\",14," + std::to_string(score_for(14, seconds)) +
                              "," + std::to_string(seconds) + ",game,,14,0,\"pc\",finished\n";
        return request;
    };
    // Bo's save goes in while Ada's game, sent already, is being shown.
    int ada_changes = 0;
    const kit::store_result ada_saved = ada.update(
        [&](const std::optional<kit::found_table>& current) {
            // Only the first call starts Bo's save. If the store called back again, Bo would not
            // be saved twice, and the count checked below would show the extra call.
            if (++ada_changes == 1) {
                const kit::store_result bo_saved = bo.update(game_of("Bo", 936), line_of("Bo", 22));
                EXPECT_TRUE(bo_saved.ok()) << bo_saved.reason;
            }
            // `current` was handed over before Bo's save, so Ada's merged copy does not have Bo in
            // it. Were that copy to replace the server's table, Bo's entry would be lost.
            return game_of("Ada", 930)(current);
        },
        line_of("Ada", 25));
    EXPECT_TRUE(ada_saved.ok()) << ada_saved.reason;
    EXPECT_EQ(ada_saved.table, kit::table_state::replaced);
    EXPECT_EQ(ada_changes, 1) << "the server merges: nothing is read and merged again";

    const std::vector<table_entry> table = server.table("5a");
    ASSERT_EQ(table.size(), 10u);
    // The order goes by score and not by arrival: 936 stands above 930.
    EXPECT_EQ(table[0].name, "Bo");
    EXPECT_EQ(table[0].score, 936);
    EXPECT_EQ(table[0].account, "Bo Li");
    EXPECT_EQ(table[1].name, "Ada");
    EXPECT_EQ(table[1].score, 930);
    EXPECT_EQ(table[1].account, "Ada");
    EXPECT_EQ(ada.notice(), "");
    fs::remove_all(folder);
}

TEST(class_server_tutor, a_game_finished_while_the_server_is_stopped_is_kept_and_sent_when_it_is_back) {
    running_server server;
    ASSERT_TRUE(server.start());
    const auto codes = server.make_class("6c", {"Ada"});

    tmux_session tutor;
    ASSERT_TRUE(tutor.start(tutor_command(server, "6c"), state_environment(tutor)));
    sign_in(tutor, "Ada", codes.at("Ada"));
    ASSERT_TRUE(tutor.wait_for_text("press [Enter]", std::chrono::seconds(10))) << tutor.capture().text();
    start_a_game(tutor, "Offline");
    if (HasFatalFailure()) return;
    // Stopped only after the game has begun, so the server has already issued it. That is why the
    // game can enter the class's table later, while one written into the file by hand is marked as
    // played away.
    server.stop();
    answer_fourteen_right_as_a_pupil(tutor);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(tutor.wait_for_text("You have solved all problems!"));
    tutor.send_keys({"Enter"});
    // The game goes on: the table shows the entry, merged on the last table seen.
    ASSERT_TRUE(tutor.wait_for_text("2   =  Print your score", std::chrono::seconds(15))) << tutor.capture().text();
    tutor.type("1");
    ASSERT_TRUE(tutor.wait_for_text("Offline")) << tutor.capture().text();
    tutor.send_keys({"Enter"});
    leave_after_the_game(tutor);
    if (HasFatalFailure()) return;
    EXPECT_EQ(tutor.wait_for_exit(std::chrono::seconds(15)), 0);
    const std::string console = tutor.capture().text();
    // The message is looked for after the exit, on the plain terminal. It gives the number of
    // results kept and, in brackets, why the server was not reached.
    EXPECT_NE(console.find("tutor: 1 result kept here until the class server is back (no connection)"),
              std::string::npos)
        << console;
    const fs::path kept =
        fs::path(tutor.folder()) / "state/talliveronska" / ("6c@127.0.0.1_" + std::to_string(server.port()) + ".kept");
    ASSERT_TRUE(fs::exists(kept));

    // Back: the next start sends it, and the server merges the game.
    ASSERT_TRUE(server.start());
    // Taken after the restart and before the tutor starts again: the entry is not there yet, so
    // when it is found below it must have come from the kept file. The kept file's name has the
    // port in it, so the restarted server must be on the same port for the file to be found.
    EXPECT_EQ(entry_named(server.table("6c"), "Offline"), nullptr);
    tmux_session again;
    ASSERT_TRUE(again.start("sh -c " + shell_quote("cp -r " + tutor.folder() + "/state . && exec env " +
                                                   state_environment(again) + " " + tutor_command(server, "6c"))));
    ASSERT_TRUE(again.wait_for_text("press [Enter]", std::chrono::seconds(10))) << again.capture().text();
    again.send_keys({"Enter"});
    ASSERT_TRUE(again.wait_for_text("Otherwise, press"));
    again.send_keys({"Enter"});
    ASSERT_TRUE(again.wait_for_text("Make a choise"));
    again.type("9");
    EXPECT_EQ(again.wait_for_exit(), 0);
    EXPECT_NE(again.capture().text().find("tutor: 1 result kept on this computer is with the class server now"),
              std::string::npos)
        << again.capture().text();
    const std::vector<table_entry> table = server.table("6c");
    // Points into the local `table`, which stays alive for the check of the account. Calling
    // entry_named() on a temporary, as above, would leave this pointer dangling.
    const table_entry* entry = entry_named(table, "Offline");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->account, "Ada");
    // Looks in the folder of `again`, where the sending was done. The file in the first folder was
    // only copied from and is still there.
    EXPECT_FALSE(fs::exists(fs::path(again.folder()) / "state/talliveronska" /
                            ("6c@127.0.0.1_" + std::to_string(server.port()) + ".kept")));
}

// From the title to the main menu and out, printing what the tutor says
// before its screen opens and after it closes.
void through_the_menu_and_out(tmux_session& tutor) {
    // Begins at the title, so it serves both after a sign-in at the prompts and after a start with
    // a saved session. The longer limit at the exit leaves time for what the tutor still has to
    // send or say.
    ASSERT_TRUE(tutor.wait_for_text("press [Enter]", std::chrono::seconds(10))) << tutor.capture().text();
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("Otherwise, press"));
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("Make a choise"));
    tutor.type("9");
    EXPECT_EQ(tutor.wait_for_exit(std::chrono::seconds(15)), 0);
}

// Kept results are answered line by line: the good ones stored, a refused
// one kept aside with the server's reason, told once and never sent again;
// a game written into the file by hand is recorded as played away from the
// server and stays out of the class's table.
TEST(class_server_tutor, kept_results_are_answered_line_by_line_and_a_refused_one_is_told_once) {
    running_server server;
    ASSERT_TRUE(server.start());
    const auto codes = server.make_class("6d", {"Ada"});
    tmux_session first;
    ASSERT_TRUE(first.start(tutor_command(server, "6d"), state_environment(first)));
    sign_in(first, "Ada", codes.at("Ada"));
    if (HasFatalFailure()) return;
    // This run is here to leave a state folder with Ada's session in it. The kept file is then
    // written into that folder by hand, and the later runs start from copies.
    through_the_menu_and_out(first);
    if (HasFatalFailure()) return;
    const fs::path kept =
        fs::path(first.folder()) / "state/talliveronska" / ("6d@127.0.0.1_" + std::to_string(server.port()) + ".kept");
    // The first line names the pupil and each later line is an id, a space and a record line. k1
    // is an ordinary exercise, k2 is dated far ahead and is to be refused, and k3 is a game that
    // no server issued.
    std::ofstream(kept, std::ios::binary) << "pupil Ada\n"
                                             "k1 2026-12-25,10:09:00,\"\",4,,80,exercise,1,6,0,\"\",finished\n"
                                             "k2 2099-01-01,10:00:00,\"\",5,,70,exercise,1,6,0,\"\",finished\n"
                                             "k3 2026-12-25,10:10:00,\"Ada\",14,930,25,game,,14,0,\"\",finished\n";
    ::chmod(kept.c_str(), 0600);

    const auto start_again = [&](tmux_session& tutor) {
        return tutor.start("sh -c " + shell_quote("cp -r " + first.folder() + "/state . && exec env " +
                                                  state_environment(tutor) + " " + tutor_command(server, "6d")));
    };
    tmux_session again;
    ASSERT_TRUE(start_again(again));
    through_the_menu_and_out(again);
    if (HasFatalFailure()) return;
    const std::string said = again.capture().text();
    // Two of the three lines were taken, k1 and k3. Being played away keeps a game out of the
    // table but does not make it a refused result.
    EXPECT_NE(said.find("tutor: 2 results kept on this computer are with the class server now"), std::string::npos)
        << said;
    // (The pane is 80 columns wide: the line goes on on the next.)
    EXPECT_NE(said.find("tutor: the class server refused the exercise of 2099-01-01 10:00 kept here: the"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("refused a result"), std::string::npos) << "told once: " << said;
    const std::string records = server.records("6d");
    EXPECT_NE(records.find("2026-12-25,10:09:00"), std::string::npos) << records;
    EXPECT_EQ(records.find("2099-01-01"), std::string::npos) << records;
    // The line was sent with an empty computer field. The record has the account "Ada" in that
    // place and ends in "away", so the server completes the line and does not store it as it came.
    EXPECT_NE(records.find("\"Ada\",14,930,25,game,,14,0,\"Ada\",finished,,,away"), std::string::npos) << records;
    EXPECT_EQ(entry_named(server.table("6d"), "Ada"), nullptr) << "a game played away stays out of the table";
    // The refused line stays, told: the next start neither sends it nor says it again.
    const fs::path kept_again = fs::path(again.folder()) / "state/talliveronska" / kept.filename();
    const std::string left = file_bytes(kept_again);
    EXPECT_NE(left.find("k2 2099-01-01"), std::string::npos) << left;
    // The space after the id belongs to the search: it matches a line that begins with the id k1
    // and not just the two characters.
    EXPECT_EQ(left.find("k1 "), std::string::npos) << left;
    EXPECT_NE(left.find("+refused the result's line: the line is dated later"), std::string::npos) << left;
    EXPECT_NE(left.find("+told"), std::string::npos) << left;
    tmux_session third;
    // Starts from the folder of `again`, because the "+told" mark is in that copy. The first
    // folder still has the file as it was written by hand, with nothing sent or told.
    ASSERT_TRUE(third.start("sh -c " + shell_quote("cp -r " + again.folder() + "/state . && exec env " +
                                                   state_environment(third) + " " + tutor_command(server, "6d"))));
    through_the_menu_and_out(third);
    EXPECT_EQ(third.capture().text().find("refused"), std::string::npos) << third.capture().text();
    // Compares the whole text of the records, so a line sent a second time would show even if it
    // were the same as an earlier one.
    EXPECT_EQ(server.records("6d"), records);
}

TEST(class_server_tutor, https_checks_the_servers_certificate_and_name_and_takes_the_schools_authority) {
    char pattern[] = "/tmp/class-server-tls-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    // The school's own certificate for localhost, and one for another name.
    auto make_certificate = [&](const std::string& name, const std::string& alt) {
        // One name serves as the subject and as the start of both file names. The certificate is
        // signed with its own key, so it can also be given as the authority in --ca-file.
        // openssl's output is thrown away, and only its exit status tells whether it worked.
        const std::string made = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + name +
                                 " -addext subjectAltName=" + alt + " -keyout " + (folder / (name + ".key")).string() +
                                 " -out " + (folder / (name + ".pem")).string() + " >/dev/null 2>&1";
        return std::system(made.c_str()) == 0;
    };
    ASSERT_TRUE(make_certificate("localhost", "DNS:localhost"));
    running_server server((folder / "localhost.pem").string(), (folder / "localhost.key").string());
    ASSERT_TRUE(server.start());
    const auto codes = server.make_class("t1", {"Ada"});
    const std::string port = std::to_string(server.port());
    // Signed in from standard input (no terminal, so the screen itself is refused after it).
    auto run = [&](const std::string& url, const std::string& more) {
        // printf turns each \n into a line end, so the tutor reads the name and the code as two
        // lines. The exit code of a pipeline is that of its last command, so the one checked below
        // is the tutor's and not printf's.
        return run_without_terminal("printf 'Ada\\n" + codes.at("Ada") +
                                        "\\n' | env XDG_STATE_HOME=" + (folder / "state").string() + " " +
                                        TUTOR_BINARY + " --server " + url + " --class " + server.link("t1") + more,
                                    folder.string());
    };

    const command_result untrusted = run("https://localhost:" + port, "");
    EXPECT_EQ(untrusted.exit_code, 1);
    EXPECT_NE(
        untrusted.err.find("cannot be reached (the server's certificate is not trusted: self-signed certificate)"),
        std::string::npos)
        << untrusted.err;
    EXPECT_EQ(untrusted.err.find("Signed in"), std::string::npos) << untrusted.err;

    // The authority is given this time, so the signature is no longer the obstacle. What remains
    // is the name: the certificate lists localhost alone and the address is 127.0.0.1.
    const command_result other_name =
        run("https://127.0.0.1:" + port, " --ca-file " + (folder / "localhost.pem").string());
    EXPECT_EQ(other_name.exit_code, 1);
    EXPECT_NE(other_name.err.find("cannot be reached (the server's certificate is for another name)"),
              std::string::npos)
        << "a certificate for localhost is not 127.0.0.1's\n"
        << other_name.err;

    // none.pem was never made, so the file cannot be opened.
    const command_result unreadable = run("https://localhost:" + port, " --ca-file " + (folder / "none.pem").string());
    EXPECT_NE(unreadable.err.find("the certificate authorities of --ca-file cannot be read"), std::string::npos)
        << unreadable.err;

    const command_result trusted =
        run("https://localhost:" + port, " --ca-file " + (folder / "localhost.pem").string());
    // Only the message is checked and not the exit code, because after the sign-in the tutor
    // refuses to open its screen without a terminal.
    EXPECT_NE(trusted.err.find("Signed in as Ada."), std::string::npos) << trusted.err;
    EXPECT_TRUE(fs::exists(folder / ("state/talliveronska/t1@localhost_" + port + ".session")));
    server.stop();
    fs::remove_all(folder);
}

// A state folder that other accounts may write in: the tutor says why and
// ends before it reads, signs in or sends anything planted there.
TEST(class_server_tutor, a_state_folder_others_may_write_in_is_refused_with_its_reason) {
    running_server server;
    ASSERT_TRUE(server.start());
    const auto codes = server.make_class("4c", {"Ada"});
    char pattern[] = "/tmp/class-server-open-state-XXXXXX";
    const fs::path folder = ::mkdtemp(pattern);
    const fs::path state = folder / "state" / "talliveronska";
    // The folder is made here, before any tutor has run, and its mode is set with chmod()
    // afterwards, since the mode given at creation is cut down by the umask.
    fs::create_directories(state);
    const std::string name = "4c@127.0.0.1_" + std::to_string(server.port());
    const std::string planted = "pupil Ada\n1 2026-12-24,07:15:03,\"Ada\",14,980,0,game,,14,0,\"\",finished\n";
    std::ofstream(state / (name + ".kept"), std::ios::binary) << planted;
    ::chmod(state.c_str(), 0777);
    const command_result refused = run_without_terminal("printf 'Ada\\n" + codes.at("Ada") +
                                                            "\\n' | env XDG_STATE_HOME=" + (folder / "state").string() +
                                                            " " + tutor_command(server, "4c"),
                                                        folder.string());
    // The code differs from the 1 for a server that cannot be reached and the 2 for a wrong
    // command line, so the refusal can be told from both.
    EXPECT_EQ(refused.exit_code, 5) << refused.err;
    EXPECT_NE(refused.err.find("the folder " + state.string() + " can be written by other accounts (mode 0777)"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.err.find("Name: "), std::string::npos) << "nobody is asked to sign in there: " << refused.err;
    EXPECT_FALSE(fs::exists(state / (name + ".session")));
    // The name and code were waiting on standard input, so a sign-in was possible. The unchanged
    // bytes show that the tutor neither removed the planted line as sent nor marked it as refused.
    EXPECT_EQ(file_bytes(state / (name + ".kept")), planted);
    server.stop();
    fs::remove_all(folder);
}

TEST(class_server_tutor, plain_http_beyond_the_schools_network_and_a_server_with_a_table_are_refused) {
    struct row {
        const char* arguments;
        const char* refusal;
    };
    const row rows[] = {
        {"--server http://tutor.example.org --class 4b", "use https://"},
        {"--server http://127.0.0.1:9 --class 4b --table t.dat", "give '--server' or '--table', not both"},
        {"--server http://127.0.0.1:9", "needs the class"},
        {"--server http://127.0.0.1:9 --class 4b --ca-file ca.pem", "'--ca-file' goes with an https://"},
    };
    for (const row& r : rows) {
        // No server is started in this test: the arguments alone must lead to the refusal, before
        // any connection is tried.
        const command_result refused = run_without_terminal(std::string(TUTOR_BINARY) + " " + r.arguments);
        EXPECT_EQ(refused.exit_code, 2) << r.arguments;
        EXPECT_NE(refused.err.find(r.refusal), std::string::npos) << r.arguments << "\n" << refused.err;
        EXPECT_EQ(refused.err.find("Name:"), std::string::npos) << "nothing is asked before the command line is right";
    }
}
