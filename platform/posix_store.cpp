// The high-score table as a POSIX file: read, locked, replaced.
//
// Replacing never writes into the file itself: the ten records go to a
// temporary file in the same folder (unnamed while it is written, where the
// system allows it), which is flushed to disk and then renamed over pfile.dat,
// so a reader (or a crash) sees the old file or the new one, never a torn one.
//
// Writers hold an fcntl write lock on pfile.dat while they read, merge and
// rename; since the rename puts a new file under the name, a writer that got
// the lock checks that the name still leads to the file it locked and starts
// again when it does not. Where no file exists there is nothing to lock: the
// first file is put in place with link(), which fails when another process
// created one meanwhile, and the merge starts again on that file.
//
// When pfile.dat is a symbolic link (one table shared by several folders),
// all of this happens at the file the link leads to, in that file's folder,
// so the link stays and the shared table is the one that changes.
#include "platform/posix_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using namespace kit;

namespace {

using kit::file_outcome;
using kit::store_fault;
using kit::store_result;
using kit::table_bytes;

// A table file is 2580 bytes; a file far larger is no table, and only its
// start is read.
constexpr std::size_t longest_read = 64 * 1024;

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
// symbolic links it starts, which need not exist yet.
struct file_place {
    std::string path;
    std::string folder;  // the folder that holds `path`
};

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

file_place locate_file(const std::string& name) {
    std::string path = name;
    // A loop of links ends after as many steps as the system follows; the
    // open then fails with ELOOP.
    for (int step = 0; step < 40; ++step) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
        std::string target(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
        target.resize(static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : folder_of(path) + "/" + target;
    }
    return {path, folder_of(path)};
}

void sync_folder(const file_place& place) {
    const int dir = ::open(place.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);  // some file systems cannot sync a folder; the rename stands anyway
    ::close(dir);
}

// The ten records written and flushed to disk beside pfile.dat, not yet under
// its name. Where the system allows it the file has no name at all until it
// is linked in, so a process killed while writing leaves nothing behind;
// elsewhere it is a temporary pfile.dat.XXXXXX, removed when it is not used.
// `name` is a path beside the file's place.
struct prepared_file {
    int fd = -1;
    std::string name;  // empty while the file has no name

    ~prepared_file() {
        if (fd >= 0) ::close(fd);
        if (!name.empty()) ::unlink(name.c_str());
    }
};

bool can_name_unnamed_files() { return ::access("/proc/self/fd", X_OK) == 0; }

store_result prepare_file(const file_place& place, const table_bytes& bytes, mode_t mode, prepared_file& file) {
    if (can_name_unnamed_files()) {
        file.fd = ::open(place.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (file.fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return failed(file_outcome::write_failed, errno);
    }
    if (file.fd < 0) {
        std::string name = place.path + ".XXXXXX";
        file.fd = ::mkstemp(name.data());
        if (file.fd < 0) return failed(file_outcome::write_failed, errno);
        file.name = name;
    }
    if (::fchmod(file.fd, mode) != 0 || !write_all(file.fd, bytes.data(), bytes.size()) || ::fsync(file.fd) != 0)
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
// pfile.dat.<host>.<process>.<n>. Only the holder of the lock makes such names.
std::string temporary_prefix(const file_place& place) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::size_t slash = place.path.rfind('/');
    return place.path.substr(slash == std::string::npos ? 0 : slash + 1) + "." + host + ".";
}

std::string beside(const file_place& place, const std::string& name) { return place.folder + "/" + name; }

// Under the lock, a temporary name of this machine whose process is gone is
// what a save killed between its link and its rename left behind.
void remove_stray_temporaries(const file_place& place, const std::string& prefix) {
    DIR* dir = ::opendir(place.folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (pid <= 0 || *end != '.') continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ::unlink(beside(place, name).c_str());
    }
    ::closedir(dir);
}

// Puts the table in place of the existing pfile.dat.
store_result replace_file(const file_place& place, const table_bytes& bytes, mode_t mode) {
    prepared_file file;
    const store_result prepared = prepare_file(place, bytes, mode, file);
    if (!prepared.ok()) return prepared;
    // An unnamed file gets a name only for the instant before the rename.
    const std::string prefix = temporary_prefix(place);
    for (int attempt = 0; file.name.empty(); ++attempt) {
        const std::string name = beside(place, prefix + std::to_string(::getpid()) + "." + std::to_string(attempt));
        const int error = link_as(file, name);
        if (error == 0) {
            file.name = name;
        } else if (error != EEXIST || attempt == 99) {
            return failed(file_outcome::write_failed, error);
        }
    }
    if (::rename(file.name.c_str(), place.path.c_str()) != 0) return failed(file_outcome::write_failed, errno);
    file.name.clear();
    sync_folder(place);
    remove_stray_temporaries(place, prefix);
    return {};
}

// Puts the first pfile.dat in place; `taken` when another process made one first.
store_result create_file(const file_place& place, const table_bytes& bytes, bool& taken) {
    taken = false;
    prepared_file file;
    const store_result prepared = prepare_file(place, bytes, new_file_mode(), file);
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
    sync_folder(place);
    return {};
}

bool lock_file(int fd, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    while (::fcntl(fd, F_SETLKW, &lock) != 0) {
        if (errno == EINTR) continue;
        // A network folder without a lock service: go on unlocked rather than lose the score.
        return errno == ENOLCK;
    }
    return true;
}

bool still_named(const file_place& place, int fd) {
    struct stat locked {
    }, named{};
    if (::fstat(fd, &locked) != 0 || ::lstat(place.path.c_str(), &named) != 0) return false;
    return locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

}  // namespace

store_result posix_table_store::read(table_bytes& bytes) {
    const file_place place = locate_file(path_);
    const int fd = ::open(place.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(errno == ENOENT ? file_outcome::missing : file_outcome::read_failed, errno);
    fd_closer guard{fd};
    return read_bytes(fd, bytes);
}

// The one way the file is changed: under the lock, optionally read it, let
// `change` decide, and replace the file when it gives new bytes.
store_result posix_table_store::update(const change_fn& change, bool read_first) {
    for (;;) {
        const file_place place = locate_file(path_);
        bool writable = true;
        int fd = ::open(place.path.c_str(), O_RDWR | O_CLOEXEC);
        int open_error = errno;
        if (fd < 0 && read_first && (open_error == EACCES || open_error == EROFS || open_error == EPERM)) {
            // A write-protected file can still be read; it fails only if it must change.
            writable = false;
            fd = ::open(place.path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0 && errno != ENOENT) return failed(file_outcome::read_failed, errno);
        }
        if (fd < 0) {
            if (errno == EINTR) continue;
            if (errno != ENOENT)
                return failed(read_first ? file_outcome::read_failed : file_outcome::write_failed, errno);
            const std::optional<table_bytes> bytes = change(std::nullopt);
            if (!bytes) return {};
            bool taken = false;
            const store_result created = create_file(place, *bytes, taken);
            if (taken) continue;
            return created;
        }
        fd_closer guard{fd};  // closing releases the lock, after the rename
        if (!lock_file(fd, writable ? F_WRLCK : F_RDLCK)) {
            return failed(read_first ? file_outcome::read_failed : file_outcome::write_failed, errno);
        }
        if (!still_named(place, fd)) continue;
        struct stat status {};
        if (::fstat(fd, &status) != 0) return failed(file_outcome::read_failed, errno);
        std::optional<table_bytes> current;
        if (read_first) {
            current.emplace();
            const store_result got = read_bytes(fd, *current);
            if (!got.ok()) return got;
        }
        const std::optional<table_bytes> bytes = change(current);
        if (!bytes) return {};
        if (!writable) return failed(file_outcome::write_failed, open_error);
        return replace_file(place, *bytes, status.st_mode & 07777);
    }
}
