#include "platform/terminal/terminal_screen.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "kit/utf8.h"
#include "platform/common/run_program.h"
#include "platform/common/screen_window.h"
#include "platform/terminal/cell_style.h"
#include "platform/terminal/keymap.h"
#include "platform/terminal/open_files_limit.h"

using namespace kit;

namespace {

SCREEN* terminal = nullptr;
bool unicode = true;
int colour_mode = 0;  // 0: no colours, 8 or 16

// What the terminal shows now, to send only the cells that changed.
screen_frame last_frame{};
bool have_frame = false;
screen_frame shown{};
bool shown_valid = false;
bool notice_shown = false;

std::deque<key_stroke> waiting_keys;

// Typed characters are decoded here, byte by byte, rather than by ncurses'
// get_wch: that one waits for more bytes after one that is no UTF-8, and
// swallows the keys that follow until its wait runs out.
utf8_decoder typed_bytes;
// A byte or key code that ended a malformed sequence, to be taken next.
std::optional<int> held_input;

// Whether the window is smaller than the screen; keys typed meanwhile, when
// the pupil sees only the notice, are dropped.
bool window_small = false;

// When we asked the terminal to make the window 80x25: the request that
// gives the window its old size back at the end (empty when we did not ask).
char size_back_bytes[32];
std::size_t size_back_length = 0;

// For the signal handler: the tty modes before we started and the bytes that
// put the terminal back (attributes off, cursor on, keypad off, main screen).
termios saved_tty{};
bool have_saved_tty = false;
char reset_bytes[256];
std::size_t reset_length = 0;
char keypad_bytes[64];
std::size_t keypad_length = 0;

bool utf8_codeset() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The box characters need a UTF-8 character type; the rest of the locale may stay.
void set_up_locale() {
    std::setlocale(LC_ALL, "");
    if (utf8_codeset()) return;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name) && utf8_codeset()) return;
    unicode = false;
}

bool has_string(const char* capability) {
    const char* s = tigetstr(const_cast<char*>(capability));
    // terminfo answers (char*)-1 for a capability that is not a string.
    return s != nullptr && s != reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
}

void remember_reset_bytes() {
    keypad_length = 0;
    if (has_string("smkx")) {
        const char* s = tigetstr(const_cast<char*>("smkx"));
        keypad_length = std::min(std::strlen(s), sizeof keypad_bytes);
        std::memcpy(keypad_bytes, s, keypad_length);
    }
    reset_length = 0;
    for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
        if (!has_string(capability)) continue;
        const char* s = tigetstr(const_cast<char*>(capability));
        const std::size_t n = std::strlen(s);
        if (reset_length + n >= sizeof reset_bytes) break;
        // Bytes for the terminal, counted by reset_length: no C string.
        std::memcpy(reset_bytes + reset_length, s, n);  // NOLINT(bugprone-not-null-terminated-result)
        reset_length += n;
    }
}

bool window_size(int& height, int& width) {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return false;
    height = size.ws_row;
    width = size.ws_col;
    return true;
}

void write_all(const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Most terminals open at 80x24. A window smaller than the screen is asked
// once, with xterm's window-size sequence (CSI 8 ; rows ; columns t), to grow
// to 80x25, keeping a dimension that is larger already; many terminals
// honour it, the others ignore it and the notice shows. The answer is a
// resize, which comes in its own time: wait for it a little, so that ncurses
// starts at the new size and the notice does not flash.
void ask_for_a_large_enough_window() {
    size_back_length = 0;
    int height = 0, width = 0;
    if (!window_size(height, width)) return;
    if (height >= screen_frame::height && width >= screen_frame::width) return;
    char request[32];
    const int length = std::snprintf(request, sizeof request, "\033[8;%d;%dt", std::max(height, +screen_frame::height),
                                     std::max(width, +screen_frame::width));
    write_all(request, static_cast<std::size_t>(length));
    const int back = std::snprintf(size_back_bytes, sizeof size_back_bytes, "\033[8;%d;%dt", height, width);
    size_back_length = static_cast<std::size_t>(back);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
    while (std::chrono::steady_clock::now() < give_up) {
        usleep(10'000);
        int now_height = 0, now_width = 0;
        if (window_size(now_height, now_width) && (now_height != height || now_width != width)) return;
    }
}

// Asks for the size the window had before our request (safe in a signal handler).
void give_the_window_size_back() {
    if (size_back_length) write_all(size_back_bytes, size_back_length);
}

// Checks the terminal type before ncurses takes the screen, so that an
// unusable one gives one clear line instead of a garbled screen.
std::string check_terminal_type() {
    const char* term = std::getenv("TERM");
    if (!term || !*term) return "TERM is not set, so the screen cannot be drawn";
    // Reading the terminal's description takes a file: without one free,
    // every type would seem unknown.
    if (std::string limit = open_files_limit_problem(); !limit.empty()) return limit;
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
        if (std::string limit = open_files_limit_problem(); !limit.empty()) return limit;
        return std::string("the terminal type '") + term + "' is unknown here";
    }
    std::string problem;
    if (tigetflag(const_cast<char*>("hc")) > 0 || !has_string("cup") || !has_string("clear"))
        problem = std::string("the terminal type '") + term + "' cannot draw a full screen";
    del_curterm(cur_term);
    return problem;
}

void set_up_colours() {
    colour_mode = 0;
    if (!has_colors() || start_color() != OK) return;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    if (COLORS >= 16 && COLOR_PAIRS >= pairs_needed(16))
        colour_mode = 16;
    else if (COLORS >= 8 && COLOR_PAIRS >= pairs_needed(8))
        colour_mode = 8;
    else
        return;
    for (int attr = 0; attr < 128; ++attr) {
        cell_style s = style_for(static_cast<std::uint8_t>(attr), colour_mode);
        if (s.pair != 0) init_pair(s.pair, s.foreground, s.background);
    }
}

void draw_cell(int row, int column, const frame_cell& cell) {
    wchar_t glyph[2] = {static_cast<wchar_t>(terminal_glyph(cell.ch, unicode)), 0};
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (colour_mode) {
        cell_style s = style_for(cell.attr, colour_mode);
        pair = s.pair;
        if (s.bold) attrs |= A_BOLD;
        if (s.blink) attrs |= A_BLINK;
    } else {
        // No colours: bright as bold, a coloured background as reverse. A
        // glyph in its own background's colour (the full blocks of a panel)
        // is a blank of that colour there.
        if (cell.attr & 0x08) attrs |= A_BOLD;
        if (cell.attr & 0x70) attrs |= A_REVERSE;
        if (cell.attr & 0x80) attrs |= A_BLINK;
        if ((cell.attr & 0x0F) == ((cell.attr >> 4) & 0x07)) glyph[0] = L' ';
    }
    cchar_t cc;
    setcchar(&cc, glyph, attrs, pair, nullptr);
    mvadd_wch(row, column, &cc);  // ERR in the terminal's bottom-right cell, drawn all the same
}

void show_size_notice() {
    bkgdset(COLOR_PAIR(0) | ' ');
    erase();
    for (const notice_line& line : size_notice(COLS, LINES)) mvaddstr(line.row, line.column, line.text.c_str());
    curs_set(0);
    refresh();
    notice_shown = true;
}

void present_frame(const screen_frame& frame) {
    const screen_place place = place_screen(COLS, LINES);
    if (!place.fits) {
        if (!notice_shown) show_size_notice();
        shown_valid = false;
        return;
    }
    const int top = place.top;
    const int left = place.left;
    if (!shown_valid) {
        bkgdset(COLOR_PAIR(0) | ' ');
        erase();
        notice_shown = false;
    }
    const std::vector<cell_run> runs = shown_valid ? changed_runs(shown, frame) : whole_rows();
    for (const cell_run& run : runs)
        for (int column = run.first_column; column <= run.last_column; ++column)
            draw_cell(top + run.row - 1, left + column - 1, frame.at(column, run.row));
    shown = frame;
    shown_valid = true;
    if (frame.cursor_hidden) {
        curs_set(0);
    } else {
        curs_set(frame.block_cursor() ? 2 : 1);
        move(top + frame.cursor_row - 1, left + frame.cursor_column - 1);
    }
    refresh();
}

bool window_too_small() { return !place_screen(COLS, LINES).fits; }

void redraw_after_resize() {
    // Keys typed while only the notice showed, still unread, are dropped too.
    const bool was_small = window_small;
    window_small = window_too_small();
    if (was_small && !window_small) {
        flushinp();
        waiting_keys.clear();
        typed_bytes.cut_short();
        held_input.reset();
    }
    shown_valid = false;
    notice_shown = false;
    clearok(curscr, TRUE);
    if (have_frame) present_frame(last_frame);
}

// A wait for a key is timed, not endless: ncurses then waits in poll(),
// which the resume after a stop interrupts (a read would just go on), and so
// measures the window again and hands over a resize that came while the
// tutor was stopped. A wait that lasts its whole time is a timeout, not a
// failure.
constexpr int key_wait_ms = 60'000;
// The bytes of one character come together; a sequence still unfinished
// after this long ends there (a Latin-1 terminal's a-umlaut, a lone lead).
constexpr int rest_of_character_ms = 50;

// One byte or KEY_* code from ncurses within `wait_ms`; nothing when none came.
std::optional<int> next_input(int wait_ms) {
    if (held_input) {
        const int input = *held_input;
        held_input.reset();
        return input;
    }
    timeout(wait_ms);
    int failures = 0;
    for (;;) {
        errno = 0;
        const auto asked = std::chrono::steady_clock::now();
        const int input = getch();
        if (input != ERR) return input;
        // A signal (resize, resume) interrupts the wait; an input that keeps
        // failing at once has gone away.
        const bool waited_out = std::chrono::steady_clock::now() - asked >= std::chrono::milliseconds(wait_ms / 2);
        if (waited_out || wait_ms == 0) return std::nullopt;
        if (errno != EINTR && ++failures > 100) throw machine_lost{"the terminal closed"};
    }
}

// One key from ncurses; nothing when `wait` is false and no key is there.
std::optional<key_stroke> take_key(bool wait) {
    for (;;) {
        const int wait_ms = typed_bytes.in_sequence() ? rest_of_character_ms : wait ? key_wait_ms : 0;
        const std::optional<int> input = next_input(wait_ms);
        std::optional<key_stroke> key;
        if (!input) {
            if (typed_bytes.cut_short())
                key = key_without_code;
            else if (!wait)
                return std::nullopt;
            else
                continue;  // the long wait ran out: wait again
        } else if (*input > 0xFF) {
            if (typed_bytes.cut_short()) {
                held_input = input;
                key = key_without_code;
            } else if (*input == KEY_RESIZE) {
                redraw_after_resize();
                continue;
            } else {
                key = decode_function_key(*input);
            }
        } else {
            switch (typed_bytes.feed(static_cast<unsigned char>(*input))) {
                case utf8_decoder::step::more:
                    continue;
                case utf8_decoder::step::character:
                    key = decode_typed_char(typed_bytes.character());
                    break;
                case utf8_decoder::step::malformed:
                    key = key_without_code;
                    break;
                case utf8_decoder::step::malformed_before_it:
                    held_input = input;
                    key = key_without_code;
                    break;
            }
        }
        // The pupil sees only the notice: the key acts on nothing.
        if (window_small) continue;
        if (key) return key;
    }
}

}  // namespace

std::string open_terminal_screen() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return "standard input and output must be a terminal";
    set_up_locale();
    // The window's size is the terminal's own, asked of it; LINES and
    // COLUMNS left in the environment (by a shell, or kept by a program
    // that started this one) are never taken for it, so nothing is drawn
    // beyond the window's edge. (ncurses then writes the size it asked for
    // into them, and reads them back at each resize.)
    use_tioctl(TRUE);
    if (std::string problem = check_terminal_type(); !problem.empty()) return problem;
    have_saved_tty = tcgetattr(STDIN_FILENO, &saved_tty) == 0;
    ask_for_a_large_enough_window();
    terminal = newterm(nullptr, stdout, stdin);
    if (!terminal) {
        give_the_window_size_back();
        size_back_length = 0;
        return "the terminal could not be set up";
    }
    remember_reset_bytes();
    cbreak();
    noecho();
    nonl();
    // Ctrl-S and Ctrl-Q are keys, not flow control that would freeze the screen.
    if (termios modes{}; tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
        def_prog_mode();
    }
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    typeahead(-1);
    if (!std::getenv("ESCDELAY")) set_escdelay(25);
    // A sequence terminfo lacks, or knows only as an extended key that is no
    // key of ours (xterm's kpZRO, kpDOT...), is taught with our meaning.
    for (const auto& sequence : extra_sequences()) {
        const int bound = key_defined(sequence.bytes);
        if (bound > 0 && decode_function_key(bound)) continue;
        if (bound > 0) define_key(sequence.bytes, 0);
        define_key(sequence.bytes, sequence.curses_key);
    }
    set_up_colours();
    window_small = window_too_small();
    shown_valid = false;
    have_frame = false;
    notice_shown = false;
    waiting_keys.clear();
    typed_bytes.cut_short();
    held_input.reset();
    return {};
}

void close_terminal_screen() {
    if (!terminal) return;
    curs_set(1);
    endwin();
    delscreen(terminal);
    terminal = nullptr;
    std::fflush(stdout);
    give_the_window_size_back();
    size_back_length = 0;
}

void restore_terminal_in_signal_handler() {
    if (!terminal) return;
    if (reset_length) {
        ssize_t ignored = write(STDOUT_FILENO, reset_bytes, reset_length);
        (void)ignored;
    }
    give_the_window_size_back();
    if (have_saved_tty) tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_tty);
}

void resume_keypad_in_signal_handler() {
    if (!terminal || !keypad_length) return;
    ssize_t ignored = write(STDOUT_FILENO, keypad_bytes, keypad_length);
    (void)ignored;
}

void redraw_whole_screen_at_next_present() {
    shown_valid = false;
    if (terminal) clearok(curscr, TRUE);
}

void show_frame(const screen_frame& frame) {
    last_frame = frame;
    have_frame = true;
    present_frame(frame);
}

key_stroke wait_for_key() {
    if (!waiting_keys.empty()) {
        key_stroke key = waiting_keys.front();
        waiting_keys.pop_front();
        return key;
    }
    return *take_key(true);
}

bool terminal_key_waiting() {
    if (!waiting_keys.empty()) return true;
    if (auto key = take_key(false)) {
        waiting_keys.push_back(*key);
        return true;
    }
    return false;
}

void ring_terminal_bell() { beep(); }
