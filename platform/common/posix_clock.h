// The local time of day and date on a POSIX system (the terminal edition,
// and the browser's through Emscripten's C library).
#pragma once

#include <time.h>

#include "kit/device.h"

inline kit::clock_reading posix_local_time() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    kit::clock_reading r;
    r.year = local.tm_year + 1900;
    r.month = local.tm_mon + 1;
    r.day = local.tm_mday;
    r.day_of_week = local.tm_wday;
    r.hour = local.tm_hour;
    r.minute = local.tm_min;
    r.second = local.tm_sec;
    r.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
    return r;
}
