// One picture of the 80x25 screen as every edition shows it, what changed
// between two pictures, and the phase of blinking.
//
// At each present the device turns the console model into a frame. The
// edition's screen keeps the frame it shows and writes only the runs of
// cells that `changed_runs` finds, then the cursor; its adapter (ncursesw,
// the Windows console, the canvas) knows how to write a run and nothing
// about which cells to write.
//
// Blinking (attribute bit 7) as the old text mode did it: a blinking cell
// shows its character for 267 ms, then only its background for 267 ms; the
// cursor blinks twice as fast. A screen that has to blink cells itself
// shows `as_shown(frame, phase)`, which blanks them in the hidden half.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace kit {
struct console_model;
}

struct frame_cell {
    std::uint8_t ch = ' ', attr = 0x07;  // code page 437 character, old text-mode attribute
    bool operator==(const frame_cell&) const = default;
};

struct screen_frame {
    static constexpr int width = 80, height = 25;  // columns, rows
    std::array<frame_cell, width * height> cells{};
    int cursor_column = 1, cursor_row = 1;  // absolute, from 1
    bool cursor_hidden = true;
    std::uint8_t cursor_start = 6, cursor_end = 7;  // scan lines 0-7 of the old 8-line cell

    frame_cell& at(int column, int row) { return cells[static_cast<std::size_t>((row - 1) * width + column - 1)]; }
    const frame_cell& at(int column, int row) const {
        return cells[static_cast<std::size_t>((row - 1) * width + column - 1)];
    }
    // A cursor from the top scan line down is a block, else an underline.
    bool block_cursor() const { return cursor_start <= 2; }
    bool operator==(const screen_frame&) const = default;
};

// The model's cells and its cursor in absolute coordinates.
screen_frame frame_of(const kit::console_model& model);

// Cells `first_column`..`last_column` of `row`, counted from 1.
struct cell_run {
    int row = 1, first_column = 1, last_column = 1;
    int length() const { return last_column - first_column + 1; }
    bool operator==(const cell_run&) const = default;
};

// The runs of cells that differ between `old` and `now`, row by row from
// the top, each run as long as the cells next to each other that differ.
// The cursor is not compared.
std::vector<cell_run> changed_runs(const screen_frame& old, const screen_frame& now);
// Every cell, one run a row: what a screen that shows nothing yet writes.
std::vector<cell_run> whole_rows();
// The cells in `runs`.
int cells_in(const std::vector<cell_run>& runs);

// Where blinking stands: four steps of 133.5 ms, the characters shown in
// the first two, the cursor in the first and the third.
struct blink_phase {
    static constexpr int steps = 4;
    static constexpr int half_period_ms = 267;  // a blinking character shown, or hidden
    int step = 0;
    bool text_shown() const { return step < steps / 2; }
    bool cursor_shown() const { return step % 2 == 0; }
    blink_phase next() const { return {(step + 1) % steps}; }
    bool operator==(const blink_phase&) const = default;
};

// The phase at `ms` on a steady clock.
blink_phase blink_phase_at(std::int64_t ms);
// Milliseconds from `ms` until the blinking characters turn (always 1 or more).
int ms_until_text_turns(std::int64_t ms);
// Whether a cell of `frame` blinks.
bool any_cell_blinks(const screen_frame& frame);
// `frame` as it looks in `phase`: in the hidden half a blinking cell is a
// blank in its colours.
screen_frame as_shown(const screen_frame& frame, blink_phase phase);
