/*
 * Carries out the device's calls with the Windows console, the wave speaker and the printer,
 * mostly by passing each one on. Sound and waiting belong together: tone sets what delay then
 * plays, with wait_on_screen_until handed over for the waiting. The clock and the account name
 * come straight from Windows.
 */
#include "platform/windows/console_device.h"

#include <windows.h>

#include "kit/console.h"
#include "platform/windows/console_screen.h"
#include "platform/windows/wave_speaker.h"
#include "platform/windows/win_printer.h"

using namespace kit;

void console_device::present(const console_model& model) { show_model(model); }
key_stroke console_device::read_key() {
    wave_speaker_idle();
    // The result is dereferenced unchecked, so this relies on -1 making the call return only with
    // a key.
    return *take_console_key(-1);
}
bool console_device::key_waiting() { return console_key_waiting(); }
void console_device::tone(int hz) { wave_speaker_set_tone(hz); }
void console_device::beep() { ring_console_bell(); }
void console_device::delay(int ms) { wave_speaker_play(ms, wait_on_screen_until); }

clock_reading console_device::now() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    clock_reading r;
    r.year = local.wYear;
    r.month = local.wMonth;
    r.day = local.wDay;
    r.day_of_week = local.wDayOfWeek;
    r.hour = local.wHour;
    r.minute = local.wMinute;
    r.second = local.wSecond;
    // Whole hundredths, cut and not rounded: 987 ms gives 98.
    r.hundredths = local.wMilliseconds / 10;
    return r;
}

std::int64_t console_device::monotonic_ms() { return console_monotonic_ms(); }

// The Windows user name of the process, in UTF-8.
std::string console_device::account_name() {
    wchar_t name[257] = {};
    DWORD length = sizeof name / sizeof name[0];
    if (!GetUserNameW(name, &length)) return {};
    // With length -1 the size includes the closing null: "Anna" gives 5. A size of 1 is an empty
    // name and 0 a failed conversion.
    const int size = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, text.data(), size, nullptr, nullptr);
    // Drops the null that the conversion wrote into the text.
    text.resize(static_cast<std::size_t>(size - 1));
    return text;
}

bool console_device::printer_open(std::string_view probe) { return win_printer_start_job(probe); }
bool console_device::printer_write(std::string_view bytes) { return win_printer_send(bytes); }
bool console_device::printer_close(bool ok) { return win_printer_end_job(ok); }
