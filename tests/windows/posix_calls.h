// The few POSIX calls that the core's tests make (setenv, unsetenv,
// mkdtemp), for the Windows build, which has their _-prefixed cousins.
// Forced into every unit test program by platform/windows/tests.cmake, so
// the tests stay as they are on the terminal.
#pragma once

#include <direct.h>
#include <stdlib.h>

#include <cstring>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && getenv(name)) return 0;
    return _putenv_s(name, value);
}

inline int unsetenv(const char* name) { return _putenv_s(name, ""); }

inline char* mkdtemp(char* pattern) {
    if (_mktemp_s(pattern, std::strlen(pattern) + 1) != 0) return nullptr;
    return _mkdir(pattern) == 0 ? pattern : nullptr;
}
