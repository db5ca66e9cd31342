#include "bench/title_cells.h"

#include "kit/console.h"
#include "kit/device.h"
#include "shell/title.h"

using namespace kit;

namespace {

struct first_wait {};

// A device that stops the title at its first wait: by then the whole screen
// is drawn and the letters have had their first colouring.
class drawing_only : public device {
   public:
    void present(const console_model&) override {}
    key_stroke read_key() override { throw first_wait{}; }
    bool key_waiting() override { return false; }
    void tone(int) override {}
    void beep() override {}
    void delay(int) override { throw first_wait{}; }
    clock_reading now() override { return {}; }
    std::int64_t monotonic_ms() override { return 0; }
    table_store& store() override { throw first_wait{}; }
    std::string account_name() override { return {}; }
    bool printer_open(std::string_view) override { return false; }
    bool printer_write(std::string_view) override { return false; }
    bool printer_close(bool) override { return false; }
};

}  // namespace

int count_title_letter_cells() {
    drawing_only screen;
    set_device(&screen);
    reset_console();
    try {
        play_title_animation();
    } catch (const first_wait&) {
    }
    set_device(nullptr);
    int letters = 0;
    for (const screen_cell& cell : console.screen.cells)
        if (cell.ch == 219 || cell.ch == 220 || cell.ch == 223) ++letters;
    return letters;
}
