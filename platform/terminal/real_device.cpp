#include "platform/terminal/real_device.h"

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include "kit/console.h"
#include "kit/cp437.h"
#include "platform/common/posix_clock.h"
#include "platform/terminal/printer.h"
#include "platform/terminal/speaker.h"
#include "platform/terminal/terminal_screen.h"

using namespace kit;

void real_device::present(const console_model& model) { show_frame(frame_of(model)); }
key_stroke real_device::read_key() { return wait_for_key(); }
bool real_device::key_waiting() { return terminal_key_waiting(); }
void real_device::tone(int hz) { speaker_set_tone(hz); }
void real_device::beep() { ring_terminal_bell(); }
void real_device::delay(int ms) { speaker_play(ms); }

clock_reading real_device::now() { return posix_local_time(); }

// The account of the real user id, as the password database names it; the
// environment (LOGNAME, USER) is the pupil's to set and is not asked.
std::string real_device::account_name() {
    const passwd* entry = ::getpwuid(::getuid());
    if (entry && entry->pw_name) return entry->pw_name;
    return std::to_string(::getuid());
}

std::int64_t real_device::monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// The game prints code page 437 text, as it draws; the job is UTF-8 text.
bool real_device::printer_open(std::string_view probe) { return printer_start_job(cp437_to_print_text(probe)); }
bool real_device::printer_write(std::string_view bytes) { return printer_send(cp437_to_print_text(bytes)); }
bool real_device::printer_close(bool ok) { return printer_end_job(ok); }
