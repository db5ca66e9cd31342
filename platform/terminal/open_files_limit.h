// The limit of open files (`ulimit -n`) named as the reason when a program
// runs out of descriptors, rather than whatever the call that failed
// guesses (a terminal type that seems unknown, a record that seems missing).
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// Whether `os_error` says that no descriptor is free (this process's or the system's).
inline bool out_of_descriptors(int os_error) { return os_error == EMFILE || os_error == ENFILE; }

// Why no file can be opened now, or an empty text when one can.
inline std::string open_files_limit_problem() {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    const int error = errno;
    if (!out_of_descriptors(error)) return {};
    if (error == ENFILE) return "the system has no file descriptor free: too many files are open on this computer";
    struct rlimit limit {};
    const std::string figure = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                   ? " of " + std::to_string(limit.rlim_cur)
                                   : "";
    return "no file can be opened: the limit" + figure + " open files (ulimit -n) is used up";
}
