// The device in the browser: the page's canvas and keyboard, Web Audio for
// the speaker, the browser's print dialog for the printer, its clocks, and
// the table in IndexedDB.
//
// The tutor's blocking waits (a key, a delay) suspend the program and let
// the page run (ASYNCIFY); the page wakes it when a key comes or the time
// is up.
#pragma once

#include <deque>
#include <string>

#include "kit/device.h"
#include "platform/web/text_screen.h"
#include "platform/web/web_keys.h"
#include "platform/web/web_store.h"

namespace web {

class web_device : public kit::device {
   public:
    void present(const kit::console_model& model) override;
    kit::key_stroke read_key() override;
    bool key_waiting() override;
    void tone(int hz) override;
    void beep() override;
    void delay(int ms) override;
    kit::clock_reading now() override;
    std::int64_t monotonic_ms() override;
    kit::table_store& store() override;
    std::string account_name() override;
    bool printer_open(std::string_view probe) override;
    bool printer_write(std::string_view bytes) override;
    bool printer_close(bool ok) override;
    [[noreturn]] void end(const kit::program_end& end) override;

    // A key from the page; false when it is no key of ours.
    bool take_key(std::string_view dom_key, key_modifiers modifiers);
    // One blink step of the screen.
    void blink_tick();
    const text_screen& screen() const { return shown; }

   private:
    void show(const pixel_rect& changed, bool presented);
    void send_if_wished();

    text_screen shown;
    long cells_shown = 0;  // cells drawn by the last show
    std::deque<kit::key_stroke> keys;
    std::string sheet;  // the printout so far, code page 437
    bool printing = false;
    web_store table;
};

// The device the page talks to while the program runs; null before and after.
web_device* page_device();
void set_page_device(web_device* device);

}  // namespace web
