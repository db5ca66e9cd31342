#include "platform/windows/console_screen.h"

#include <windows.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "kit/cp437.h"
#include "platform/common/run_program.h"
#include "platform/common/screen_frame.h"
#include "platform/common/screen_window.h"
#include "platform/windows/console_keys.h"

using namespace kit;

namespace {

constexpr int columns = screen_columns, rows = screen_rows;

// Serialises the console's output between the program and the control
// handler, which restores the console from a thread of its own.
struct console_lock {
    CRITICAL_SECTION section;
    console_lock() { InitializeCriticalSection(&section); }
};
console_lock guard;
struct locked {
    locked() { EnterCriticalSection(&guard.section); }
    ~locked() { LeaveCriticalSection(&guard.section); }
    locked(const locked&) = delete;
    locked& operator=(const locked&) = delete;
};

// What the console was before the start, to put back at the end.
struct saved_console {
    HANDLE input = INVALID_HANDLE_VALUE, output = INVALID_HANDLE_VALUE;
    DWORD input_mode = 0, output_mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    CONSOLE_CURSOR_INFO cursor{};
    SMALL_RECT text_area{};
    std::vector<CHAR_INFO> text;  // the visible part of the buffer
};
saved_console saved;

HANDLE screen = INVALID_HANDLE_VALUE;  // our buffer, as large as the console's window
bool open = false;

// The console's window, which our buffer fills, and where the 80x25 screen
// stands in it; a window too small shows the notice instead, and the keys
// typed meanwhile are dropped.
int window_width = columns, window_height = rows;
screen_place place{};
bool notice_shown = false;
// The window's size once the screen had opened, to tell at the end whether
// the user has changed it since.
int opened_width = columns, opened_height = rows;

// The last picture presented, and what the buffer shows now: that picture
// in the blink's phase (console_look).
screen_frame frame{};
bool have_frame = false;
bool frame_blinks = false;
screen_frame shown{};
bool shown_valid = false;
blink_phase phase{};
COORD shown_cursor{-1, -1};
CONSOLE_CURSOR_INFO shown_cursor_info{0, FALSE};

std::deque<key_stroke> keys;
picture_watcher watcher = nullptr;

LARGE_INTEGER counter_frequency() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return f;
}

// What the buffer holds for `picture` in `now`: a blinking cell blanked in
// the hidden half, and no blink bit, which is a bright background here.
screen_frame console_look(const screen_frame& picture, blink_phase now) {
    screen_frame look = as_shown(picture, now);
    for (frame_cell& cell : look.cells) cell.attr &= 0x7F;
    return look;
}

CHAR_INFO char_info(const frame_cell& cell) {
    CHAR_INFO c{};
    c.Char.UnicodeChar = static_cast<WCHAR>(cp437_to_unicode(cell.ch));
    // The old colour numbers are the console's: blue 1, green 2, red 4, bright 8.
    c.Attributes = cell.attr;
    return c;
}

// The size of the buffer's window, the part of the buffer the console shows.
bool window_of(HANDLE buffer, int& width, int& height) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(buffer, &info)) return false;
    width = info.srWindow.Right - info.srWindow.Left + 1;
    height = info.srWindow.Bottom - info.srWindow.Top + 1;
    return width > 0 && height > 0;
}

// Makes the buffer exactly `width` x `height` with its window over all of
// it, so that the console shows no scroll bars and no part of it scrolls
// away. Sets only what differs: every change of the size comes back as a
// resize event.
void fit_buffer(int width, int height) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen, &info)) return;
    if (info.dwSize.X == width && info.dwSize.Y == height && info.srWindow.Left == 0 && info.srWindow.Top == 0 &&
        info.srWindow.Right == width - 1 && info.srWindow.Bottom == height - 1)
        return;
    // The window may never be larger than the buffer: first the window within
    // the old buffer, then the buffer, then the window over the whole of it.
    const SMALL_RECT small{0, 0, static_cast<SHORT>(std::min<int>(width, info.dwSize.X) - 1),
                           static_cast<SHORT>(std::min<int>(height, info.dwSize.Y) - 1)};
    SetConsoleWindowInfo(screen, TRUE, &small);
    SetConsoleScreenBufferSize(screen, COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)});
    const SMALL_RECT whole{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
    SetConsoleWindowInfo(screen, TRUE, &whole);
}

// Takes the window's size as it is now (the user may have changed it), fits
// the buffer to it and places the screen in it.
void measure_window() {
    int width = 0, height = 0;
    if (!window_of(screen, width, height)) return;
    fit_buffer(width, height);
    // What the console made of it: a window may refuse to be as large.
    window_of(screen, width, height);
    window_width = width;
    window_height = height;
    place = place_screen(width, height);
}

void clear_buffer() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen, &info)) return;
    const DWORD all = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD written = 0;
    FillConsoleOutputCharacterW(screen, L' ', all, COORD{0, 0}, &written);
    FillConsoleOutputAttribute(screen, 0x07, all, COORD{0, 0}, &written);
}

// The notice of a window too small, in the console's own colours, no cursor.
void show_notice() {
    clear_buffer();
    for (const notice_line& line : size_notice(window_width, window_height)) {
        const std::wstring text(line.text.begin(), line.text.end());
        DWORD written = 0;
        WriteConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(text.size()),
                                     COORD{static_cast<SHORT>(line.column), static_cast<SHORT>(line.row)}, &written);
    }
    const CONSOLE_CURSOR_INFO cursor{shown_cursor_info.dwSize ? shown_cursor_info.dwSize : 25u, FALSE};
    SetConsoleCursorInfo(screen, &cursor);
    shown_cursor_info = cursor;
    notice_shown = true;
    if (watcher) watcher(screen, 0, 0);
}

// Writes the runs of cells that differ from the buffer, then the cursor; in
// a window too small, the notice.
void draw(bool all) {
    if (!open || !have_frame) return;
    if (all || !shown_valid) {
        if (!place.fits) {
            if (all || !notice_shown) show_notice();
            shown_valid = false;
            return;
        }
        clear_buffer();
        shown_valid = false;
        notice_shown = false;
    }
    const SHORT left = static_cast<SHORT>(place.left), top = static_cast<SHORT>(place.top);
    const screen_frame look = console_look(frame, phase);
    const std::vector<cell_run> runs = shown_valid ? changed_runs(shown, look) : whole_rows();
    bool changed = !runs.empty();
    std::array<CHAR_INFO, columns> line;
    for (const cell_run& run : runs) {
        for (int column = run.first_column; column <= run.last_column; ++column)
            line[static_cast<std::size_t>(column - run.first_column)] = char_info(look.at(column, run.row));
        SMALL_RECT area{static_cast<SHORT>(left + run.first_column - 1), static_cast<SHORT>(top + run.row - 1),
                        static_cast<SHORT>(left + run.last_column - 1), static_cast<SHORT>(top + run.row - 1)};
        WriteConsoleOutputW(screen, line.data(), COORD{static_cast<SHORT>(run.length()), 1}, COORD{0, 0}, &area);
    }
    shown = look;
    shown_valid = true;

    const bool hidden = frame.cursor_hidden;
    CONSOLE_CURSOR_INFO cursor{frame.block_cursor() ? 100u : 25u, hidden ? FALSE : TRUE};
    if (cursor.dwSize != shown_cursor_info.dwSize || cursor.bVisible != shown_cursor_info.bVisible || all) {
        SetConsoleCursorInfo(screen, &cursor);
        shown_cursor_info = cursor;
        changed = true;
    }
    const COORD at{static_cast<SHORT>(left + frame.cursor_column - 1), static_cast<SHORT>(top + frame.cursor_row - 1)};
    if (!hidden && (at.X != shown_cursor.X || at.Y != shown_cursor.Y || all)) {
        SetConsoleCursorPosition(screen, at);
        shown_cursor = at;
        changed = true;
    }
    if (changed && watcher) watcher(screen, left, top);
}

// A new size of the window: the screen in its new place, or the notice.
// Keys typed while only the notice showed, still unread, are dropped too.
void answer_resize() {
    locked l;
    if (!open) return;
    const bool was_small = !place.fits;
    measure_window();
    if (was_small && place.fits) keys.clear();
    draw(true);
}

// A window made smaller or larger without a change of its buffer sends no
// resize event: its size is looked at whenever the program wakes.
void check_window() {
    int width = 0, height = 0;
    if (!open || !window_of(screen, width, height)) return;
    if (width != window_width || height != window_height) answer_resize();
}

// Turns the blinking cells when their half period has passed.
void serve_blink() {
    const blink_phase now = blink_phase_at(console_monotonic_ms());
    if (now.text_shown() == phase.text_shown()) return;
    phase = now;
    if (!frame_blinks) return;
    locked l;
    draw(false);
}

// Milliseconds until the blinking cells turn; -1 when nothing blinks.
int ms_to_blink() {
    if (!frame_blinks) return -1;
    return ms_until_text_turns(console_monotonic_ms());
}

// Takes what the console has waiting, without waiting: keys into the
// queue, a resize answered by a redraw, everything else dropped.
void drain_input() {
    // Wine's console reads its terminal only while someone waits on the input.
    WaitForSingleObject(saved.input, 0);
    check_window();
    for (;;) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(saved.input, &waiting)) throw machine_lost{"the console closed"};
        if (waiting == 0) return;
        INPUT_RECORD records[64];
        DWORD got = 0;
        if (!ReadConsoleInputW(saved.input, records, 64, &got)) throw machine_lost{"the console closed"};
        for (DWORD i = 0; i < got; ++i) {
            const INPUT_RECORD& r = records[i];
            if (r.EventType == KEY_EVENT) {
                if (auto key = decode_key_event(r.Event.KeyEvent)) {
                    const int repeat = r.Event.KeyEvent.bKeyDown ? std::max<int>(1, r.Event.KeyEvent.wRepeatCount) : 1;
                    for (int n = 0; n < repeat; ++n) keys.push_back(*key);
                }
            } else if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
                answer_resize();
            }
        }
        // The pupil sees only the notice: the keys act on nothing.
        if (!place.fits) keys.clear();
    }
}

}  // namespace

std::int64_t console_monotonic_ms() {
    static const LARGE_INTEGER frequency = counter_frequency();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return static_cast<std::int64_t>(now.QuadPart / frequency.QuadPart * 1000 +
                                     (now.QuadPart % frequency.QuadPart) * 1000 / frequency.QuadPart);
}

std::string open_console_screen() {
    locked l;
    if (open) return {};
    saved = saved_console{};
    saved.input = GetStdHandle(STD_INPUT_HANDLE);
    saved.output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!GetConsoleMode(saved.input, &saved.input_mode) || !GetConsoleScreenBufferInfo(saved.output, &saved.info))
        return "standard input and output must be a console";
    GetConsoleMode(saved.output, &saved.output_mode);
    GetConsoleCursorInfo(saved.output, &saved.cursor);
    saved.text_area = saved.info.srWindow;
    const int width = saved.text_area.Right - saved.text_area.Left + 1;
    const int height = saved.text_area.Bottom - saved.text_area.Top + 1;
    if (width > 0 && height > 0 && width * height <= 1 << 20) {
        saved.text.resize(static_cast<std::size_t>(width * height));
        SMALL_RECT area = saved.text_area;
        if (!ReadConsoleOutputW(saved.output, saved.text.data(),
                                COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0}, &area))
            saved.text.clear();
    }
    screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return "the console cannot make a screen buffer";
    if (!SetConsoleActiveScreenBuffer(screen)) {
        CloseHandle(screen);
        screen = INVALID_HANDLE_VALUE;
        return "the console cannot show a screen buffer";
    }
    SetConsoleMode(screen, 0);  // no wrapping, no processing: every cell is a cell
    // Ctrl-C goes to the control handler; no line editing, no echo, no
    // mouse, no selection with the mouse (which would stop the output).
    SetConsoleMode(saved.input, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    open = true;
    // Our buffer takes the window the console had. A window smaller than the
    // screen is asked once to grow to it, keeping a dimension that is larger
    // already, as far as the console's largest window allows (the display's
    // room; a console bound to a terminal, as wine's, answers the terminal's
    // size); the console's own buffer keeps its window, which comes back with
    // it at the end. Where the window cannot grow, the notice shows.
    window_width = width > 0 ? width : columns;
    window_height = height > 0 ? height : rows;
    if (window_width < columns || window_height < rows) {
        const COORD largest = GetLargestConsoleWindowSize(screen);
        const int wanted_width = std::max(window_width, columns), wanted_height = std::max(window_height, rows);
        if (largest.X >= wanted_width && largest.Y >= wanted_height) {
            window_width = wanted_width;
            window_height = wanted_height;
        }
    }
    fit_buffer(window_width, window_height);
    measure_window();
    opened_width = window_width;
    opened_height = window_height;
    notice_shown = false;
    clear_buffer();
    shown_valid = false;
    have_frame = false;
    frame_blinks = false;
    shown_cursor = COORD{-1, -1};
    shown_cursor_info = CONSOLE_CURSOR_INFO{0, FALSE};
    keys.clear();
    return {};
}

void close_console_screen() {
    locked l;
    if (!open) return;
    open = false;
    SetConsoleActiveScreenBuffer(saved.output);
    // The window as it was, unless the user gave it another size meanwhile.
    if (window_width == opened_width && window_height == opened_height)
        SetConsoleWindowInfo(saved.output, TRUE, &saved.info.srWindow);
    SetConsoleMode(saved.input, saved.input_mode);
    SetConsoleMode(saved.output, saved.output_mode);
    SetConsoleCursorInfo(saved.output, &saved.cursor);
    SetConsoleCursorPosition(saved.output, saved.info.dwCursorPosition);
    // Writing the old text back makes every console show it again, also one
    // that does not repaint on the switch of buffers.
    if (!saved.text.empty()) {
        SMALL_RECT area = saved.text_area;
        WriteConsoleOutputW(
            saved.output, saved.text.data(),
            COORD{static_cast<SHORT>(area.Right - area.Left + 1), static_cast<SHORT>(area.Bottom - area.Top + 1)},
            COORD{0, 0}, &area);
    }
    CloseHandle(screen);
    screen = INVALID_HANDLE_VALUE;
}

void watch_console_pictures(picture_watcher watch) { watcher = watch; }

void show_model(const console_model& m) {
    locked l;
    frame = frame_of(m);
    have_frame = true;
    frame_blinks = any_cell_blinks(frame);
    phase = blink_phase_at(console_monotonic_ms());
    draw(false);
}

std::optional<key_stroke> take_console_key(int wait_ms) {
    const std::int64_t deadline = wait_ms < 0 ? -1 : console_monotonic_ms() + wait_ms;
    for (;;) {
        drain_input();
        if (!keys.empty()) {
            const key_stroke key = keys.front();
            keys.pop_front();
            return key;
        }
        serve_blink();
        long long left = deadline < 0 ? -1 : deadline - console_monotonic_ms();
        if (deadline >= 0 && left <= 0) return std::nullopt;
        const int blink = ms_to_blink();
        DWORD timeout = INFINITE;
        if (left >= 0) timeout = static_cast<DWORD>(left);
        if (blink >= 0 && (timeout == INFINITE || static_cast<DWORD>(blink) < timeout))
            timeout = static_cast<DWORD>(blink);
        const DWORD result = WaitForSingleObject(saved.input, timeout);
        if (result == WAIT_FAILED) throw machine_lost{"the console closed"};
    }
}

bool console_key_waiting() {
    drain_input();
    serve_blink();
    return !keys.empty();
}

void wait_on_screen_until(std::int64_t deadline_ms) {
    for (;;) {
        serve_blink();
        const std::int64_t left = deadline_ms - console_monotonic_ms();
        const int blink = ms_to_blink();
        if (left <= 0 || blink < 0 || blink > left) return;
        Sleep(static_cast<DWORD>(blink));
    }
}

void ring_console_bell() {
    DWORD written = 0;
    locked l;
    if (open) {
        SetConsoleMode(screen, ENABLE_PROCESSED_OUTPUT);
        WriteConsoleW(screen, L"\a", 1, &written, nullptr);
        SetConsoleMode(screen, 0);
    }
}
