/*
 * Drives a program inside a private tmux server by building shell command lines, running them
 * through popen and reading back text, files and /proc. A session makes its temporary folder on
 * construction, and start or start_shell must succeed before keys, captures or signals have a pane
 * to act on. The script that start builds leaves its results as files beside the work folder,
 * where wait_for_exit and tty_state look for them. Screen contents pass from capture-pane through
 * parse_capture into a grid of cells, and the waiting methods poll that path until their condition
 * holds or time runs out.
 */
#include "tmux_session.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Atomic, so sessions made on several threads still draw different numbers for their socket names.
std::atomic<int> sessions_started{0};

// Returns what the command wrote to standard output. `status` receives the raw wait status from
// pclose, not the exit code itself.
std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int s = pclose(pipe);
    if (status) *status = s;
    return out;
}

// A missing file reads as an empty string, the same as an empty one.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// SGR parameters of one escape sequence applied to the current look.
void apply_sgr(const std::string& parameters, captured_cell& look) {
    std::vector<int> p;
    std::string number;
    // The added ";" closes the last number, and an empty number counts as 0: a bare ESC[m gives
    // {0}, a full reset, while "1;33" gives {1, 33}, bold with foreground 3.
    for (char c : parameters + ";") {
        if (c == ';' || c == ':') {
            p.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
            number.clear();
        } else {
            number += c;
        }
    }
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int v = p[i];
        if (v == 0) {
            look = captured_cell{};
        } else if (v == 1) {
            look.bold = true;
        } else if (v == 22) {
            look.bold = false;
        } else if (v == 5 || v == 6) {
            look.blink = true;
        } else if (v == 25) {
            look.blink = false;
        } else if (v == 7) {
            look.reverse = true;
        } else if (v == 27) {
            look.reverse = false;
        } else if (v >= 30 && v <= 37) {
            look.foreground = v - 30;
        } else if (v >= 90 && v <= 97) {
            look.foreground = v - 90 + 8;
        } else if (v >= 40 && v <= 47) {
            look.background = v - 40;
        } else if (v >= 100 && v <= 107) {
            look.background = v - 100 + 8;
        } else if (v == 39) {
            look.foreground = -1;
        } else if (v == 49) {
            look.background = -1;
        } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
            // Extended colours carry operands, and moving i past them keeps them from being read
            // as codes of their own: in "38;5;1" the 5 would switch on blink and the 1 bold. Here
            // that sequence sets foreground 1.
            int colour = -1;
            if (p[i + 1] == 5 && i + 2 < p.size()) {
                colour = p[i + 2];
                i += 2;
            } else if (p[i + 1] == 2 && i + 4 < p.size()) {
                i += 4;  // direct colour: not one of ours
            }
            (v == 38 ? look.foreground : look.background) = colour;
        }
    }
}

}  // namespace

int old_colour_of(int terminal_colour) {
    if (terminal_colour < 0) return -1;
    // Bits 0 and 2 trade places while bit 1 and the bright bit stay: 11 has low bits 3, which
    // become 6, and adding 8 gives 14; 4 becomes 1.
    const int c = terminal_colour & 7;
    return (((c & 1) << 2) | (c & 2) | ((c & 4) >> 2)) + (terminal_colour & 8);
}

int captured_cell::old_foreground() const {
    if (foreground < 0) return -1;
    const int c = old_colour_of(foreground);
    // Bold lifts a base colour by 8, so bold 3 maps to 6 and then 14; a bright 11 is already 14
    // and is not raised again.
    return bold && c < 8 ? c + 8 : c;
}

int captured_cell::old_background() const { return old_colour_of(background); }

const captured_cell& screen_capture::at(int column, int row) const {
    // Static, so the returned reference outlives the call. Positions off the screen read as a
    // blank in default colours.
    static const captured_cell outside{};
    if (column < 1 || row < 1 || column > width || row > height) return outside;
    // Turns counting from 1 into an index from 0: at width 80, (27, 7) is 6 * 80 + 26 = 506.
    return cells[(row - 1) * width + (column - 1)];
}

std::string screen_capture::text_at(int column, int row, int length) const {
    std::string out;
    for (int i = 0; i < length; ++i) out += at(column + i, row).glyph;
    return out;
}

std::string screen_capture::row_text(int row) const { return text_at(1, row, width); }

std::string screen_capture::text() const {
    std::string out;
    for (int row = 1; row <= height; ++row) out += row_text(row) + "\n";
    return out;
}

// Each row is searched alone, so a text that wraps onto the next row is not found.
bool screen_capture::contains(const std::string& utf8) const {
    for (int row = 1; row <= height; ++row)
        if (row_text(row).find(utf8) != std::string::npos) return true;
    return false;
}

screen_capture parse_capture(const std::string& output, int width, int height) {
    screen_capture screen;
    screen.width = width;
    screen.height = height;
    // Blank cells stand in for whatever the output does not reach, so empty output gives a blank
    // screen of the requested size.
    screen.cells.assign(static_cast<std::size_t>(width * height), captured_cell{});
    // The look outlives line feeds: a colour set on one row holds on the following rows until
    // another SGR sequence changes it.
    captured_cell look;
    int row = 0, column = 0;
    std::size_t i = 0;
    while (i < output.size() && row < height) {
        const unsigned char c = static_cast<unsigned char>(output[i]);
        if (c == 0x1B && i + 1 < output.size() && output[i + 1] == '[') {
            // Scans to the final byte of the sequence. Those not ending in "m" are skipped without
            // effect, and an unfinished one moves i past the end, which stops the loop.
            std::size_t end = i + 2;
            while (end < output.size() && !(output[end] >= 0x40 && output[end] <= 0x7E)) ++end;
            if (end < output.size() && output[end] == 'm') apply_sgr(output.substr(i + 2, end - i - 2), look);
            i = end + 1;
            continue;
        }
        if (c == 0x1B && i + 1 < output.size() && output[i + 1] == ']') {  // OSC: skip to BEL or ST
            std::size_t end = i + 2;
            while (end < output.size() && output[end] != '\a' &&
                   !(output[end] == 0x1B && end + 1 < output.size() && output[end + 1] == '\\'))
                ++end;
            // BEL is one byte to step over, ST (ESC and a backslash) two.
            i = end + (end < output.size() && output[end] == '\a' ? 1 : 2);
            continue;
        }
        if (c == 0x1B) {
            i += 2;
            continue;
        }
        if (c == '\n') {
            ++row;
            column = 0;
            ++i;
            continue;
        }
        // The lead byte tells how many UTF-8 bytes form the glyph: "╔" starts with 0xE2, so it
        // takes three.
        std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        // Glyphs past the right edge are dropped; stored, they would land in the next row's cells.
        if (column < width) {
            captured_cell cell = look;
            cell.glyph = output.substr(i, length);
            screen.cells[static_cast<std::size_t>(row * width + column)] = cell;
        }
        ++column;
        i += length;
    }
    return screen;
}

std::string shell_quote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        // Inside single quotes only the quote itself is special, so it closes the string, adds an
        // escaped quote and reopens: it's becomes 'it'\''s'. An empty word becomes '' and still
        // counts as an argument.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

tmux_session::tmux_session() {
    const int n = sessions_started++;
    // The process id keeps parallel test processes apart, the counter the sessions within one
    // process.
    socket_ = "tutor-e2e-" + std::to_string(getpid()) + "-" + std::to_string(n);
    char pattern[] = "/tmp/tutor-e2e-XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern must be a writable array. If it fails,
    // folder_ stays empty and start_with refuses to run.
    if (char* made = mkdtemp(pattern)) {
        std::filesystem::create_directory(std::string(made) + "/work");
        folder_ = std::string(made) + "/work";
    }
}

tmux_session::~tmux_session() {
    if (started_) run("tmux -L " + socket_ + " kill-server 2>/dev/null");
    if (!folder_.empty()) {
        std::error_code ignored;
        // Removes the parent, since tmux.conf and the result files lie there beside the work
        // folder. The error_code overload keeps a failed removal from throwing out of the
        // destructor.
        std::filesystem::remove_all(std::filesystem::path(folder_).parent_path(), ignored);
    }
}

// The arguments reach the shell as they stand, so callers must quote special characters. Error
// messages are discarded and no status is returned.
std::string tmux_session::tmux(const std::string& arguments) {
    return run("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

// The exit code is saved before stty runs, as stty would overwrite $?. The stty file is written
// before the exit file, which is renamed into place when complete, so whoever sees `exit` finds
// both finished. The second env takes `environment`, letting options such as -u undo the defaults
// set by the first.
bool tmux_session::start(const std::string& command, const std::string& environment, int width, int height) {
    const std::string control = std::filesystem::path(folder_).parent_path().string();
    // The pane: the program, then its exit status and the tty state it left,
    // then a sleep that keeps the pane (and its last screen) open. A typed
    // Ctrl-C or Ctrl-\ reaches the shell too, which shares the program's
    // process group: the shell lives on to tell (the program gets the
    // signals' own actions, as a trap is not inherited).
    const std::string script = "trap : INT QUIT; cd " + shell_quote(folder_) +
                               " && env LANG=C.UTF-8 TERM=tmux-256color env " + environment + " " + command +
                               "; code=$?; stty -a >" + shell_quote(control + "/stty") + " 2>&1; echo $code >" +
                               shell_quote(control + "/exit.part") + "; mv " + shell_quote(control + "/exit.part") +
                               " " + shell_quote(control + "/exit") + "; exec sleep 100000";
    return start_with(script, width, height);
}

// exec makes the interactive shell the pane's own process, so programs run from it are its
// descendants. This script writes no exit or stty file.
bool tmux_session::start_shell(const std::string& environment, int width, int height) {
    return start_with("cd " + shell_quote(folder_) + " && exec env LANG=C.UTF-8 TERM=tmux-256color PS1='$ ' env " +
                          environment + " sh -i",
                      width, height);
}

bool tmux_session::start_with(const std::string& script, int width, int height) {
    if (folder_.empty() || started_) return false;
    // capture lays out its cells by these two, so they must match the size of the pane.
    width_ = width;
    height_ = height;
    const std::string control = std::filesystem::path(folder_).parent_path().string();
    {
        // The inner block closes the stream, so the settings are written before tmux reads them.
        // With the status line off, the pane gets the full height; remain-on-exit keeps the last
        // screen after the pane's process ends.
        std::ofstream conf(control + "/tmux.conf");
        conf << "set -g default-shell /bin/sh\n"
                "set -g default-terminal tmux-256color\n"
                "set -g status off\n"
                "set -g escape-time 0\n"
                "set -g remain-on-exit on\n";
    }
    int status = 0;
    // Two shells read this line, hence the double quoting: the inner layer keeps the script whole
    // for `sh -c` in the pane, the outer keeps that command one argument for the shell behind
    // popen.
    run("tmux -u -L " + socket_ + " -f " + shell_quote(control + "/tmux.conf") + " new-session -d -s e2e -x " +
            std::to_string(width) + " -y " + std::to_string(height) + " " +
            shell_quote("exec sh -c " + shell_quote(script)) + " 2>&1",
        &status);
    started_ = status == 0;
    return started_;
}

void tmux_session::send_keys(std::initializer_list<std::string> tmux_keys) {
    std::string arguments = "send-keys -t e2e";
    for (const auto& key : tmux_keys) arguments += " " + shell_quote(key);
    tmux(arguments);
}

void tmux_session::type(const std::string& literal_text) {
    // -l sends the characters as they are, so "Enter" is typed as five letters, and -- lets the
    // text begin with a dash.
    tmux("send-keys -t e2e -l -- " + shell_quote(literal_text));
}

void tmux_session::resize(int width, int height) {
    width_ = width;
    height_ = height;
    tmux("resize-window -t e2e -x " + std::to_string(width) + " -y " + std::to_string(height));
}

// -e adds the colour sequences, and -N keeps trailing spaces, so coloured blanks at the end of a
// row are not lost.
screen_capture tmux_session::capture() { return parse_capture(tmux("capture-pane -p -e -N -t e2e"), width_, height_); }

bool tmux_session::wait_until(const std::function<bool(const screen_capture&)>& until,
                              std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition is tested before the clock, so even a zero timeout gets one look at the
        // screen.
        if (until(capture())) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

bool tmux_session::wait_for_text(const std::string& utf8, std::chrono::milliseconds timeout) {
    return wait_until([&](const screen_capture& s) { return s.contains(utf8); }, timeout);
}

screen_capture tmux_session::wait_for_stable(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    screen_capture last = capture();
    auto since = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        screen_capture now = capture();
        // Only the text is compared: a change of colour alone does not restart the quiet period.
        if (now.text() != last.text()) {
            last = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since >= quiet) {
            return now;
        }
    }
    return last;
}

namespace {

pid_t parent_of(pid_t pid, std::string& name) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The name may itself hold spaces or parentheses, so the last ")" ends it: "42 (a) b) S 7"
    // gives the name "a) b", then state S and parent 7. A process already gone reads as empty and
    // returns -1.
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) return -1;
    name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    char state;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
}

// The first descendant of `root` that is not a shell, stty or the sleep.
pid_t program_under(pid_t root) {
    // Searches breadth first, reading /proc again for each level. Shells and helpers go into
    // `next` as stepping stones to their own children, and a level without children ends the
    // search.
    std::vector<pid_t> level{root};
    while (!level.empty()) {
        std::vector<pid_t> next;
        DIR* proc = opendir("/proc");
        if (!proc) return -1;
        while (dirent* entry = readdir(proc)) {
            // Entries that are not processes, such as "self", turn into 0 and are skipped.
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0) continue;
            std::string name;
            const pid_t parent = parent_of(pid, name);
            for (pid_t p : level)
                if (parent == p) {
                    if (name != "sh" && name != "dash" && name != "bash" && name != "sleep" && name != "stty" &&
                        name != "env") {
                        closedir(proc);
                        return pid;
                    }
                    next.push_back(pid);
                }
        }
        closedir(proc);
        level = next;
    }
    return -1;
}

}  // namespace

pid_t tmux_session::program_pid() {
    const std::string pane = tmux("display-message -p -t e2e '#{pane_pid}'");
    // When tmux gives no answer, atoi yields 0 and the result is -1.
    const pid_t root = std::atoi(pane.c_str());
    return root > 0 ? program_under(root) : -1;
}

bool tmux_session::send_signal(int signal_number) {
    const pid_t pid = program_pid();
    // The check matters because kill with pid -1 would signal every process the user may signal.
    return pid > 0 && kill(pid, signal_number) == 0;
}

std::optional<int> tmux_session::wait_for_exit(std::chrono::milliseconds timeout) {
    const std::string file = std::filesystem::path(folder_).parent_path().string() + "/exit";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exists(file)) {
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    return std::atoi(read_file(file).c_str());
}

std::string tmux_session::tty_state() {
    return read_file(std::filesystem::path(folder_).parent_path().string() + "/stty");
}

bool tmux_session::tty_is_sane() {
    std::istringstream words(tty_state());
    std::vector<std::string> seen;
    for (std::string w; words >> w;) seen.push_back(w);
    for (const char* wanted : {"icanon", "echo", "isig", "icrnl", "opost", "onlcr"}) {
        bool found = false;
        // stty prints a setting that is off with a dash, so whole words are compared: "-echo" must
        // not pass for "echo".
        for (const auto& w : seen) found = found || w == wanted;
        if (!found) return false;
    }
    return true;
}

command_result run_without_terminal(const std::string& command, const std::string& folder) {
    char pattern[] = "/tmp/tutor-run-XXXXXX";
    command_result result;
    const char* made = mkdtemp(pattern);
    if (!made) return result;
    const std::string dir = made;
    // The parentheses make the redirections cover the whole of `command`, even several commands
    // joined by ";".
    const int status = std::system(("cd " + shell_quote(folder) + " && (" + command + ") </dev/null >" +
                                    shell_quote(dir + "/out") + " 2>" + shell_quote(dir + "/err"))
                                       .c_str());
    // -1 means that the shell did not exit normally or could not be started.
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = read_file(dir + "/out");
    result.err = read_file(dir + "/err");
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return result;
}
