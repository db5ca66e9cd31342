// A small program on the real terminal for the end-to-end tests of the
// terminal layer. It shows every code page 437 glyph (rows 13-16, 64 a row),
// every attribute byte on an X (rows 17-20, 64 a row), and writes the codes
// of the keys it reads into the log window (rows 3-12): "27 " for Esc,
// "0:72 " for Up, "0 " for a key without a code. The cursor is hidden until
// Ctrl-T shows it at the start of row 21. Ctrl-D ends it normally, Ctrl-X
// with end_program(3), Ctrl-E with a run-time error 2, Ctrl-F with a fault
// (SIGSEGV). The bottom-right cell of the screen holds a Z.
#include <cstdint>

#include "kit/console.h"
#include "platform/common/machine_program.h"

using namespace kit;

namespace {

void draw_tables() {
    text_background(0);
    text_color(7);
    clear_window();
    write_text("probe ready");
    for (int code = 0; code < 256; ++code) {
        write_screen_char(1 + code % 64, 13 + code / 64, static_cast<std::uint8_t>(code));
        console.screen.at(1 + code % 64, 17 + code / 64) = {'X', static_cast<std::uint8_t>(code)};
    }
    write_screen_char(80, 25, 'Z');
}

void probe() {
    draw_tables();
    window(1, 3, 80, 12);
    set_cursor_shape({32, 7});
    for (;;) {
        const std::uint8_t key = read_key();
        if (key == 4) return;
        if (key == 24) end_program(3);
        if (key == 5) run_time_error(error_file_not_found, "pfile.dat: No such file or directory");
        if (key == 6) {
            // A fault of the program's own: a write to an address that is not mapped.
            volatile std::uintptr_t nowhere = 16;
            *reinterpret_cast<volatile int*>(nowhere) = 1;
        }
        if (key == 20) {
            window(1, 21, 80, 21);
            set_cursor_shape({6, 7});
            continue;
        }
        if (key == 0 && console.pending_scan != 0) {
            write_text("0:");
            write_number(read_key());
        } else {
            write_number(key);
        }
        write_char(' ');
    }
}

}  // namespace

int main() { return run_on_machine(probe, "term_probe"); }
