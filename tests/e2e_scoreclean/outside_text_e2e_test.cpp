// Text from outside the program on the teacher's terminal: a link that a
// pupil planted in the class folder, whose target holds escape sequences
// (a window title, a cleared screen, the clipboard), and a table named with
// them. scoreclean writes their bytes only as visible text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string scoreclean = SCORECLEAN_BINARY;

// Sets the window title, clears the screen, writes "hi" to the clipboard.
const std::string hostile = "\x1b]0;title\x07\x1b[2J\x1b]52;c;aGk=\x07";
const std::string hostile_shown = "\\x1b]0;title\\x07\\x1b[2J\\x1b]52;c;aGk=\\x07";

// Plants pfile.dat in `folder` as a link to a file that is not there, whose
// name holds the sequences; returns the target as scoreclean names it.
std::string plant_link(const std::string& folder) {
    const std::string target = fs::weakly_canonical(folder + "/..").string() + "/gone" + hostile;
    fs::create_symlink(target, folder + "/pfile.dat");
    return target;
}

}  // namespace

TEST(scoreclean_outside_text, a_planted_links_escape_bytes_reach_the_terminal_only_as_visible_text) {
    tmux_session s;
    const std::string target = plant_link(s.folder());
    const std::string shown_target = target.substr(0, target.size() - hostile.size()) + hostile_shown;
    // Every byte that reaches the pane, from the start.
    const std::string log = s.folder() + "/../sent";
    ASSERT_TRUE(s.start("sh -c " + shell_quote("sleep 0.5; exec " + scoreclean)));
    s.tmux("pipe-pane -O -t e2e " + shell_quote("cat >> " + shell_quote(log)));
    ASSERT_TRUE(s.wait_for_text("Are you sure to clean it? (Y/N)"));
    const std::string title_before = s.tmux("display-message -p -t e2e '#{pane_title}'");
    s.type("y");
    const std::optional<int> code = s.wait_for_exit();
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
    EXPECT_TRUE(s.tty_is_sane()) << s.tty_state();

    const std::string line = "scoreclean: run-time error " + std::to_string(*code) +
                             ": pfile.dat: not changed: the symbolic link leads nowhere (" + shown_target + ")";
    // The report line, wrapped at the pane's edge.
    EXPECT_TRUE(s.wait_until([&](const screen_capture& screen) {
        std::string rows;
        for (int row = 1; row <= 6; ++row) rows += screen.row_text(row);
        return rows.starts_with(line);
    })) << s.capture().text();
    const std::string sent = read_file(log);
    EXPECT_NE(sent.find(hostile_shown), std::string::npos);
    for (const char* sequence : {"\x1b]0;", "\x1b]52;", "title\x07", "\x1b[2J"})
        EXPECT_EQ(sent.find(sequence), std::string::npos) << "sent: " << testing::PrintToString(sequence);
    EXPECT_EQ(s.tmux("display-message -p -t e2e '#{pane_title}'"), title_before);
    EXPECT_TRUE(fs::is_symlink(s.folder() + "/pfile.dat"));
    EXPECT_FALSE(fs::exists(target));
}

TEST(scoreclean_outside_text, yes_writes_the_link_and_the_table_name_with_their_control_bytes_shown) {
    tmux_session place;  // for its folder
    const std::string folder = place.folder();
    const std::string target = plant_link(folder);
    const std::string shown_target = target.substr(0, target.size() - hostile.size()) + hostile_shown;

    const command_result refused = run_without_terminal(scoreclean + " --yes", folder);
    EXPECT_EQ(refused.exit_code, 5);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "scoreclean: run-time error 5: pfile.dat: not changed: the symbolic link leads nowhere (" +
                               shown_target + ")\n");
    EXPECT_FALSE(fs::exists(target));

    // A table of that name can be made; the line that says so shows the name
    // the same way, and --list's names stay glyphs.
    const command_result made =
        run_without_terminal(scoreclean + " --yes --table " + shell_quote("class" + hostile + ".dat"), folder);
    EXPECT_EQ(made.exit_code, 0) << made.err;
    EXPECT_EQ(made.out, "class" + hostile_shown + ".dat: the ten default entries are in place\n");
    EXPECT_EQ(made.err, "");
    EXPECT_TRUE(fs::exists(folder + "/class" + hostile + ".dat"));

    // An option that does not exist, and a stray argument, as typed.
    const command_result wrong = run_without_terminal(scoreclean + " " + shell_quote("--x\x1b]0;title\x07"), folder);
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_TRUE(wrong.err.starts_with("scoreclean: unknown option '--x\\x1b]0;title\\x07'\n")) << wrong.err;
    const command_result stray = run_without_terminal(scoreclean + " " + shell_quote(hostile), folder);
    EXPECT_EQ(stray.exit_code, 2);
    EXPECT_TRUE(stray.err.starts_with("scoreclean: unexpected argument '" + hostile_shown + "'\n")) << stray.err;
}
