// The device: the one seam between the tutor and the machine.
//
// Everything above it (the console model, the kit, every screen) is pure and
// talks only to this interface. The real device lives in platform/ and drives
// the terminal, the speaker, the printer and the clock; the fake device in
// tests/support/ scripts keys, keeps a virtual clock and keeps the table in
// memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/store.h"

namespace kit {

struct console_model;
struct program_end;

// A key as the keyboard delivers it: a character code 0..255, or an extended
// key whose scan code is `scan` (then `code` is 0). Both 0 is a key that has
// no code (bytes from the terminal that are no character): the key readers
// refuse it as one key.
struct key_stroke {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;
    bool extended() const { return code == 0 && scan != 0; }
};

constexpr key_stroke key_without_code{0, 0};

struct clock_reading {
    int year = 2000, month = 1, day = 1, day_of_week = 6;  // day_of_week: 0 = Sunday
    int hour = 0, minute = 0, second = 0, hundredths = 0;
};

class device {
   public:
    virtual ~device() = default;

    // Shows the model. Called only when the program waits.
    virtual void present(const console_model& model) = 0;
    // Waits for a key (blocking, no busy loop).
    virtual key_stroke read_key() = 0;
    // Whether a key is waiting, without taking it.
    virtual bool key_waiting() = 0;
    // Speaker: tone of `hz` until the next call; 0 is silence.
    virtual void tone(int hz) = 0;
    // The console beep of the bell character.
    virtual void beep() = 0;
    // Waits `ms` milliseconds (the tone set by `tone` plays meanwhile).
    virtual void delay(int ms) = 0;
    // Local time of day and date, for the printout's stamp and the random seed.
    virtual clock_reading now() = 0;
    // Milliseconds on a clock that runs steadily and is never set (it does not
    // jump when the wall clock is changed), for durations.
    virtual std::int64_t monotonic_ms() = 0;
    // Where the high-score table is kept.
    virtual table_store& store() = 0;
    // Who is using the tutor, for the record: the login name, the Windows
    // user name, the pupil signed in to the class server; empty where the
    // system names nobody.
    virtual std::string account_name() = 0;

    // Printer. `printer_open` starts a print job and sends `probe` as its
    // first bytes; false when no printer is ready (nothing is printed).
    virtual bool printer_open(std::string_view probe) = 0;
    // Sends bytes to the open job; false when the printer failed.
    virtual bool printer_write(std::string_view bytes) = 0;
    // Ends the job; `ok` false cancels it. Returns whether the job went out.
    virtual bool printer_close(bool ok) = 0;

    // Ends the program from deep inside (end_program, run_time_error) and
    // never returns. This one throws `end`, which unwinds every screen to
    // the edition's harness (platform/common/run_program.h); the browser
    // page, built without exception catching, ends the program here itself.
    [[noreturn]] virtual void end(const program_end& end);
};

// The device in use; set once by the program (or a test) before anything draws.
device& current_device();
void set_device(device* d);

}  // namespace kit
