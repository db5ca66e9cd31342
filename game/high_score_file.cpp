// The high-score file: pure encoding of the 258-byte records, and the thin
// POSIX wrapper that reads, replaces and merges pfile.dat in the current
// directory.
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
#include "game/high_score_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/console.h"

using namespace kit;

namespace {

int last_error = 0;

file_outcome failed(file_outcome outcome, int os_error) {
    last_error = os_error;
    return outcome;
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

file_outcome read_record(int fd, score_record& record) {
    record_bytes bytes{};
    const ssize_t n = read_full(fd, bytes.data(), bytes.size());
    if (n < 0) return failed(file_outcome::read_failed, errno);
    if (n < static_cast<ssize_t>(bytes.size())) return failed(file_outcome::too_short, 0);
    record = decode_score_record(bytes);
    return file_outcome::ok;
}

file_outcome read_table(int fd, high_score_table& table) {
    if (::lseek(fd, 0, SEEK_SET) < 0) return failed(file_outcome::read_failed, errno);
    for (auto& record : table) {
        const file_outcome outcome = read_record(fd, record);
        if (outcome != file_outcome::ok) return outcome;
    }
    return file_outcome::ok;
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

file_place locate_file() {
    std::string path = high_score_file_name;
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

file_outcome prepare_file(const file_place& place, const high_score_table& table, mode_t mode, prepared_file& file) {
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
    std::array<std::uint8_t, score_record_size * high_score_entries> bytes{};
    for (std::size_t k = 0; k < table.size(); ++k) {
        const record_bytes record = encode_score_record(table[k]);
        std::memcpy(bytes.data() + k * score_record_size, record.data(), record.size());
    }
    if (::fchmod(file.fd, mode) != 0 || !write_all(file.fd, bytes.data(), bytes.size()) || ::fsync(file.fd) != 0)
        return failed(file_outcome::write_failed, errno);
    return file_outcome::ok;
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
std::string temporary_prefix() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return std::string(high_score_file_name) + "." + host + ".";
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
file_outcome replace_file(const file_place& place, const high_score_table& table, mode_t mode) {
    prepared_file file;
    const file_outcome outcome = prepare_file(place, table, mode, file);
    if (outcome != file_outcome::ok) return outcome;
    // An unnamed file gets a name only for the instant before the rename.
    const std::string prefix = temporary_prefix();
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
    return file_outcome::ok;
}

// Puts the first pfile.dat in place; `taken` when another process made one first.
file_outcome create_file(const file_place& place, const high_score_table& table, bool& taken) {
    taken = false;
    prepared_file file;
    const file_outcome outcome = prepare_file(place, table, new_file_mode(), file);
    if (outcome != file_outcome::ok) return outcome;
    int error = link_as(file, place.path);
    if (error == EEXIST) {
        taken = true;
        return file_outcome::ok;
    }
    if (!file.name.empty() && (error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK)) {
        // A file system without hard links: rename, which cannot refuse an existing file.
        if (::rename(file.name.c_str(), place.path.c_str()) != 0) return failed(file_outcome::write_failed, errno);
        file.name.clear();
        error = 0;
    }
    if (error != 0) return failed(file_outcome::write_failed, error);
    sync_folder(place);
    return file_outcome::ok;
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

using table_change = std::function<bool(high_score_table& table, bool file_was_missing)>;

// The one way pfile.dat is changed: under the lock, optionally read the table,
// let `change` decide, and replace the file when it says so.
file_outcome change_file(const table_change& change, bool read_first) {
    for (;;) {
        const file_place place = locate_file();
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
            high_score_table table = default_high_score_table();
            if (!change(table, true)) return file_outcome::ok;
            bool taken = false;
            const file_outcome outcome = create_file(place, table, taken);
            if (taken) continue;
            return outcome;
        }
        fd_closer guard{fd};  // closing releases the lock, after the rename
        if (!lock_file(fd, writable ? F_WRLCK : F_RDLCK)) {
            return failed(read_first ? file_outcome::read_failed : file_outcome::write_failed, errno);
        }
        if (!still_named(place, fd)) continue;
        struct stat status {};
        if (::fstat(fd, &status) != 0) return failed(file_outcome::read_failed, errno);
        high_score_table table{};
        if (read_first) {
            const file_outcome outcome = read_table(fd, table);
            if (outcome != file_outcome::ok) return outcome;
        }
        if (!change(table, false)) return file_outcome::ok;
        if (!writable) return failed(file_outcome::write_failed, open_error);
        return replace_file(place, table, status.st_mode & 07777);
    }
}

}  // namespace

record_bytes encode_score_record(const score_record& record) {
    record_bytes bytes{};
    bytes[0] = static_cast<std::uint8_t>(record.score & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(record.score >> 8);
    const std::size_t length = record.name.size() < 255 ? record.name.size() : 255;
    bytes[2] = static_cast<std::uint8_t>(length);
    std::memcpy(bytes.data() + 3, record.name.data(), length);
    return bytes;
}

score_record decode_score_record(const record_bytes& bytes) {
    score_record record;
    record.score = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    record.name.assign(reinterpret_cast<const char*>(bytes.data() + 3), bytes[2]);
    return record;
}

high_score_table default_high_score_table() {
    // Nine scientists padded to ten characters, and one character of fiction.
    static constexpr const char* names[high_score_entries] = {
        "Newton    ", "Gauss     ", "Euler     ", "Archimedes", "Pascal    ",
        "Leibniz   ", "Kepler    ", "Fermat    ", "Descartes ", "Oliver Twist",
    };
    high_score_table table;
    for (int k = 0; k < high_score_entries; ++k)
        table[static_cast<std::size_t>(k)] = {static_cast<std::uint16_t>(900 - 40 * k), names[k]};
    return table;
}

high_score_reader::~high_score_reader() {
    if (fd >= 0) ::close(fd);
}

file_outcome open_high_score_file(high_score_reader& reader) {
    if (reader.fd >= 0) ::close(reader.fd);
    reader.records_read = 0;
    reader.fd = ::open(high_score_file_name, O_RDONLY | O_CLOEXEC);
    if (reader.fd < 0) return failed(errno == ENOENT ? file_outcome::missing : file_outcome::read_failed, errno);
    return file_outcome::ok;
}

file_outcome read_score_record(high_score_reader& reader, score_record& record) {
    if (reader.fd < 0) return failed(file_outcome::read_failed, EBADF);
    const file_outcome outcome = read_record(reader.fd, record);
    if (outcome == file_outcome::ok) ++reader.records_read;
    return outcome;
}

file_outcome load_high_score_table(high_score_table& table) {
    high_score_reader reader;
    file_outcome outcome = open_high_score_file(reader);
    for (auto& record : table) {
        if (outcome != file_outcome::ok) break;
        outcome = read_score_record(reader, record);
    }
    return outcome;
}

file_outcome save_high_score_table(const high_score_table& table) {
    return change_file(
        [&](high_score_table& file_table, bool) {
            file_table = table;
            return true;
        },
        false);
}

file_outcome update_high_score_table(const table_change& merge) { return change_file(merge, true); }

int last_file_os_error() { return last_error; }

int file_error_number(file_outcome outcome, int os_error) {
    const bool denied = os_error == EACCES || os_error == EPERM || os_error == EROFS;
    switch (outcome) {
        case file_outcome::ok:
            return 0;
        case file_outcome::missing:
            return error_file_not_found;
        case file_outcome::too_short:
            return error_disk_read;
        case file_outcome::read_failed:
            if (denied) return error_access_denied;
            if (os_error == ENOENT) return error_file_not_found;
            if (os_error == ENOTDIR) return error_path_not_found;
            return error_disk_read;
        case file_outcome::write_failed:
            if (denied) return error_access_denied;
            if (os_error == ENOENT || os_error == ENOTDIR) return error_path_not_found;
            return error_disk_write;
    }
    return error_disk_read;
}

std::string describe_file_failure(file_outcome outcome, int os_error) {
    const std::string name = std::string(high_score_file_name) + ": ";
    switch (outcome) {
        case file_outcome::ok:
            return name + "ok";
        case file_outcome::missing:
            return name + "not found";
        case file_outcome::too_short:
            return name + "fewer than ten records";
        case file_outcome::read_failed:
            return name + "cannot read: " + std::strerror(os_error);
        case file_outcome::write_failed:
            return name + "cannot write: " + std::strerror(os_error);
    }
    return name;
}
