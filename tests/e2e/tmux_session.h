// End-to-end harness: a real program in a private tmux server.
//
// Each tmux_session starts its own tmux server (its own -L socket, no user
// configuration) with one 80x25 pane that runs the program under `sh -c` in
// a fresh temporary folder, so the program finds and writes its files there.
// The test types with send-keys, reads the screen with `capture-pane -p -e`
// parsed into cells (glyph, colours, bold, blink), waits for texts with a
// timeout instead of sleeping, and after the program ends reads its exit code
// and the tty state (`stty -a` run in the pane right after it). The server
// and the folder go away with the session.
//
// Use from a test folder tests/e2e_<area>/ whose CMakeLists.txt says
//     tutor_add_e2e_tests(<area>)
// (the tests get the label e2e, and TUTOR_BINARY / SCORECLEAN_BINARY as
// the paths of the two programs):
//
//     tmux_session s;
//     ASSERT_TRUE(s.start(TUTOR_BINARY));
//     ASSERT_TRUE(s.wait_for_text("Welcome in this program!"));
//     s.send_keys({"Enter"});               // tmux key names: Enter, Escape, Up, F1, C-z
//     s.type("9");                          // literal text
//     screen_capture screen = s.capture();
//     EXPECT_EQ(screen.text_at(27, 7, 13), "TALLIVERONSKA");  // column, row from 1
//     EXPECT_EQ(screen.at(27, 7).old_foreground(), 14);        // yellow
//     std::optional<int> code = s.wait_for_exit();
//     EXPECT_TRUE(s.tty_is_sane());
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

// One cell of the pane as tmux shows it. Colours are the terminal's numbers
// (0-15; -1 is the terminal's default colour).
struct captured_cell {
    std::string glyph = " ";  // UTF-8
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;

    // The colour in the tutor's own numbering (1 blue, 4 red, 14 yellow...);
    // a bold base colour counts as its bright colour, as terminals show it.
    // -1 for the terminal's default colour.
    int old_foreground() const;
    int old_background() const;
};

struct screen_capture {
    int width = 0, height = 0;
    std::vector<captured_cell> cells;  // row by row

    // Column and row count from 1, as on the tutor's screen.
    const captured_cell& at(int column, int row) const;
    // `length` glyphs from (column, row) as UTF-8.
    std::string text_at(int column, int row, int length) const;
    std::string row_text(int row) const;
    std::string text() const;  // every row, each ending in a line feed
    bool contains(const std::string& utf8) const;
};

// Turns the output of `capture-pane -p -e` into cells.
screen_capture parse_capture(const std::string& output, int width, int height);

// The tutor's colour number for a terminal colour (swaps red and blue).
int old_colour_of(int terminal_colour);

class tmux_session {
   public:
    tmux_session();
    ~tmux_session();
    tmux_session(const tmux_session&) = delete;
    tmux_session& operator=(const tmux_session&) = delete;

    // Starts `command` (a binary, maybe with arguments) in the session's
    // folder. `environment` is arguments of env(1) put before it
    // ("LC_ALL=C TERM=xterm", "-u TERM"); TERM is tmux-256color and LANG
    // C.UTF-8 unless it says otherwise.
    bool start(const std::string& command, const std::string& environment = {}, int width = 80, int height = 25);
    // Starts an interactive shell in the folder instead (for job control).
    bool start_shell(const std::string& environment = {}, int width = 80, int height = 25);

    const std::string& folder() const { return folder_; }

    void send_keys(std::initializer_list<std::string> tmux_keys);
    void type(const std::string& literal_text);
    void resize(int width, int height);

    screen_capture capture();
    // Polls the screen until `utf8` shows (or `until` holds); false on timeout.
    bool wait_for_text(const std::string& utf8, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool wait_until(const std::function<bool(const screen_capture&)>& until,
                    std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Polls until the screen stops changing for `quiet` (after an animation or redraw).
    screen_capture wait_for_stable(std::chrono::milliseconds quiet = std::chrono::milliseconds(200),
                                   std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // The program's process (a child of the pane's shell); -1 when none.
    pid_t program_pid();
    bool send_signal(int signal_number);

    // After the program ended: its exit status as the shell saw it (128 +
    // signal when a signal ended it); nothing on timeout.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // `stty -a` in the pane after the program ended.
    std::string tty_state();
    // icanon and echo are on again (and the other line settings a shell needs).
    bool tty_is_sane();

    // Runs a tmux command on this session's server; returns its output.
    std::string tmux(const std::string& arguments);

   private:
    bool start_with(const std::string& script, int width, int height);
    std::string socket_;
    std::string folder_;
    bool started_ = false;
    int width_ = 80, height_ = 25;
};

// Runs `command` under `sh -c` in `folder` without a terminal (stdin from
// /dev/null, output captured); for the "not a terminal" cases.
struct command_result {
    int exit_code = -1;
    std::string out, err;
};
command_result run_without_terminal(const std::string& command, const std::string& folder = "/tmp");

// Shell quoting of one word.
std::string shell_quote(const std::string& word);
