// tutor.exe under wine on the real class server: the pupil signs in in the
// console (the code not shown), a whole game goes into the class table
// under the pupil's account; the next start asks nothing; a game finished
// while the server is stopped is kept and sent at the start after it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "running_server.h"
#include "tests/e2e_game/game_steps.h"
#include "wine_session.h"

namespace {

namespace fs = std::filesystem;

// Where tutor.exe keeps the sessions in the build's prefix (%LOCALAPPDATA%).
std::vector<fs::path> state_folders() {
    // The folder is looked for under every user of the prefix, so the test need not know wine's
    // user name. With the error code a missing users folder gives an empty list instead of an
    // exception. TUTOR_WINEPREFIX must be set, for a path cannot be made from a null pointer.
    std::vector<fs::path> found;
    std::error_code error;
    const fs::path users = fs::path(std::getenv("TUTOR_WINEPREFIX")) / "drive_c/users";
    for (const auto& user : fs::directory_iterator(users, error))
        if (fs::exists(user.path() / "AppData/Local/Talliveronska"))
            found.push_back(user.path() / "AppData/Local/Talliveronska");
    return found;
}

bool start_tutor(wine_session& w, const running_server& server) {
    return w.start_windows(windows_program("platform/windows/tutor_testing.exe"),
                           "--server " + server.url() + " --class " + server.link("w4"));
}

void leave_at_the_main_menu(wine_session& w) {
    ASSERT_TRUE(w.wait_for_text("Make a choise", std::chrono::seconds(10))) << w.capture().text();
    w.type("9");
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0);
}

void play_and_leave(wine_session& w, const std::string& name) {
    start_a_game(w, name);
    if (testing::Test::HasFatalFailure()) return;
    answer_fourteen_right_as_a_pupil(w);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(w.wait_for_text("You have solved all problems!"));
    w.send_keys({"Enter"});
    ASSERT_TRUE(w.wait_for_text("2   =  Print your score", std::chrono::seconds(15))) << w.capture().text();
    w.send_keys({"Escape"});
    leave_at_the_main_menu(w);
}

// From the title to the main menu.
void to_the_main_menu(wine_session& w) {
    ASSERT_TRUE(w.wait_for_text("press [Enter]", wine_start_timeout)) << w.capture().text();
    w.send_keys({"Enter"});
    ASSERT_TRUE(w.wait_for_text("Otherwise, press"));
    w.send_keys({"Enter"});
}

// Name and account must stand in the same entry. A player's name under another account is no
// match.
bool in_table(const std::vector<table_entry>& table, const std::string& name, const std::string& account) {
    for (const table_entry& entry : table)
        if (entry.name == name && entry.account == account) return true;
    return false;
}

}  // namespace

TEST(wine_class_server, a_pupil_signs_in_plays_into_the_class_table_and_a_game_without_the_server_is_sent_later) {
    if (const std::string why = wine_unusable(); !why.empty()) FAIL() << why;
    running_server server;
    ASSERT_TRUE(server.start());
    const auto codes = server.make_class("w4", {"Ada", "Bo Li"});
    // The second game begins with the server gone, so no server issues it:
    // the class takes games played away.
    server.allow_away_results("w4");
    const std::string state_name = "w4@127.0.0.1_" + std::to_string(server.port());

    {
        wine_session w;
        ASSERT_TRUE(start_tutor(w, server));
        ASSERT_TRUE(w.wait_for_text("Name: ", wine_start_timeout)) << w.capture().text();
        w.type("bo li");
        w.send_keys({"Enter"});
        ASSERT_TRUE(w.wait_for_text("Code: ")) << w.capture().text();
        w.type(codes.at("Bo Li"));
        w.send_keys({"Enter"});
        ASSERT_TRUE(w.wait_for_text("press [Enter]", wine_start_timeout)) << w.capture().text();
        play_and_leave(w, "Wyn");
        if (HasFatalFailure()) return;
        const std::string console = w.capture().text();
        EXPECT_NE(console.find("Signed in as Bo Li."), std::string::npos) << console;
        EXPECT_EQ(console.find(codes.at("Bo Li")), std::string::npos) << "the code is not shown\n" << console;
    }
    EXPECT_TRUE(in_table(server.table("w4"), "Wyn", "Bo Li"));
    bool kept_session = false;
    for (const fs::path& folder : state_folders()) kept_session |= fs::exists(folder / (state_name + ".session"));
    EXPECT_TRUE(kept_session) << "in %LOCALAPPDATA%\\Talliveronska";

    {
        // The session holds: no name asked, but who is signed in said and the
        // pupil asked whether to sign out (one Windows account may be every
        // pupil's); the server goes away during the game.
        wine_session w;
        ASSERT_TRUE(start_tutor(w, server));
        ASSERT_TRUE(w.wait_for_text("Press Enter to play as Bo Li, or S and Enter to sign out: ", wine_start_timeout))
            << w.capture().text();
        EXPECT_TRUE(w.capture().contains("Signed in to class w4 on " + server.url() + " as Bo Li."));
        w.send_keys({"Enter"});
        ASSERT_TRUE(w.wait_for_text("press [Enter]", wine_start_timeout)) << w.capture().text();
        EXPECT_FALSE(w.capture().contains("Name:"));
        server.stop();
        play_and_leave(w, "Away");
        if (HasFatalFailure()) return;
        EXPECT_NE(w.capture().text().find("tutor: 1 result kept here until the class server is back (no connection)"),
                  std::string::npos)
            << w.capture().text();
    }
    ASSERT_TRUE(server.start());
    EXPECT_FALSE(in_table(server.table("w4"), "Away", "Bo Li"));
    {
        wine_session w;
        ASSERT_TRUE(start_tutor(w, server));
        ASSERT_TRUE(w.wait_for_text("S and Enter to sign out: ", wine_start_timeout)) << w.capture().text();
        w.send_keys({"Enter"});
        to_the_main_menu(w);
        if (HasFatalFailure()) return;
        leave_at_the_main_menu(w);
        EXPECT_NE(w.capture().text().find("tutor: 1 result kept on this computer is with the class server now"),
                  std::string::npos)
            << w.capture().text();
    }
    EXPECT_TRUE(in_table(server.table("w4"), "Away", "Bo Li"));
    {
        // Another pupil at the PC signs Bo Li out and is asked for a name.
        wine_session w;
        ASSERT_TRUE(start_tutor(w, server));
        ASSERT_TRUE(w.wait_for_text("S and Enter to sign out: ", wine_start_timeout)) << w.capture().text();
        w.type("s");
        w.send_keys({"Enter"});
        ASSERT_TRUE(w.wait_for_text("Name: ", wine_start_timeout)) << w.capture().text();
        EXPECT_TRUE(w.capture().contains("Bo Li is signed out of class w4."));
    }
    bool still_kept = false;
    for (const fs::path& folder : state_folders()) still_kept |= fs::exists(folder / (state_name + ".session"));
    EXPECT_FALSE(still_kept) << "the session is gone";
    for (const fs::path& folder : state_folders()) {
        EXPECT_FALSE(fs::exists(folder / (state_name + ".kept")));
        std::error_code ignored;
        fs::remove(folder / (state_name + ".session"), ignored);
    }
}

// WinHTTP takes the user's proxy (Internet Options, as a policy sets them,
// not only the machine's): here a proxy that answers every request itself,
// for a server on a port where nothing listens.
TEST(wine_class_server, the_link_goes_through_the_users_proxy) {
    if (const std::string why = wine_unusable(); !why.empty()) FAIL() << why;
    private_wine_prefix prefix;
    ASSERT_TRUE(prefix.made());
    const std::string errors = prefix.path() + "-proxy.log";
    std::FILE* proxy =
        popen(("exec python3 " + shell_quote(std::string(TUTOR_SOURCE_DIR) + "/tests/e2e_windows/answering_proxy.py") +
               " 2>" + shell_quote(errors))
                  .c_str(),
              "r");
    ASSERT_NE(proxy, nullptr);
    int port = 0, pid = 0;
    ASSERT_EQ(std::fscanf(proxy, "%d %d", &port, &pid), 2);
    const auto wine = [&](const std::string& command) {
        return run_without_terminal("env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=" + shell_quote(prefix.path()) +
                                    " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= wine " +
                                    command + " </dev/null");
    };
    // The user's connection settings: a proxy at that port, no bypass list.
    const std::string named = "127.0.0.1:" + std::to_string(port);
    std::string blob;
    const auto dword = [&](std::uint32_t value) {
        for (int k = 0; k < 4; ++k) blob += static_cast<char>((value >> (8 * k)) & 0xFF);
    };
    dword(0x46);  // the settings' version
    dword(0);
    dword(0x03);  // a proxy, else direct
    dword(static_cast<std::uint32_t>(named.size()));
    blob += named;
    dword(0);  // no bypass list
    dword(0);  // no configuration script
    blob += std::string(32, '\0');
    std::ostringstream hex;
    for (const unsigned char c : blob) hex << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
    ASSERT_EQ(wine("reg add 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections' "
                   "/v DefaultConnectionSettings /t REG_BINARY /f /d " +
                   hex.str())
                  .exit_code,
              0);
    const command_result run = wine(shell_quote(windows_program("platform/windows/tutor.exe")) +
                                    " --server http://127.0.0.1:1 --class c4b-K3Y9ABCDEF");
    kill(pid, SIGTERM);
    pclose(proxy);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("class c4b on http://127.0.0.1:1: answered by the proxy"), std::string::npos) << run.err;
    EXPECT_NE(file_bytes(errors).find("GET /api/classes/c4b-K3Y9ABCDEF/pupils"), std::string::npos);
    std::error_code ignored;
    fs::remove(errors, ignored);
}

// A state folder that other accounts may write in (Everyone, as wine shows
// a folder every Unix account may write) is refused with its reason before
// the server is asked anything; the user's own is taken.
TEST(wine_class_server, a_state_folder_others_may_write_in_is_refused) {
    if (const std::string why = wine_unusable(); !why.empty()) FAIL() << why;
    private_wine_prefix prefix;
    ASSERT_TRUE(prefix.made());
    fs::path folder;
    for (const auto& user : fs::directory_iterator(fs::path(prefix.path()) / "drive_c/users"))
        if (user.path().filename() != "Public") folder = user.path() / "AppData/Local/Talliveronska";
    ASSERT_FALSE(folder.empty());
    fs::create_directories(folder);
    const struct {
        fs::perms mode;
        const char* said;
        int exit_code;
    } rows[] = {
        {fs::perms::all, "Talliveronska can be written by Everyone, so what is kept there could be anybody's", 5},
        {fs::perms::owner_all, "the class server at http://127.0.0.1:1 cannot be reached", 1},
    };
    for (const auto& [mode, said, exit_code] : rows) {
        fs::permissions(folder, mode, fs::perm_options::replace);
        const command_result run =
            run_without_terminal("env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=" + shell_quote(prefix.path()) +
                                 " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= wine " +
                                 shell_quote(windows_program("platform/windows/tutor.exe")) +
                                 " --server http://127.0.0.1:1 --class c4b-K3Y9ABCDEF </dev/null");
        EXPECT_EQ(run.exit_code, exit_code) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(said), std::string::npos) << run.out << run.err;
    }
}
