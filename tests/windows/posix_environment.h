// setenv and unsetenv for the core's tests in the Windows build, which has
// only _putenv_s (forced into every unit test program by
// platform/windows/tests.cmake; the tests stay as they are on the terminal).
#pragma once

#include <stdlib.h>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && getenv(name)) return 0;
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
