/*
 * Passes calls on to the wrapped device, forcing a full redraw first if asked, and logs delays and
 * the number of cells that differ from the frame kept at the previous present.
 */
#include "platform/terminal/figures_device.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/console.h"
#include "platform/terminal/present_stats.h"
#include "platform/terminal/terminal_screen.h"

figures_device::figures_device(kit::device& watched) : machine(watched) {
    const char* value = std::getenv("TUTOR_FULL_REDRAW");
    full_redraw = value && std::strcmp(value, "1") == 0;
}

void figures_device::present(const kit::console_model& model) {
    if (full_redraw) redraw_whole_screen_at_next_present();
    machine.present(model);
    if (!stats_on()) return;
    const screen_frame frame = frame_of(model);
    // Before a first frame is kept there is nothing to compare with, so that present counts as the
    // whole screen.
    stats_note_present(cells_in(shown_valid ? changed_runs(shown, frame) : whole_rows()));
    shown = frame;
    shown_valid = true;
}

void figures_device::end(const kit::program_end& end) {
    machine.end(end);
    std::abort();  // the machine's end does not return
}

void figures_device::delay(int ms) {
    stats_note_delay(ms);
    machine.delay(ms);
}
