// The high-score table as a POSIX file: read, locked, replaced.
//
// Replacing goes through a temporary file in the same folder (unnamed while
// it is written, where the system allows it), which is flushed to disk and
// then renamed over pfile.dat, so a reader (or a crash) sees the old file or
// the new one, never a torn one. The temporary file is given the table's
// owner, group and mode first. Where that cannot be done (the table belongs
// to another account or to a group of which this one is no member), or the
// folder forbids the rename (a sticky folder, a folder this account cannot
// write), the table is written in place instead, as one write of its 2580
// bytes followed by fsync: the file stays the same file, with its owner,
// group and mode. That gives up the guarantee against a crash of the machine
// in the middle of the write; the write is checked against the file-size
// limit and its space reserved first, so a full disk or `ulimit -f` leaves
// the table as it was.
//
// Writers hold an fcntl write lock on pfile.dat while they read, merge and
// write; since a rename puts a new file under the name, a writer that got
// the lock checks that the name still leads to the file it locked and starts
// again when it does not. Where no file exists there is nothing to lock: the
// first file is put in place with link(), which fails when another process
// created one meanwhile, and the merge starts again on that file. A writer
// may also ask not to wait: it then hears `busy` while another holds the lock.
//
// When pfile.dat is a symbolic link (one table shared by several folders),
// all of this happens at the file the link leads to, in that file's folder,
// so the link stays and the shared table is the one that changes. A link is
// followed only to a regular file: one that leads nowhere, to a device, a
// FIFO or a folder is refused, and nothing is created or written, so a link
// planted by someone else cannot make this program replace a file that is
// not a table.
//
// Beside the table (at the end of any link) a record file, pfile.csv, takes
// one line per change that asks for it, appended under the same lock.
#include "platform/terminal/posix_store.h"

#include <dirent.h>
#include <fcntl.h>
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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace kit;

namespace {

using kit::file_outcome;
using kit::store_fault;
using kit::store_result;
using kit::table_bytes;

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

store_result failed(file_outcome outcome, int os_error) {
    return {outcome, fault_of(os_error), std::strerror(os_error)};
}

struct fd_closer {
    int fd;
    ~fd_closer() {
        if (fd >= 0) ::close(fd);
    }
};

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

store_result read_bytes(int fd, table_bytes& bytes) {
    if (::lseek(fd, 0, SEEK_SET) < 0) return failed(file_outcome::read_failed, errno);
    bytes.assign(longest_read, 0);
    const ssize_t n = read_full(fd, bytes.data(), bytes.size());
    if (n < 0) return failed(file_outcome::read_failed, errno);
    bytes.resize(static_cast<std::size_t>(n));
    return {};
}

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Where pfile.dat really is: the name itself, or the end of the chain of
// symbolic links it starts, which need not exist.
struct file_place {
    std::string path;
    std::string folder;   // the folder that holds `path`
    bool linked = false;  // reached through a symbolic link
};

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

file_place locate_file(const std::string& name) {
    file_place place{name, folder_of(name), false};
    // A loop of links ends after as many steps as the system follows; the
    // open then fails with ELOOP.
    for (int step = 0; step < 40; ++step) {
        struct stat status {};
        if (::lstat(place.path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
        std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(place.path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
        target.resize(static_cast<std::size_t>(n));
        place.path = target.front() == '/' ? target : folder_of(place.path) + "/" + target;
        place.linked = true;
    }
    place.folder = folder_of(place.path);
    return place;
}

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

store_result refused(const std::string& reason) { return {file_outcome::refused, store_fault::access_denied, reason}; }

// Whether the file at `place` (whose status is `status`) may be read and
// changed under the rules of `request`; an empty reason when it may.
std::string refusal_for(const file_place& place, const struct stat& status, const update_request& request) {
    if (!S_ISREG(status.st_mode))
        return std::string(place.linked ? "the symbolic link leads to " : "it is ") + kind_of(status.st_mode) +
               ", not a table file";
    if (place.linked && request.linked_size != 0 && static_cast<std::size_t>(status.st_size) != request.linked_size)
        return "the symbolic link leads to a file of " + std::to_string(status.st_size) + " bytes, not a table";
    return {};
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

void sync_folder(const std::string& folder) {
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);  // some file systems cannot sync a folder; the rename stands anyway
    ::close(dir);
}

// Whether a file of `size` bytes can be written under the file-size limit
// (`ulimit -f`); beyond it the write would stop part-way.
bool within_size_limit(std::size_t size) {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
    return static_cast<rlim_t>(size) <= limit.rlim_cur;
}

// Bytes written and flushed to disk beside a file, not yet under its name.
// Where the system allows it the file has no name at all until it is linked
// in, so a process killed while writing leaves nothing behind; elsewhere it
// is a temporary <name>.XXXXXX, removed when it is not used.
struct prepared_file {
    int fd = -1;
    std::string name;  // empty while the file has no name

    ~prepared_file() {
        if (fd >= 0) ::close(fd);
        if (!name.empty()) ::unlink(name.c_str());
    }
};

bool can_name_unnamed_files() { return ::access("/proc/self/fd", X_OK) == 0; }

// The temporary file for `path` in `folder`, created with `mode`; the owner,
// group and contents are set by the caller.
store_result open_temporary(const std::string& folder, const std::string& path, mode_t mode, prepared_file& file) {
    if (can_name_unnamed_files()) {
        file.fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (file.fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return failed(file_outcome::write_failed, errno);
    }
    if (file.fd < 0) {
        std::string name = path + ".XXXXXX";
        file.fd = ::mkstemp(name.data());
        if (file.fd < 0) return failed(file_outcome::write_failed, errno);
        file.name = name;
    }
    if (::fchmod(file.fd, mode) != 0) return failed(file_outcome::write_failed, errno);
    return {};
}

store_result fill_temporary(const prepared_file& file, const table_bytes& bytes) {
    if (!within_size_limit(bytes.size())) return failed(file_outcome::write_failed, EFBIG);
    if (!write_all(file.fd, bytes.data(), bytes.size()) || ::fsync(file.fd) != 0)
        return failed(file_outcome::write_failed, errno);
    return {};
}

// Links the prepared file under the path `target`; the error is EEXIST when the name is taken.
int link_as(const prepared_file& file, const std::string& target) {
    const int result = file.name.empty() ? ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(file.fd)).c_str(),
                                                    AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW)
                                         : ::link(file.name.c_str(), target.c_str());
    return result == 0 ? 0 : errno;
}

// The name an unnamed file takes for the instant before its rename:
// <name>.<host>.<process>.<n>. Only the holder of the lock makes such names.
std::string temporary_prefix(const std::string& path) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return base_of(path) + "." + host + ".";
}

std::string beside(const std::string& folder, const std::string& name) { return folder + "/" + name; }

// Under the lock, a temporary name of this machine whose process is gone is
// what a save killed between its link and its rename left behind.
void remove_stray_temporaries(const std::string& folder, const std::string& prefix) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || *end != '.') continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(beside(folder, name).c_str());
    }
    ::closedir(dir);
}

// Gives the prepared file a name for the instant before its rename.
store_result name_temporary(prepared_file& file, const std::string& folder, const std::string& prefix) {
    for (int attempt = 0; file.name.empty(); ++attempt) {
        const std::string name = beside(folder, prefix + std::to_string(::getpid()) + "." + std::to_string(attempt));
        const int error = link_as(file, name);
        if (error == 0) {
            file.name = name;
        } else if (error != EEXIST || attempt == 99) {
            return failed(file_outcome::write_failed, error);
        }
    }
    return {};
}

// Why a replacement by rename cannot be used, so the table is written in place.
bool forbids_rename(int os_error) { return os_error == EACCES || os_error == EPERM; }

// What a replacement by rename did: the file was replaced, failed, or could
// not keep the table's owner, group or mode or get past the folder.
enum class rename_result { replaced, failed, must_write_in_place };

// An access control list on the table grants what its mode does not show; a
// new file would not have it.
bool has_access_list(int fd) { return ::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) >= 0; }

// Replaces the file `path` (open as `fd`, status `old`) by `bytes` through a
// temporary file with the same owner, group and mode.
rename_result replace_by_rename(const std::string& path, int fd, const struct stat& old, const table_bytes& bytes,
                                store_result& result) {
    if (has_access_list(fd)) return rename_result::must_write_in_place;
    const std::string folder = folder_of(path);
    const mode_t mode = old.st_mode & 07777;
    prepared_file file;
    result = open_temporary(folder, path, mode, file);
    if (!result.ok()) return forbids_rename(errno) ? rename_result::must_write_in_place : rename_result::failed;
    // Owner and group first: changing them may clear the setgid bit, which
    // the mode then puts back where it may.
    struct stat made {};
    if (::fstat(file.fd, &made) != 0) {
        result = failed(file_outcome::write_failed, errno);
        return rename_result::failed;
    }
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(file.fd, old.st_uid, old.st_gid) != 0)
        return rename_result::must_write_in_place;
    if (::fchmod(file.fd, mode) != 0 || ::fstat(file.fd, &made) != 0 || made.st_uid != old.st_uid ||
        made.st_gid != old.st_gid || (made.st_mode & 07777) != mode)
        return rename_result::must_write_in_place;
    result = fill_temporary(file, bytes);
    if (!result.ok()) return rename_result::failed;
    // An unnamed file gets a name only for the instant before the rename.
    const std::string prefix = temporary_prefix(path);
    result = name_temporary(file, folder, prefix);
    if (!result.ok()) return forbids_rename(errno) ? rename_result::must_write_in_place : rename_result::failed;
    if (::rename(file.name.c_str(), path.c_str()) != 0) {
        const int error = errno;
        result = failed(file_outcome::write_failed, error);
        return forbids_rename(error) ? rename_result::must_write_in_place : rename_result::failed;
    }
    file.name.clear();
    sync_folder(folder);
    remove_stray_temporaries(folder, prefix);
    result = {};
    return rename_result::replaced;
}

// Writes `bytes` over the open file `fd` (whose size is `old_size`): one
// write, then the file cut to its length and flushed. The limit and the space
// are checked first, so that a failure leaves the old bytes; should the write
// still stop part-way, the old bytes (when they were read) are put back.
store_result write_in_place(int fd, const table_bytes& bytes, off_t old_size, const table_bytes* old) {
    if (!within_size_limit(bytes.size())) return failed(file_outcome::write_failed, EFBIG);
    const off_t size = static_cast<off_t>(bytes.size());
    if (size > old_size && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && (errno == ENOSPC || errno == EDQUOT))
        return failed(file_outcome::write_failed, errno);
    ssize_t n;
    do {
        n = ::pwrite(fd, bytes.data(), bytes.size(), 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0 || static_cast<std::size_t>(n) != bytes.size()) {
        store_result result = failed(file_outcome::write_failed, n < 0 ? errno : ENOSPC);
        const bool restored =
            n > 0 && old && ::pwrite(fd, old->data(), old->size(), 0) == static_cast<ssize_t>(old->size());
        if (restored && ::ftruncate(fd, old_size) == 0) ::fsync(fd);
        return result;
    }
    if ((old_size > size && ::ftruncate(fd, size) != 0) || ::fsync(fd) != 0)
        return failed(file_outcome::write_failed, errno);
    return {};
}

// Writes `bytes` (the old table) as `copy`, replacing an older file of that
// name: the copy is put in place by rename, which replaces a link of that
// name itself, never what it leads to.
store_result write_copy(const std::string& path, const std::string& copy, const struct stat& old,
                        const table_bytes& bytes) {
    prepared_file file;
    store_result result = open_temporary(folder_of(path), copy, old.st_mode & 0666, file);
    if (result.ok()) result = fill_temporary(file, bytes);
    if (result.ok()) result = name_temporary(file, folder_of(path), temporary_prefix(copy));
    if (result.ok()) {
        if (::rename(file.name.c_str(), copy.c_str()) == 0)
            file.name.clear();
        else
            result = failed(file_outcome::write_failed, errno);
    }
    if (!result.ok()) result.reason = "cannot keep the old table as " + base_of(copy) + ": " + result.reason;
    return result;
}

// Whether `name` is a dated backup of the table named `base`: <base>.YYYY-MM-DD-HHMMSS~.
bool is_dated_backup(const std::string& base, const std::string& name) {
    constexpr std::string_view shape = "9999-99-99-999999";
    if (name.size() != base.size() + 1 + shape.size() + 1 || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.' || name.back() != '~')
        return false;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        const char c = name[base.size() + 1 + k];
        if (shape[k] == '9' ? (c < '0' || c > '9') : c != shape[k]) return false;
    }
    return true;
}

// Keeps the old table as <path>~ and, with the request's stamp, as
// <path>.<stamp>~, of which the newest `backups_kept` stay. With a stamp,
// the dated copy is enough where the "~" one cannot be replaced (it belongs
// to another account in a sticky folder). `kept_as` names the copy kept.
store_result keep_old_copy(const std::string& path, const struct stat& old, const table_bytes& bytes,
                           const update_request& request, std::string& kept_as) {
    if (request.backup_stamp.empty()) {
        kept_as = path + "~";
        return write_copy(path, kept_as, old, bytes);
    }
    const std::string dated = path + "." + request.backup_stamp + "~";
    store_result result = write_copy(path, dated, old, bytes);
    if (!result.ok()) return result;
    kept_as = dated;
    write_copy(path, path + "~", old, bytes);
    std::vector<std::string> backups = table_backups(path);
    for (std::size_t k = static_cast<std::size_t>(request.backups_kept > 0 ? request.backups_kept : 1);
         k < backups.size(); ++k)
        ::unlink(backups[k].c_str());
    return result;
}

// Takes the record file's own lock, trying for about a second: the record is
// also written where the table's lock could not be had (a game that made the
// first table), and two appenders must not both see an empty file and write
// its header twice. A record that cannot be locked is not written.
bool lock_record_file(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::fcntl(fd, F_SETLK, &lock) == 0) return true;
        if (errno == ENOLCK) return true;  // a folder without a lock service: append unlocked
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
        const timespec pause{0, 50'000'000};
        ::nanosleep(&pause, nullptr);
    }
    return false;
}

// Appends the request's record line to the record file beside `path`,
// starting a new or empty file with the header, under the record file's own
// lock. Never follows a link and writes only into a regular file.
bool append_line(const std::string& path, const std::string& line, const std::string& header);

bool append_request_record(const std::string& path, const update_request& request) {
    if (request.record_line.empty()) return false;
    return append_line(path, request.record_line, request.record_header);
}

bool append_line(const std::string& path, const std::string& line, const std::string& header) {
    const std::string record = record_file_path(path);
    constexpr int access = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const mode_t mode = mode_for_new_file(folder_of(path));
    int fd = ::open(record.c_str(), access | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
        ::fchmod(fd, mode);  // the umask does not take the group's write away
    } else if (errno == EEXIST) {
        fd = ::open(record.c_str(), access);
    }
    if (fd < 0) return false;
    fd_closer guard{fd};  // closing releases the record file's lock
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !lock_record_file(fd)) return false;
    if (::fstat(fd, &status) != 0) return false;
    const std::string text = (status.st_size == 0 ? header : std::string()) + line;
    if (!within_size_limit(static_cast<std::size_t>(status.st_size) + text.size())) return false;
    return write_all(fd, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Puts the first file in place at `place`; `taken` when another process made one first.
store_result create_file(const file_place& place, const table_bytes& bytes, bool& taken) {
    taken = false;
    prepared_file file;
    store_result prepared = open_temporary(place.folder, place.path, mode_for_new_file(place.folder), file);
    if (prepared.ok()) prepared = fill_temporary(file, bytes);
    if (!prepared.ok()) return prepared;
    int error = link_as(file, place.path);
    if (error == EEXIST) {
        taken = true;
        return {};
    }
    if (!file.name.empty() && (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK)) {
        // A file system without hard links: rename, which cannot refuse an existing file.
        if (::rename(file.name.c_str(), place.path.c_str()) != 0) return failed(file_outcome::write_failed, errno);
        file.name.clear();
        error = 0;
    }
    if (error != 0) return failed(file_outcome::write_failed, error);
    sync_folder(place.folder);
    return {};
}

enum class lock_result { locked, busy, failed };

lock_result lock_file(int fd, short type, bool wait) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    while (::fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock) != 0) {
        if (errno == EINTR) continue;
        if (!wait && (errno == EAGAIN || errno == EACCES)) return lock_result::busy;
        // A network folder without a lock service: go on unlocked rather than lose the score.
        return errno == ENOLCK ? lock_result::locked : lock_result::failed;
    }
    return lock_result::locked;
}

bool still_named(const file_place& place, int fd) {
    struct stat locked {
    }, named{};
    if (::fstat(fd, &locked) != 0 || ::lstat(place.path.c_str(), &named) != 0) return false;
    return locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

// Opens the regular file at `place` without following a link there (a link
// put there meanwhile makes the caller start again) and without blocking on
// a FIFO; -1 with errno set otherwise.
int open_regular(const file_place& place, int access) {
    const int fd = ::open(place.path.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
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

std::vector<std::string> table_backups(const std::string& table_path) {
    const std::string folder = folder_of(table_path), base = base_of(table_path);
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (is_dated_backup(base, entry->d_name)) names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.rbegin(), names.rend());  // the stamps sort as they read: newest first
    const std::string prefix = table_path.substr(0, table_path.size() - base.size());
    for (std::string& name : names) name.insert(0, prefix);
    return names;
}

std::string record_file_path(const std::string& table_path) {
    const std::string suffix = ".dat";
    const std::string base = base_of(table_path);
    const std::string stem =
        base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0
            ? table_path.substr(0, table_path.size() - suffix.size())
            : table_path;
    return stem + ".csv";
}

// The one way the file is changed: under the lock, optionally read it, let
// `change` decide, and replace the file when it gives new bytes.
store_result posix_table_store::update(const change_fn& change, const update_request& request) {
    const bool read_first = request.read_first || request.keep_old;
    const auto noted = [&](store_result result) {
        if (result.ok()) {
            result.record_written = append_request_record(last_place_, request);
            if (!request.record_line.empty() && !result.record_written) result.record_failure = "not written";
        }
        return result;
    };
    for (int attempt = 0;; ++attempt) {
        const file_place place = locate_file(path_);
        last_place_ = place.path;
        struct stat status {};
        if (::lstat(place.path.c_str(), &status) != 0) {
            if (errno != ENOENT)
                return failed(read_first ? file_outcome::read_failed : file_outcome::write_failed, errno);
            // A link that leads nowhere is never followed to create a file.
            if (place.linked) return refused("the symbolic link leads nowhere (" + place.path + ")");
            const table_change decided = change(std::nullopt);
            store_result created;
            created.table = table_state::absent;
            if (decided.verdict != file_outcome::ok) return {decided.verdict, store_fault::none, decided.reason};
            if (decided.bytes) {
                bool taken = false;
                created = create_file(place, *decided.bytes, taken);
                if (taken) continue;
                created.table = created.ok() ? table_state::replaced : table_state::absent;
            }
            return noted(created);
        }
        if (const std::string refusal = refusal_for(place, status, request); !refusal.empty()) return refused(refusal);

        bool writable = true;
        int fd = open_regular(place, O_RDWR);
        const int open_error = errno;
        if (fd < 0 && read_first && (open_error == EACCES || open_error == EROFS || open_error == EPERM)) {
            // A write-protected file can still be read; it fails only if it must change.
            writable = false;
            fd = open_regular(place, O_RDONLY);
        }
        if (fd < 0) {
            if ((errno == ENOENT || errno == ELOOP || errno == EINTR) && attempt < 100) continue;
            return failed(read_first ? file_outcome::read_failed : file_outcome::write_failed, errno);
        }
        fd_closer guard{fd};  // closing releases the lock, after the rename
        switch (lock_file(fd, writable ? F_WRLCK : F_RDLCK, request.wait_for_lock)) {
            case lock_result::locked:
                break;
            case lock_result::busy:
                return {file_outcome::busy, store_fault::access_denied, "the table is in use by another program"};
            case lock_result::failed:
                return failed(read_first ? file_outcome::read_failed : file_outcome::write_failed, errno);
        }
        if (!still_named(place, fd)) continue;
        if (::fstat(fd, &status) != 0) return failed(file_outcome::read_failed, errno);
        if (const std::string refusal = refusal_for(place, status, request); !refusal.empty()) return refused(refusal);
        std::optional<found_table> current;
        if (read_first) {
            current.emplace();
            store_result got = read_bytes(fd, current->bytes);
            if (!got.ok()) return got;
            current->size = static_cast<std::uint64_t>(status.st_size);
        }
        const table_change decided = change(current);
        if (decided.verdict != file_outcome::ok) return {decided.verdict, store_fault::none, decided.reason};
        store_result result;
        bool kept = false;
        std::string kept_as;
        if (decided.bytes) {
            if (!writable) return failed(file_outcome::write_failed, open_error);
            if (request.keep_old) {
                result = keep_old_copy(place.path, status, current->bytes, request, kept_as);
                kept = result.ok();
            }
            if (result.ok() &&
                replace_by_rename(place.path, fd, status, *decided.bytes, result) == rename_result::must_write_in_place)
                result = write_in_place(fd, *decided.bytes, status.st_size, current ? &current->bytes : nullptr);
            if (result.ok()) result.table = table_state::replaced;
        }
        if (kept) {
            result.kept_old = true;
            result.kept_as = kept_as;
        }
        return noted(result);
    }
}

store_result posix_table_store::append_record(const std::string& line, const std::string& header) {
    store_result result;
    const file_place place = locate_file(path_);
    result.record_written = append_line(place.path, line, header);
    if (!result.record_written) result.record_failure = "not written";
    return result;
}

open_table_store::~open_table_store() {
    if (table_fd_ >= 0) ::close(table_fd_);
    if (record_fd_ >= 0) ::close(record_fd_);
}

namespace {

// Releases the lock taken on `fd` (the descriptor stays open).
struct lock_release {
    int fd;
    ~lock_release() {
        struct flock lock {};
        lock.l_type = F_UNLCK;
        lock.l_whence = SEEK_SET;
        ::fcntl(fd, F_SETLK, &lock);
    }
};

}  // namespace

bool open_table_store::append_to_record(const std::string& line, const std::string& header) {
    if (record_fd_ < 0 || line.empty()) return false;
    if (!lock_record_file(record_fd_)) return false;
    const lock_release release{record_fd_};
    struct stat status {};
    if (::fstat(record_fd_, &status) != 0) return false;
    const std::string text = (status.st_size == 0 ? header : std::string()) + line;
    if (!within_size_limit(static_cast<std::size_t>(status.st_size) + text.size())) return false;
    return write_all(record_fd_, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

store_result open_table_store::update(const change_fn& change, const update_request& request) {
    switch (lock_file(table_fd_, F_WRLCK, request.wait_for_lock)) {
        case lock_result::locked:
            break;
        case lock_result::busy:
            return {file_outcome::busy, store_fault::access_denied, "the table is in use by another program"};
        case lock_result::failed:
            return failed(file_outcome::read_failed, errno);
    }
    const lock_release release{table_fd_};
    struct stat status {};
    if (::fstat(table_fd_, &status) != 0) return failed(file_outcome::read_failed, errno);
    if (!still_named({path_, folder_of(path_), false}, table_fd_))
        return {file_outcome::write_failed, store_fault::other,
                "the class table was replaced by another file; start the tutor again"};
    std::optional<found_table> current;
    if (request.read_first || request.keep_old) {
        current.emplace();
        store_result got = read_bytes(table_fd_, current->bytes);
        if (!got.ok()) return got;
        current->size = static_cast<std::uint64_t>(status.st_size);
    }
    const table_change decided = change(current);
    if (decided.verdict != file_outcome::ok) return {decided.verdict, store_fault::none, decided.reason};
    store_result result;
    if (decided.bytes && request.keep_old && current) {
        std::string kept_as;
        result = keep_old_copy(path_, status, current->bytes, request, kept_as);
        if (!result.ok()) return result;
        result.kept_old = true;
        result.kept_as = kept_as;
    }
    if (decided.bytes) {
        store_result written =
            write_in_place(table_fd_, *decided.bytes, status.st_size, current ? &current->bytes : nullptr);
        if (!written.ok()) return written;
        result.table = table_state::replaced;
    }
    if (!request.record_line.empty()) {
        result.record_written = append_to_record(request.record_line, request.record_header);
        if (!result.record_written) result.record_failure = "not written";
    }
    return result;
}

store_result open_table_store::append_record(const std::string& line, const std::string& header) {
    store_result result;
    result.record_written = append_to_record(line, header);
    if (!result.record_written) result.record_failure = "not written";
    return result;
}
