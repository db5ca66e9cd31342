/*
 * Plays keys, clock, sound and printer from memory, so that a screen runs without waiting and
 * gives the same result each time. One virtual clock ties the parts together: delays and reads of
 * later keys move it, and it decides when a key is waiting and stamps each tone. The constructor
 * resets the console and installs the object, and the destructor uninstalls it, so only one should
 * live at a time.
 */
#include "tests/support/fake_device.h"

#include "kit/screen_kit.h"

using namespace kit;

fake_device::fake_device() {
    reset_console();
    set_device(this);
}

fake_device::~fake_device() { set_device(nullptr); }

void fake_device::type(std::string_view chars, long at_ms) {
    for (char c : chars) type_key(static_cast<std::uint8_t>(c), at_ms);
}

void fake_device::type_key(std::uint8_t code, long at_ms) { script.push_back({at_ms, key_stroke{code, 0}}); }

void fake_device::type_extended(std::uint8_t scan, long at_ms) { script.push_back({at_ms, key_stroke{0, scan}}); }

void fake_device::set_clock(clock_reading start) { clock_start = start; }

void fake_device::present(const console_model& model) {
    ++presents;
    last_frame = model;
}

key_stroke fake_device::read_key() {
    if (script.empty()) throw keys_exhausted();
    auto next = script.front();
    script.pop_front();
    // Reading a key typed at 500 when the clock is at 200 moves it to 500; a key already due
    // leaves it alone.
    if (next.at_ms > virtual_ms) virtual_ms = next.at_ms;
    return next.key;
}

bool fake_device::key_waiting() { return !script.empty() && script.front().at_ms <= virtual_ms; }

void fake_device::tone(int hz) { tones.push_back({virtual_ms, hz}); }

void fake_device::beep() { ++beeps; }

void fake_device::delay(int ms) {
    virtual_ms += ms;
    if (virtual_ms > max_virtual_ms) throw time_exhausted();
}

clock_reading fake_device::now() {
    // Seconds of the start time plus the virtual time, carried into the date.
    clock_reading t = clock_start;
    long total_hundredths = ((static_cast<long>(t.hour) * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths +
                            (virtual_ms + wall_shift_ms) / 10;
    constexpr long day = 24L * 3600 * 100;
    // Rounds down where plain division would round towards zero. Midnight shifted back one second
    // is -100 hundredths: days becomes -1, and the time 23:59:59 of the day before.
    long days = (total_hundredths >= 0 ? total_hundredths : total_hundredths - day + 1) / day;
    total_hundredths -= days * day;
    t.hundredths = static_cast<int>(total_hundredths % 100);
    long secs = total_hundredths / 100;
    t.second = static_cast<int>(secs % 60);
    t.minute = static_cast<int>((secs / 60) % 60);
    t.hour = static_cast<int>(secs / 3600);
    // Days roll on within a 28-day month: enough for tests around midnight.
    t.day = static_cast<int>(((t.day - 1 + days) % 28 + 28) % 28 + 1);
    t.day_of_week = static_cast<int>(((t.day_of_week + days) % 7 + 7) % 7);
    return t;
}

bool fake_device::printer_open(std::string_view probe) {
    if (!printer_ready) return false;
    job_open = true;
    writes_in_job = 0;
    printer_job.assign(probe);
    return true;
}

bool fake_device::printer_write(std::string_view bytes) {
    if (!job_open) return false;
    // With a limit of 2, two writes of a job succeed and the third is refused.
    if (printer_fail_after_writes >= 0 && writes_in_job >= printer_fail_after_writes) return false;
    ++writes_in_job;
    printer_job.append(bytes);
    return true;
}

bool fake_device::printer_close(bool ok) {
    if (!job_open) return false;
    job_open = false;
    if (!ok) {
        ++printer_jobs_cancelled;
        printer_job.clear();
        // A cancelled job also answers false, and its bytes never reach `printed`.
        return false;
    }
    printed += printer_job;
    printer_job.clear();
    return true;
}

std::vector<fake_device::played_tone> fake_device::played() const {
    std::vector<played_tone> out;
    for (std::size_t i = 0; i < tones.size(); ++i) {
        if (tones[i].hz == 0) continue;
        // A tone lasts until the next entry, be it silence or another pitch; the last one lasts
        // until the present virtual time.
        long end = i + 1 < tones.size() ? tones[i + 1].at_ms : virtual_ms;
        out.push_back({tones[i].at_ms, end - tones[i].at_ms, tones[i].hz});
    }
    return out;
}

std::vector<tone> tones_of(const fake_device& dev) {
    std::vector<tone> out;
    for (const auto& t : dev.played()) out.push_back({t.hz, t.length_ms});
    return out;
}
