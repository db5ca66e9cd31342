// The frame every edition's screen shows: which runs of cells a present
// writes, and how blinking cells look in each phase of the blink.
#include "platform/common/screen_frame.h"

#include <gtest/gtest.h>

#include "kit/console.h"

namespace {

// Checks the step from console model to visible screen on plain values, without a terminal. Cells
// are changed in a default frame and the runs that differ are compared with a table; further tests
// cover the copy from the model, the blink clock and the frame as it looks in one blink phase. The
// parts meet in the last test, where hiding a blinking cell must itself show up as a changed run.
struct changed_cell {
    int column, row;
    frame_cell cell;
};

struct runs_case {
    const char* what;
    std::vector<changed_cell> changes;
    // A run is row, first column, last column, both ends included, while a change above is column,
    // row: the change {5, 3} gives the run {3, 5, 5}.
    std::vector<cell_run> runs;
};

TEST(changed_runs, are_the_cells_next_to_each_other_that_differ_row_by_row) {
    const frame_cell a{'A', 0x07}, a_red{'A', 0x04}, blank_blinking{' ', 0x87};
    const runs_case cases[] = {
        {"nothing changed", {}, {}},
        {"one cell", {{5, 3, a}}, {{3, 5, 5}}},
        {"a colour alone", {{1, 1, a_red}}, {{1, 1, 1}}},
        {"the blink bit alone", {{2, 2, blank_blinking}}, {{2, 2, 2}}},
        {"three cells side by side", {{10, 4, a}, {11, 4, a}, {12, 4, a}}, {{4, 10, 12}}},
        {"a cell between them unchanged", {{10, 4, a}, {12, 4, a}}, {{4, 10, 10}, {4, 12, 12}}},
        {"a run to the last column", {{79, 25, a}, {80, 25, a}}, {{25, 79, 80}}},
        {"two rows, top first", {{1, 20, a}, {80, 2, a}}, {{2, 80, 80}, {20, 1, 1}}},
        {"the first and the last column of a row", {{1, 7, a}, {80, 7, a}}, {{7, 1, 1}, {7, 80, 80}}},
    };
    for (const runs_case& c : cases) {
        const screen_frame old;
        screen_frame now;
        for (const changed_cell& change : c.changes) now.at(change.column, change.row) = change.cell;
        EXPECT_EQ(changed_runs(old, now), c.runs) << c.what;
        EXPECT_TRUE(changed_runs(now, now).empty()) << c.what;
    }
}

TEST(changed_runs, leave_the_cursor_to_the_screen) {
    const screen_frame old;
    screen_frame now;
    now.cursor_column = 40;
    now.cursor_row = 12;
    now.cursor_hidden = false;
    EXPECT_TRUE(changed_runs(old, now).empty());
}

TEST(whole_rows, cover_every_cell_once) {
    const std::vector<cell_run> runs = whole_rows();
    ASSERT_EQ(runs.size(), 25u);
    EXPECT_EQ(cells_in(runs), 80 * 25);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(runs[static_cast<std::size_t>(row - 1)], (cell_run{row, 1, 80}));
}

TEST(frame_of, takes_the_model_cells_and_the_cursor_in_absolute_cells) {
    kit::console_model model;
    model.at(3, 4) = {'X', 0x9E};
    model.win_x1 = 10;
    model.win_y1 = 5;
    model.cursor_x = 2;
    model.cursor_y = 3;
    model.cursor_start = 0;
    model.cursor_end = 7;
    const screen_frame frame = frame_of(model);
    EXPECT_EQ(frame.at(3, 4), (frame_cell{'X', 0x9E}));
    // Window corner and cursor both count from 1, so one is taken off the sum: 10 + 2 - 1 = 11
    // here, and 5 + 3 - 1 = 7 for the row.
    EXPECT_EQ(frame.cursor_column, 11);
    EXPECT_EQ(frame.cursor_row, 7);
    EXPECT_FALSE(frame.cursor_hidden);
    EXPECT_TRUE(frame.block_cursor());
    // A start line of 32 hides the cursor; a start of 6 with the end at 7 shows it, but not as a
    // block.
    model.cursor_start = 32;
    EXPECT_TRUE(frame_of(model).cursor_hidden);
    model.cursor_start = 6;
    EXPECT_FALSE(frame_of(model).block_cursor());
}

TEST(blink_phase, characters_turn_every_267_ms_and_the_cursor_twice_as_often) {
    struct moment {
        long long ms;
        int step;
        int ms_until_text_turns;
    };
    const moment moments[] = {
        {0, 0, 267},    {133, 0, 134},        {134, 1, 133},        {266, 1, 1},   {267, 2, 267},
        {400, 2, 134},  {401, 3, 133},        {533, 3, 1},          {534, 0, 267}, {1068, 0, 267},
        {1335, 2, 267}, {10'680'000, 0, 267}, {10'680'267, 2, 267},  // 267 x 40000: hours on
    };
    // A full blink is 534 ms, with steps starting at 0, 134, 267 and 401 ms. At 400 ms the step is
    // still 2, and the text turns at 534, so 134 ms remain.
    for (const moment& m : moments) {
        const blink_phase phase = blink_phase_at(m.ms);
        EXPECT_EQ(phase.step, m.step) << m.ms;
        EXPECT_EQ(phase.text_shown(), m.step < 2) << m.ms;
        EXPECT_EQ(phase.cursor_shown(), m.step % 2 == 0) << m.ms;
        EXPECT_EQ(ms_until_text_turns(m.ms), m.ms_until_text_turns) << m.ms;
    }
    blink_phase phase;
    // Eight steps go round twice, so the wrap from 3 back to 0 is met both times.
    for (int step = 1; step <= 8; ++step) {
        phase = phase.next();
        EXPECT_EQ(phase.step, step % 4);
    }
}

TEST(as_shown, blanks_the_blinking_cells_in_the_hidden_half_only) {
    screen_frame frame;
    frame.at(1, 1) = {'B', 0x8E};  // blinking yellow on black
    frame.at(2, 1) = {'S', 0x1E};  // steady
    frame.cursor_hidden = false;
    EXPECT_FALSE(any_cell_blinks(screen_frame{}));
    EXPECT_TRUE(any_cell_blinks(frame));
    for (int step = 0; step < 4; ++step) {
        const screen_frame shown = as_shown(frame, {step});
        const bool text = step < 2;
        // Only the glyph is blanked; the attribute stays 0x8E, so the cell keeps its background
        // and its blink bit.
        EXPECT_EQ(shown.at(1, 1), (frame_cell{static_cast<std::uint8_t>(text ? 'B' : ' '), 0x8E})) << step;
        EXPECT_EQ(shown.at(2, 1), frame.at(2, 1)) << step;
        EXPECT_FALSE(shown.cursor_hidden);
        EXPECT_EQ(changed_runs(frame, shown).size(), text ? 0u : 1u) << step;
    }
}

}  // namespace
