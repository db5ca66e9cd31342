/*
 * Copies the console model into a frame, finds which cells differ between two frames, and works
 * out blinking from a clock reading. The functions keep no state: a caller holds the frame last
 * shown, compares it with the new one and writes the runs it gets back. The blink functions take
 * the time as an argument, so equal times give equal phases.
 */
#include "platform/common/screen_frame.h"

#include <algorithm>

#include "kit/console.h"

screen_frame frame_of(const kit::console_model& model) {
    screen_frame frame;
    for (std::size_t i = 0; i < frame.cells.size(); ++i) frame.cells[i] = {model.cells[i].ch, model.cells[i].attr};
    // Window corner and cursor both count from 1, hence the 1 taken off: a window from column 10
    // with its cursor at 3 gives column 12.
    frame.cursor_column = model.win_x1 + model.cursor_x - 1;
    frame.cursor_row = model.win_y1 + model.cursor_y - 1;
    frame.cursor_hidden = model.cursor_hidden();
    frame.cursor_start = model.cursor_start;
    frame.cursor_end = model.cursor_end;
    return frame;
}

std::vector<cell_run> changed_runs(const screen_frame& old, const screen_frame& now) {
    std::vector<cell_run> runs;
    for (int row = 1; row <= screen_frame::height; ++row) {
        int first = 0;  // the first column of the run under way, 0 when none is
        for (int column = 1; column <= screen_frame::width; ++column) {
            const bool differs = !(old.at(column, row) == now.at(column, row));
            if (differs && first == 0) first = column;
            if (!differs && first != 0) {
                runs.push_back({row, first, column - 1});
                first = 0;
            }
        }
        // A run that reaches column 80 meets no equal cell to close it, so it is closed here and
        // never goes on into the next row.
        if (first != 0) runs.push_back({row, first, screen_frame::width});
    }
    return runs;
}

std::vector<cell_run> whole_rows() {
    std::vector<cell_run> runs;
    for (int row = 1; row <= screen_frame::height; ++row) runs.push_back({row, 1, screen_frame::width});
    return runs;
}

int cells_in(const std::vector<cell_run>& runs) {
    int cells = 0;
    for (const cell_run& run : runs) cells += run.length();
    return cells;
}

// The steps are half of the half period, 133.5 ms: counted in half
// milliseconds they are whole.
blink_phase blink_phase_at(std::int64_t ms) {
    // At 400 ms this is 800 / 267 = 2: characters hidden, cursor shown.
    return {static_cast<int>((ms * 2 / blink_phase::half_period_ms) % blink_phase::steps)};
}

int ms_until_text_turns(std::int64_t ms) {
    // On a turn the remainder is 0, which gives the full 267; just before one, at 266, it gives 1.
    return static_cast<int>(blink_phase::half_period_ms - ms % blink_phase::half_period_ms);
}

bool any_cell_blinks(const screen_frame& frame) {
    return std::any_of(frame.cells.begin(), frame.cells.end(), [](const frame_cell& c) { return c.attr & 0x80; });
}

screen_frame as_shown(const screen_frame& frame, blink_phase phase) {
    if (phase.text_shown()) return frame;
    screen_frame shown = frame;
    for (frame_cell& cell : shown.cells)
        if (cell.attr & 0x80) cell.ch = ' ';
    return shown;
}
