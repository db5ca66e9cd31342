// The class table's files opened with the installed rights, then the rights dropped.
#include "platform/terminal/class_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal/open_files_limit.h"
#include "platform/terminal/posix_store.h"

namespace {

// Opens a regular file without following a link or blocking; -1 otherwise.
int open_regular_file(const std::string& path, int access) {
    const int fd = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::string open_class_files(const std::string& table_path, class_files& files, bool to_read) {
    files.table = open_regular_file(table_path, to_read ? O_RDONLY : O_RDWR);
    if (files.table < 0) {
        const int error = errno;
        if (out_of_descriptors(error)) {
            files.error = 4;  // too many open files
            return table_path + ": " + open_files_limit_problem();
        }
        files.error = error == ENOENT ? 2 : error == ENOTDIR ? 3 : error == EACCES || error == EPERM ? 5 : 100;
        return table_path + ": " + (error == EINVAL ? "not a table file" : std::strerror(error));
    }
    if (to_read) return {};
    files.record = open_regular_file(record_file_path(table_path), O_RDWR | O_APPEND);
    if (files.record < 0 && out_of_descriptors(errno)) {
        // A class without its record would lose every pupil's lines without a word.
        const std::string limit = open_files_limit_problem();
        ::close(files.table);
        files.table = -1;
        files.error = 4;
        return record_file_path(table_path) + ": " + (limit.empty() ? std::strerror(EMFILE) : limit);
    }
    return {};
}

std::string drop_installed_rights() {
    const gid_t group = ::getgid(), installed_group = ::getegid();
    const uid_t user = ::getuid();
    if (::setresgid(group, group, group) != 0) return std::string("cannot give up the group: ") + std::strerror(errno);
    if (::setresuid(user, user, user) != 0) return std::string("cannot give up the user: ") + std::strerror(errno);
    gid_t real_group = 0, effective_group = 0, saved_group = 0;
    uid_t real_user = 0, effective_user = 0, saved_user = 0;
    if (::getresgid(&real_group, &effective_group, &saved_group) != 0 ||
        ::getresuid(&real_user, &effective_user, &saved_user) != 0 || effective_group != group ||
        saved_group != group || effective_user != user || saved_user != user)
        return "the installed rights are still held";
    // There is no way back: the saved group is the caller's own now. Root may
    // take any group at all, so for root there is nothing to check.
    if (user != 0 && installed_group != group && ::setegid(installed_group) == 0)
        return "the group could be taken back";
    return {};
}

void keep_only_plain_environment() {
    // The terminal's type, the language, the time zone, the Esc delay and the
    // sign of a remote session (the speaker stays silent over SSH).
    // The window's size is asked of the terminal, never read from LINES or COLUMNS.
    static const char* const kept[] = {"TERM", "LANG", "LANGUAGE", "TZ", "ESCDELAY", "SSH_CONNECTION"};
    std::vector<std::string> keep;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool wanted = name.rfind("LC_", 0) == 0;
        for (const char* k : kept) wanted = wanted || name == k;
        if (wanted) keep.push_back(text);
    }
    ::clearenv();
    for (const std::string& text : keep) {
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos) ::setenv(text.substr(0, equals).c_str(), text.substr(equals + 1).c_str(), 1);
    }
    // No home folder: neither the terminal's nor the sound system's settings
    // of the pupil's own are read (the sound system looks the home up in the
    // password database when HOME is unset).
    ::setenv("HOME", "/nonexistent", 1);
}
