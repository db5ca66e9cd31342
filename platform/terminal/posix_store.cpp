// The table's file calls on a POSIX system; the save itself is
// platform/common/file_table_store.
//
// The temporary file of a replacement has no name while it is written, where
// the system allows it (O_TMPFILE), so a process killed meanwhile leaves
// nothing behind; it is given the table's owner, group and mode, and named
// <name>.<host>.<process>.<n> only for the instant before its rename. The
// lock is an fcntl write lock on the whole file. A link at the name is
// followed here, to its end, so that the table it leads to is the one that
// changes; the open at that end never follows a link, so one put there
// meanwhile makes the save look again. A network folder without a lock
// service is written unlocked rather than losing the score.
#include "platform/terminal/posix_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/common/dated_copies.h"

using kit::store_fault;
using kit::table_bytes;
using namespace table_files;

namespace {

// A table file is 2580 bytes; a file far larger is no table, and only its
// start is read.
constexpr std::size_t longest_read = std::size_t{64} * 1024;

store_fault fault_of(int os_error) {
    switch (os_error) {
        case EACCES:
        case EPERM:
        case EROFS:
            return store_fault::access_denied;
        case ENOENT:
            return store_fault::not_found;
        case ENOTDIR:
        case ELOOP:
            return store_fault::path_not_found;
        case ENOSPC:
        case EDQUOT:
            return store_fault::no_space;
        default:
            return store_fault::other;
    }
}

failure failure_of(int os_error) { return {fault_of(os_error), std::strerror(os_error)}; }
maybe_failure failed_with(int os_error) { return failure_of(os_error); }

int fd_of(file_ref file) { return static_cast<int>(file); }

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Reads up to `size` bytes, fewer only at the end of the file; -1 on an error.
ssize_t read_full(int fd, std::uint8_t* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string beside(const std::string& folder, const std::string& name) { return folder + "/" + name; }

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool folder_is_group_shared(const std::string& folder) {
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && (status.st_mode & S_ISGID) != 0;
}

// A new file is readable and writable by the group of a group-shared
// (setgid) folder, whatever the umask says, so that the whole class can
// write what one of its members starts.
mode_t mode_for_new_file(const std::string& folder) {
    return new_file_mode() | (folder_is_group_shared(folder) ? S_IRGRP | S_IWGRP : 0);
}

// Whether a file of `size` bytes can be written under the file-size limit
// (`ulimit -f`); beyond it the write would stop part-way.
bool within_size_limit(std::uint64_t size) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    return static_cast<rlim_t>(size) <= limit.rlim_cur;
}

// An access control list on the table grants what its mode does not show; a
// new file would not have it.
bool has_access_list(int fd) { return ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0; }

bool can_name_unnamed_files() { return ::access("/proc/self/fd", X_OK) == 0; }

// Why a replacement by rename cannot be used, so the table is written in place.
bool forbids_rename(int os_error) { return os_error == EACCES || os_error == EPERM; }

// The name a temporary file takes for the instant before its rename:
// <name>.<host>.<process>.<n>. Only the holder of the table's lock makes such names.
std::string temporary_prefix(const std::string& path) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return base_of(path) + "." + host + ".";
}

// Opens the regular file at `path` without following a link there and
// without blocking on a FIFO; -1 with errno set otherwise (ELOOP for a file
// that is not regular).
int open_regular(const std::string& path, int access) {
    const int fd = ::open(path.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        errno = ELOOP;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

std::string record_file_path(const std::string& table_path) {
    const std::string suffix = ".dat";
    const std::string base = base_of(table_path);
    const std::string stem =
        base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0
            ? table_path.substr(0, table_path.size() - suffix.size())
            : table_path;
    return stem + ".csv";
}

namespace {

// What a lock that another program holds is held by: the account of the
// program the system names (an open file description's lock names none),
// and `stalled` when that program is stopped (a stopped program runs no
// further, so a writer that appends in one write may go past it).
lock_kind held_by(int fd, const struct flock& wanted, failure& why) {
    struct flock holder = wanted;
    if (::fcntl(fd, F_GETLK, &holder) != 0 || holder.l_type == F_UNLCK || holder.l_pid <= 0) return lock_kind::busy;
    // Its status names its state and its real user (the directory's owner
    // is root for a program started set-group-id).
    const int status_fd = ::open(("/proc/" + std::to_string(holder.l_pid) + "/status").c_str(), O_RDONLY | O_CLOEXEC);
    if (status_fd < 0) return lock_kind::busy;
    char text[4096] = {};
    const ssize_t n = read_full(status_fd, reinterpret_cast<std::uint8_t*>(text), sizeof text - 1);
    ::close(status_fd);
    const std::string status(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    const auto field = [&](const std::string& name) {
        const std::size_t at = status.find("\n" + name + ":");
        if (at == std::string::npos) return std::string();
        const std::size_t start = status.find_first_not_of(" \t", at + name.size() + 2);
        return start == std::string::npos ? std::string()
                                          : status.substr(start, status.find_first_of(" \t\n", start) - start);
    };
    if (const std::string uid = field("Uid"); !uid.empty()) {
        const passwd* account = ::getpwuid(static_cast<uid_t>(std::strtoul(uid.c_str(), nullptr, 10)));
        why.reason = account ? account->pw_name : uid;
    }
    const std::string state = field("State");
    return state == "T" || state == "t" ? lock_kind::stalled : lock_kind::busy;
}

// The end of the table's symbolic links. A loop of links ends after as many
// steps as the system follows; the open then fails with ELOOP.
place locate_table(const std::string& name) {
    place where{name, false};
    for (int step = 0; step < 40; ++step) {
        struct stat status {};
        if (::lstat(where.path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
        std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(where.path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
        target.resize(static_cast<std::size_t>(n));
        where.path = target.front() == '/' ? target : folder_of(where.path) + "/" + target;
        where.linked = true;
    }
    return where;
}

class posix_calls : public os_calls {
   public:
    place locate(const std::string& name) override { return locate_table(name); }

    opened open_table(const place& where, bool may_read_only) override {
        opened result;
        struct stat status {};
        if (::lstat(where.path.c_str(), &status) != 0) {
            result.kind = errno == ENOENT ? opened::missing : opened::failed;
            result.why = failure_of(errno);
            return result;
        }
        if (!S_ISREG(status.st_mode)) {
            result.kind = opened::refused;
            result.why = {store_fault::access_denied,
                          std::string(where.linked ? "the symbolic link leads to " : "it is ") +
                              kind_of(status.st_mode) + ", not a table file"};
            return result;
        }
        int fd = open_regular(where.path, O_RDWR);
        const int open_error = errno;
        if (fd < 0 && may_read_only && (open_error == EACCES || open_error == EROFS || open_error == EPERM)) {
            // A write-protected file can still be read; it fails only if it must change.
            result.writable = false;
            result.why = failure_of(open_error);
            fd = open_regular(where.path, O_RDONLY);
        }
        if (fd < 0) {
            const int error = errno;
            result.kind = error == ENOENT || error == ELOOP || error == EINTR ? opened::again : opened::failed;
            result.why = failure_of(error);
            return result;
        }
        result.kind = opened::file;
        result.ref = fd;
        return result;
    }

    lock_kind lock(file_ref file, bool exclusive, bool wait, failure& why) override {
        struct flock lock {};
        lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        while (::fcntl(fd_of(file), wait ? F_SETLKW : F_SETLK, &lock) != 0) {
            if (errno == EINTR) continue;
            if (!wait && (errno == EAGAIN || errno == EACCES)) return held_by(fd_of(file), lock, why);
            // A network folder without a lock service: go on unlocked rather than lose the score.
            if (errno == ENOLCK) return lock_kind::locked;
            why = failure_of(errno);
            return lock_kind::failed;
        }
        return lock_kind::locked;
    }

    bool same_file(const place& where, file_ref file) override {
        struct stat locked {
        }, named{};
        if (::fstat(fd_of(file), &locked) != 0 || ::lstat(where.path.c_str(), &named) != 0) return false;
        return locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
    }

    maybe_failure read_all(file_ref file, kit::found_table& found) override {
        struct stat status {};
        if (::fstat(fd_of(file), &status) != 0 || ::lseek(fd_of(file), 0, SEEK_SET) < 0) return failed_with(errno);
        found.bytes.assign(longest_read, 0);
        const ssize_t n = read_full(fd_of(file), found.bytes.data(), found.bytes.size());
        if (n < 0) return failed_with(errno);
        found.bytes.resize(static_cast<std::size_t>(n));
        found.size = static_cast<std::uint64_t>(status.st_size);
        return {};
    }

    maybe_failure read_whole(file_ref file, std::string& text) override {
        if (::lseek(fd_of(file), 0, SEEK_SET) < 0) return failed_with(errno);
        text.clear();
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd_of(file), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return failed_with(errno);
            if (n == 0) return {};
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }

    put create_temporary(const place& where, file_ref like, bool same_owner, file_ref& temporary) override {
        const std::string folder = folder_of(where.path);
        struct stat old {};
        if (like != no_file && ::fstat(fd_of(like), &old) != 0) return {put::failed, failure_of(errno)};
        if (like != no_file && same_owner && has_access_list(fd_of(like))) return {put::in_place, {}};
        const mode_t mode = like == no_file ? mode_for_new_file(folder) : old.st_mode & (same_owner ? 07777 : 0666);
        const bool owner_matters = like != no_file && same_owner;
        int fd = -1;
        std::string name;
        if (can_name_unnamed_files()) {
            fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
                return {owner_matters && forbids_rename(errno) ? put::in_place : put::failed, failure_of(errno)};
        }
        if (fd < 0) {
            name = where.path + ".XXXXXX";
            fd = ::mkstemp(name.data());
            if (fd < 0)
                return {owner_matters && forbids_rename(errno) ? put::in_place : put::failed, failure_of(errno)};
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        temporaries_[fd] = {name, where.path};
        temporary = fd;
        // Owner and group first: changing them may clear the setgid bit, which
        // the mode then puts back where it may.
        struct stat made {};
        if (::fstat(fd, &made) != 0) return dropped(fd, {put::failed, failure_of(errno)});
        if (owner_matters && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0)
            return dropped(fd, {put::in_place, {}});
        if (::fchmod(fd, mode) != 0) return dropped(fd, {put::failed, failure_of(errno)});
        if (owner_matters && (::fstat(fd, &made) != 0 || made.st_uid != old.st_uid || made.st_gid != old.st_gid ||
                              (made.st_mode & 07777) != mode))
            return dropped(fd, {put::in_place, {}});
        return {put::done, {}};
    }

    maybe_failure write(file_ref file, const table_bytes& bytes) override {
        if (!within_size_limit(size_of(file) + bytes.size())) return failed_with(EFBIG);
        if (!write_all(fd_of(file), bytes.data(), bytes.size())) return failed_with(errno);
        return {};
    }

    maybe_failure flush(file_ref file) override {
        if (::fsync(fd_of(file)) != 0) return failed_with(errno);
        return {};
    }

    put replace(file_ref temporary, const std::string& path) override {
        const int fd = fd_of(temporary);
        // An unnamed file gets a name only for the instant before the rename.
        const std::string folder = folder_of(path);
        temporary_file& made = temporaries_[fd];
        for (int attempt = 0; made.name.empty(); ++attempt) {
            const std::string name = beside(
                folder, temporary_prefix(made.table) + std::to_string(::getpid()) + "." + std::to_string(attempt));
            const int error = link_as(fd, name);
            if (error == 0) {
                made.name = name;
            } else if (error != EEXIST || attempt == 99) {
                return dropped(fd, {forbids_rename(error) ? put::in_place : put::failed, failure_of(error)});
            }
        }
        if (::rename(made.name.c_str(), path.c_str()) != 0) {
            const int error = errno;
            return dropped(fd, {forbids_rename(error) ? put::in_place : put::failed, failure_of(error)});
        }
        made.name.clear();
        discard(temporary);
        return {put::done, {}};
    }

    put put_first(file_ref temporary, const place& where) override {
        const int fd = fd_of(temporary);
        int error = link_as(fd, where.path);
        if (error == EEXIST) return dropped(fd, {put::taken, {}});
        std::string& name = temporaries_[fd].name;
        if (!name.empty() && (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK)) {
            // A file system without hard links: rename, which cannot refuse an existing file.
            error = ::rename(name.c_str(), where.path.c_str()) == 0 ? 0 : errno;
            if (error == 0) name.clear();
        }
        if (error != 0) return dropped(fd, {put::failed, failure_of(error)});
        discard(temporary);
        return {put::done, {}};
    }

    void flush_folder(const place& where) override {
        const int dir = ::open(folder_of(where.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) return;
        ::fsync(dir);  // some file systems cannot sync a folder; the rename stands anyway
        ::close(dir);
    }

    void discard(file_ref temporary) override {
        const int fd = fd_of(temporary);
        const auto named = temporaries_.find(fd);
        if (named != temporaries_.end()) {
            if (!named->second.name.empty()) ::unlink(named->second.name.c_str());
            temporaries_.erase(named);
        }
        ::close(fd);
    }

    void close(file_ref file) override { ::close(fd_of(file)); }

    maybe_failure reserve(file_ref file, std::uint64_t size) override {
        if (!within_size_limit(size)) return failed_with(EFBIG);
        if (size > size_of(file) && ::fallocate(fd_of(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
            (errno == ENOSPC || errno == EDQUOT))
            return failed_with(errno);
        return {};
    }

    maybe_failure cut(file_ref file, std::uint64_t size) override {
        if (::ftruncate(fd_of(file), static_cast<off_t>(size)) != 0) return failed_with(errno);
        return {};
    }

    maybe_failure write_at_start(file_ref file, const table_bytes& bytes) override {
        ssize_t n;
        do {
            n = ::pwrite(fd_of(file), bytes.data(), bytes.size(), 0);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return failed_with(errno);
        if (static_cast<std::size_t>(n) != bytes.size()) return failed_with(ENOSPC);
        return {};
    }

    file_ref open_record(const place& where, file_ref like, failure& why) override {
        const std::string record = record_file_path(where.path);
        // Read too: an append looks at the last byte first.
        constexpr int access = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        struct stat table {};
        const bool follows = like != no_file && ::fstat(fd_of(like), &table) == 0;
        const mode_t mode = follows ? table.st_mode & 0666 : mode_for_new_file(folder_of(where.path));
        int fd = ::open(record.c_str(), access | O_CREAT | O_EXCL, mode);
        if (fd >= 0) {
            // The record belongs where the table does, so that whoever may
            // write the table may write its record (a game root finished
            // makes no record that the pupil cannot add to).
            if (follows) {
                struct stat made {};
                if (::fstat(fd, &made) == 0 && (made.st_uid != table.st_uid || made.st_gid != table.st_gid))
                    (void)::fchown(fd, table.st_uid, table.st_gid);
            }
            ::fchmod(fd, mode);  // the umask does not take the group's write away
        } else if (errno == EEXIST) {
            fd = ::open(record.c_str(), access);
        }
        if (fd < 0) {
            why = failure_of(errno == ELOOP ? EPERM : errno);
            return no_file;
        }
        struct stat status {};
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            ::close(fd);
            why = {store_fault::access_denied, "it is not a regular file"};
            return no_file;
        }
        return fd;
    }

    std::uint64_t size_of(file_ref file) override {
        struct stat status {};
        return ::fstat(fd_of(file), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    }

    int last_byte(file_ref file) override {
        const std::uint64_t size = size_of(file);
        std::uint8_t byte = 0;
        if (size == 0 || ::pread(fd_of(file), &byte, 1, static_cast<off_t>(size - 1)) != 1) return -1;
        return byte;
    }

    std::vector<std::string> names_beside(const place& where, const std::string& between) override {
        std::vector<std::string> names;
        const std::string folder = folder_of(where.path);
        const std::string start = base_of(where.path) + between;
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.compare(0, start.size(), start) == 0) names.push_back(beside(folder, name));
        }
        ::closedir(dir);
        return names;
    }

    void remove(const std::string& path) override { ::unlink(path.c_str()); }

    // A temporary name of this machine whose process is gone is what a save
    // killed between its link and its rename left behind.
    void tidy(const place& where) override {
        const std::string prefix = temporary_prefix(where.path);
        for (const std::string& path : names_beside(where, prefix.substr(base_of(where.path).size()))) {
            const std::string name = base_of(path);
            char* end = nullptr;
            const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
            if (pid <= 0 || *end != '.') continue;
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(path.c_str());
        }
    }

    void pause(int ms) override {
        const timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1'000'000};
        ::nanosleep(&pause, nullptr);
    }

   private:
    // The temporary files made and not yet put in place: each one's name
    // (empty while it has none) and the table it is for, whose name its own
    // starts with, so that one tidy-up clears what any of them left.
    struct temporary_file {
        std::string name;
        std::string table;
    };
    std::map<int, temporary_file> temporaries_;

    put dropped(int fd, put result) {
        discard(fd);
        return result;
    }

    // Links the temporary under `target`; the error is EEXIST when the name is taken.
    int link_as(int fd, const std::string& target) {
        const std::string& name = temporaries_[fd].name;
        const int result = name.empty() ? ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(fd)).c_str(), AT_FDCWD,
                                                   target.c_str(), AT_SYMLINK_FOLLOW)
                                        : ::link(name.c_str(), target.c_str());
        return result == 0 ? 0 : errno;
    }
};

// How long a program may hold a lock on a class's files: from the moment it
// asks for one to the moment it lets the last go. A save takes milliseconds;
// one that is stopped, slowed or hung inside (its pupil may stop their own
// tutor at any moment) is ended by the system at this limit, so that the
// others, who wait for it, wait no longer than this, and a table it read
// before the others wrote is never written over theirs.
constexpr int longest_hold_seconds = 5;

// The system's timer that ends this program with SIGKILL, which nothing can
// catch, block or stop, a stopped program included; armed while a lock is
// held or asked for, disarmed when the last is let go.
class hold_limit {
   public:
    hold_limit() {
        sigevent event{};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGKILL;
        made_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        if (!made_) error_ = errno;
    }
    ~hold_limit() {
        if (made_) ::timer_delete(timer_);
    }
    hold_limit(const hold_limit&) = delete;
    hold_limit& operator=(const hold_limit&) = delete;

    // Arms the timer (again) for the whole limit; why it cannot be, else empty.
    std::string arm() {
        itimerspec at{};
        at.it_value.tv_sec = longest_hold_seconds;
        if (made_ && ::timer_settime(timer_, 0, &at, nullptr) == 0) return {};
        const int error = made_ ? errno : error_;
        return std::string("the timer that ends a save stopped inside it cannot be set (") + std::strerror(error) +
               (error == EAGAIN ? "; the limit of pending signals, ulimit -i, is used up)" : ")");
    }
    void disarm() {
        const itimerspec off{};
        if (made_) ::timer_settime(timer_, 0, &off, nullptr);
    }

   private:
    timer_t timer_{};
    bool made_ = false;
    int error_ = 0;
};

// The table and its record already open, as a program that gave up its
// rights after opening them holds them: the lock is taken on the open table,
// and every save is written into it. The name is only looked at to see that
// it still leads to the open table; the old table's copies a reset keeps
// (made with rights the tutor has given up, so by scoreclean as root) are
// written beside it as for any table.
//
// Only the class's own programs can open its files, and each holds a lock
// on them for no longer than `longest_hold_seconds`: a holder that is
// stopped is waited for (it ends within the limit) and never gone past, so
// that it cannot write what it read before the others wrote.
class open_files_calls : public posix_calls {
   public:
    open_files_calls(int table, int record) : table_(table), record_(record) {}
    ~open_files_calls() override {
        if (table_ >= 0) ::close(table_);
        if (record_ >= 0) ::close(record_);
    }
    open_files_calls(const open_files_calls&) = delete;
    open_files_calls& operator=(const open_files_calls&) = delete;

    place locate(const std::string& name) override { return {name, false}; }

    // A copy of the descriptor: closing it releases the lock, as closing the table would.
    opened open_table(const place& where, bool) override {
        opened result;
        const int fd = table_ < 0 ? -1 : ::fcntl(table_, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            result.why = failure_of(table_ < 0 ? EBADF : errno);
            return result;
        }
        if (!same_file(where, fd)) {
            ::close(fd);
            result.kind = opened::stale;
            result.why = {store_fault::other, "the class table was replaced by another file; start the tutor again"};
            return result;
        }
        result.kind = opened::file;
        result.ref = fd;
        result.writable = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
        if (!result.writable) result.why = failure_of(EBADF);
        return result;
    }
    // The table itself is never replaced, only written into.
    put create_temporary(const place& where, file_ref like, bool same_owner, file_ref& temporary) override {
        if (same_owner) return {put::in_place, {}};
        return posix_calls::create_temporary(where, like, same_owner, temporary);
    }
    file_ref open_record(const place&, file_ref, failure& why) override {
        const int fd = record_ < 0 ? -1 : ::fcntl(record_, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) why = failure_of(record_ < 0 ? EBADF : errno);
        if (fd >= 0) records_.insert(fd);
        return fd < 0 ? no_file : fd;
    }

    // Every try for a lock is made with the limit armed, so that no moment
    // of holding one is without it; a wait is tries a twentieth of a second
    // apart, disarmed in between.
    lock_kind lock(file_ref file, bool exclusive, bool wait, failure& why) override {
        const int fd = fd_of(file);
        for (;;) {
            if (held_.empty())
                if (std::string problem = limit_.arm(); !problem.empty()) {
                    why = {store_fault::other, problem};
                    return lock_kind::failed;
                }
            held_.insert(fd);
            lock_kind got = posix_calls::lock(file, exclusive, false, why);
            // A stopped holder of the record may be gone past: a line goes in
            // one appending write. One of the table is waited for.
            if (got == lock_kind::stalled && records_.count(fd) == 0) got = lock_kind::busy;
            if (got == lock_kind::locked || got == lock_kind::stalled) return got;
            let_go(fd);
            if (got != lock_kind::busy || !wait) return got;
            pause(50);
        }
    }

    void close(file_ref file) override {
        ::close(fd_of(file));
        records_.erase(fd_of(file));
        let_go(fd_of(file));
    }

   private:
    void let_go(int fd) {
        if (held_.erase(fd) > 0 && held_.empty()) limit_.disarm();
    }

    int table_, record_;
    hold_limit limit_;
    std::set<int> held_;     // the copies that hold a lock or are asking for one
    std::set<int> records_;  // the copies of the record
};

}  // namespace

posix_table_store::posix_table_store(std::string path)
    : file_table_store(std::make_unique<posix_calls>(), std::move(path)) {}

posix_table_store::posix_table_store(int table_fd, int record_fd, std::string path)
    : file_table_store(std::make_unique<open_files_calls>(table_fd, record_fd), std::move(path), record_fd >= 0) {}

std::unique_ptr<table_files::os_calls> posix_file_calls() { return std::make_unique<posix_calls>(); }

std::vector<std::string> table_backups(const std::string& table_path) {
    posix_calls os;
    return dated_copy_paths(os, table_path);
}

std::string table_file_place(const std::string& table_path) { return locate_table(table_path).path; }

std::string table_record_path(const std::string& table_path) { return record_file_path(table_file_place(table_path)); }
