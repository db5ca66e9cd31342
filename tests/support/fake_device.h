// The fake device: scripted keys, a virtual clock, a log of tones and a
// captured printer. Tests install it, drive a screen, and read the model.
//
// When the script runs out, read_key throws `keys_exhausted`, so a test that
// waits for a key it was never given ends instead of hanging.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/console.h"
#include "tests/support/memory_store.h"

struct keys_exhausted : std::runtime_error {
    keys_exhausted() : std::runtime_error("the scripted keys ran out") {}
};

// Thrown when the virtual clock passes `max_virtual_ms`: a screen that waits
// on time alone (an animation polling for a key) ends instead of spinning.
struct time_exhausted : std::runtime_error {
    time_exhausted() : std::runtime_error("the virtual clock ran past its limit") {}
};

struct tone_event {
    long at_ms;  // virtual time
    int hz;      // 0 = silence
};

class fake_device : public kit::device {
   public:
    fake_device();
    ~fake_device() override;

    // Script: keys typed at a virtual time (default: as soon as they are read).
    void type(std::string_view chars, long at_ms = -1);  // character codes, taken as they stand
    void type_key(std::uint8_t code, long at_ms = -1);
    void type_extended(std::uint8_t scan, long at_ms = -1);  // 0 + scan code
    std::size_t keys_left() const { return script.size(); }

    // Clock: the virtual time of day starts at `start` and runs with delays and key waits.
    void set_clock(kit::clock_reading start);
    long now_ms() const { return virtual_ms; }
    // Sets the wall clock forward (or back, when negative) as a person or the
    // end of summer time does; the monotonic clock runs on undisturbed.
    void shift_wall_clock(long ms) { wall_shift_ms += ms; }
    void advance(long ms) { virtual_ms += ms; }
    long max_virtual_ms = 12L * 3600 * 1000;

    // Printer: whether the probe succeeds, and after how many lines a write fails (-1: never).
    bool printer_ready = true;
    int printer_fail_after_writes = -1;
    std::string printed;      // bytes of jobs that went out
    std::string printer_job;  // bytes of the job in progress
    int printer_jobs_cancelled = 0;

    // The table: in memory unless a test installs another store.
    memory_store memory;
    kit::table_store* table = &memory;

    // The account the system names (the record's account column).
    std::string account = "pupil";

    std::vector<tone_event> tones;  // every call of tone()
    int beeps = 0;
    int presents = 0;
    kit::console_model last_frame{};

    // device
    void present(const kit::console_model& model) override;
    kit::key_stroke read_key() override;
    bool key_waiting() override;
    void tone(int hz) override;
    void beep() override;
    void delay(int ms) override;
    kit::clock_reading now() override;
    std::int64_t monotonic_ms() override { return virtual_ms; }
    kit::table_store& store() override { return *table; }
    std::string account_name() override { return account; }
    bool printer_open(std::string_view probe) override;
    bool printer_write(std::string_view bytes) override;
    bool printer_close(bool ok) override;

    // The tones that sounded (hz != 0) with their lengths, in order.
    struct played_tone {
        long start_ms;
        long length_ms;
        int hz;
    };
    std::vector<played_tone> played() const;

   private:
    struct scripted_key {
        long at_ms;
        kit::key_stroke key;
    };
    std::deque<scripted_key> script;
    long virtual_ms = 0;
    long wall_shift_ms = 0;
    kit::clock_reading clock_start{};
    int writes_in_job = 0;
    bool job_open = false;
};

// The tones heard, as pitch and length, for comparing with a list.
struct tone {
    int hz;
    long length_ms;
    bool operator==(const tone&) const = default;
};
std::vector<tone> tones_of(const fake_device& dev);

// Installs a fresh fake device and resets the console and the kit's state.
// Use one per test: `fake_device dev;` at the top.
