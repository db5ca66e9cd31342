// The device of the tutor's test variant, tutor_testing (never installed):
// the real device, watched for the benchmarks in bench/. The installed
// programs read none of its switches.
//
//   TUTOR_STATS=<file>     every present (with the cells it changed) and
//                          every delay is logged with its time, and the log
//                          written to <file> at the end (present_stats.h)
//   TUTOR_FULL_REDRAW=1    every present redraws the whole screen, to compare
//                          what sending only the changed cells saves
#pragma once

#include <string>
#include <string_view>

#include "kit/device.h"
#include "platform/common/screen_frame.h"

class figures_device : public kit::device {
   public:
    // Watches `machine`, as the two switches in the environment ask.
    explicit figures_device(kit::device& machine);

    void present(const kit::console_model& model) override;
    kit::key_stroke read_key() override { return machine.read_key(); }
    bool key_waiting() override { return machine.key_waiting(); }
    void tone(int hz) override { machine.tone(hz); }
    void beep() override { machine.beep(); }
    void delay(int ms) override;
    kit::clock_reading now() override { return machine.now(); }
    std::int64_t monotonic_ms() override { return machine.monotonic_ms(); }
    kit::table_store& store() override { return machine.store(); }
    std::string account_name() override { return machine.account_name(); }
    bool printer_open(std::string_view probe) override { return machine.printer_open(probe); }
    bool printer_write(std::string_view bytes) override { return machine.printer_write(bytes); }
    bool printer_close(bool ok) override { return machine.printer_close(ok); }
    [[noreturn]] void end(const kit::program_end& end) override;

   private:
    kit::device& machine;
    bool full_redraw = false;
    screen_frame shown{};
    bool shown_valid = false;
};

// Runs `program` on a figures_device over the device installed now:
// tutor_testing's program, in place of the program itself.
template <void (*program)()>
void watched_for_figures() {
    figures_device watched(kit::current_device());
    kit::set_device(&watched);
    program();
}
