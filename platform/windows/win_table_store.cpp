// The table's file calls on Windows; the save itself is
// platform/common/file_table_store.
//
// Replacing never writes into the file itself: the bytes go to a temporary
// file beside it (pfile.dat.<computer>.<process>.<n>.tmp, made only where no
// file is, the next n where one is), which is flushed and
// then moved over pfile.dat with MoveFileExW (write-through, so the folder
// needs no flush of its own), so that a reader sees the old file or the new
// one, never a torn one.
//
// The lock is a LockFileEx lock on one byte far beyond the end of the file:
// Windows locks are mandatory, and a lock on the data would stop readers. The
// same file is the same volume and file index. A link is followed as the
// system follows it.
//
// The rules of the Linux edition: a read-only table (the attribute, which
// wine as root would not enforce on the open) is never written and never
// moved aside, its save refused with the system's "access denied"; a folder
// of the table's name is refused as a folder; a table another program holds
// open without sharing it (a backup tool, an editor) is `busy`, waited out as
// a held lock is. The record file gets Windows line ends, and a new one the
// byte-order mark of UTF-8, by which spreadsheets read it as UTF-8; one that
// a spreadsheet holds open without sharing is tried for a second; the lines
// it keeps out wait in pfile.csv.waiting beside it until it takes them.
//
// Every handle on the table shares reading, writing and deleting, so that a
// file open elsewhere can still be replaced. Where the system will not move a
// file over one that is open (Windows without POSIX renames, network
// servers, wine), the locked file is first moved aside, still locked
// (pfile.dat.<computer>.<process>.<n>.old), and deleted once the new one is in
// place. A program that finds no file but such a file aside waits for its
// lock: then the new file is in place, or, when the program that moved it
// stopped on the way, the file aside goes back under the name.
#include "platform/windows/win_table_store.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using kit::store_fault;
using kit::table_bytes;
using namespace table_files;

namespace {

// A table file is 2580 bytes; a file far larger is no table, and only its
// start is read.
constexpr DWORD longest_read = 64 * 1024;
// The lines waiting for the record are read whole, up to a term of a class's lines.
constexpr LONGLONG longest_waiting_read = 16 * 1024 * 1024;
// The byte that the lock covers: far beyond any table.
constexpr DWORD lock_offset_high = 0x7FFFFFFF;
// Temporary files older than this are what a program that stopped left behind.
constexpr ULONGLONG stray_age_100ns = 10ULL * 60 * 10'000'000;

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

store_fault fault_of(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return store_fault::access_denied;
        case ERROR_FILE_NOT_FOUND:
            return store_fault::not_found;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
            return store_fault::path_not_found;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return store_fault::no_space;
        default:
            return store_fault::other;
    }
}

// The system's message for `error`, without its line end.
std::string message_of(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message = length && text ? std::wstring(text, length) : L"";
    if (text) LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty()) message = L"error " + std::to_wstring(error);
    return utf8_of(message);
}

failure failure_of(DWORD error) { return {fault_of(error), message_of(error)}; }

// Another program has the file open without sharing it, or holds a lock on its bytes.
bool unshared(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

DWORD attributes_of(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool read_only(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(file, &information) && (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY);
}

// Deletes a file of ours, a read-only one too.
void remove_file(const std::wstring& path) {
    if (DeleteFileW(path.c_str())) return;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

// The record's text with Windows line ends.
table_bytes with_crlf(const table_bytes& text) {
    table_bytes bytes;
    for (const std::uint8_t c : text) {
        if (c == '\n' && (bytes.empty() || bytes.back() != '\r')) bytes.push_back('\r');
        bytes.push_back(c);
    }
    return bytes;
}

constexpr std::uint8_t utf8_mark[] = {0xEF, 0xBB, 0xBF};
// A record file that another program holds open is tried this often, this far apart.
constexpr int record_open_attempts = 20;
constexpr DWORD record_open_retry_ms = 50;
maybe_failure failed_with(DWORD error) { return failure_of(error); }

struct handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    handle() = default;
    explicit handle(HANDLE value) : h(value) {}
    handle(const handle&) = delete;
    handle& operator=(const handle&) = delete;
    handle(handle&& other) noexcept : h(other.h) { other.h = INVALID_HANDLE_VALUE; }
    ~handle() { close(); }
    void close() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    }
    bool valid() const { return h != INVALID_HANDLE_VALUE; }
};

HANDLE open_file(const std::wstring& path, DWORD access) {
    return CreateFileW(path.c_str(), access, share_all, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool write_all(HANDLE file, const table_bytes& bytes) {
    DWORD done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        if (!WriteFile(file, bytes.data() + done, static_cast<DWORD>(bytes.size()) - done, &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    return true;
}

std::wstring computer_name() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size)) return L"pc";
    return name;
}

// pfile.dat.<computer>.<process>.<n>.<kind>, the n-th try at a name beside
// the table. A name is taken only where no file is (CREATE_NEW, a move that
// replaces nothing), and the next n tried where one is: PCs cloned from one
// image may share the computer's name and a process number, and a file
// aside that its save deleted keeps its name until the save closes it.
std::wstring beside(const std::wstring& path, const wchar_t* kind, int n) {
    return path + L"." + computer_name() + L"." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(n) +
           L"." + kind;
}
constexpr int most_names_beside = 1000;

// Whether `error`, making `name`, says that the name is taken: by a file, or
// by a file deleted that is still open, which the system answers as access
// denied (as it answers a folder where nobody may make a file, at every name).
bool name_taken(const std::wstring& name, DWORD error) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return true;
    if (error != ERROR_ACCESS_DENIED) return false;
    if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD looked = GetLastError();
    return looked != ERROR_FILE_NOT_FOUND && looked != ERROR_PATH_NOT_FOUND;
}

// The files pfile.dat.*.<kind> beside the table, with their last write times.
template <typename Visit>
void each_beside(const std::wstring& path, const wchar_t* kind, Visit visit) {
    const std::size_t slash = path.find_last_of(L"\\/:");
    const std::wstring folder = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((path + L".*." + kind).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const ULONGLONG written =
            (static_cast<ULONGLONG>(found.ftLastWriteTime.dwHighDateTime) << 32) | found.ftLastWriteTime.dwLowDateTime;
        visit(folder + found.cFileName, written);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

ULONGLONG now_100ns() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// Under the lock: the temporary files that stopped programs left behind go.
void remove_strays(const std::wstring& path) {
    const ULONGLONG now = now_100ns();
    for (const wchar_t* kind : {L"tmp", L"old"})
        each_beside(path, kind, [&](const std::wstring& name, ULONGLONG written) {
            if (now > written && now - written > stray_age_100ns) remove_file(name);
        });
}

bool lock_file(HANDLE file, bool exclusive, DWORD& error);

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// When the name is free because a save has moved the table aside: waits
// until every such save is done (its lock on its file aside is released).
// When the name is still free then, the saves stopped before their new
// table was in place, and the newest file aside goes back under the name.
// True when the caller should look again.
bool wait_out_replacement(const std::wstring& path) {
    struct aside_file {
        std::wstring name;
        ULONGLONG written;
    };
    const auto list = [&] {
        std::vector<aside_file> aside;
        each_beside(path, L"old", [&](const std::wstring& name, ULONGLONG written) {
            aside.push_back({name, written});
        });
        std::sort(aside.begin(), aside.end(),
                  [](const aside_file& a, const aside_file& b) { return a.written > b.written; });
        return aside;
    };
    const std::vector<aside_file> waiting = list();
    if (waiting.empty()) return exists(path);
    for (const aside_file& a : waiting) {
        // A file aside that its save has deleted can no longer be opened.
        handle file(open_file(a.name, GENERIC_READ));
        DWORD error = 0;
        if (file.valid()) lock_file(file.h, true, error);
    }
    if (exists(path)) return true;
    // Only a save that holds the table at the name moves it aside: with the
    // name free, a file aside still locked is a save that is still going on
    // (one that began meanwhile), and the caller comes back to wait for it.
    const std::vector<aside_file> left = list();
    std::vector<handle> held;
    for (const aside_file& a : left) {
        held.emplace_back(open_file(a.name, GENERIC_READ));
        if (!held.back().valid()) continue;
        OVERLAPPED at{};
        at.OffsetHigh = lock_offset_high;
        if (!LockFileEx(held.back().h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return true;
    }
    for (const aside_file& a : left)
        if (MoveFileExW(a.name.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    return exists(path);
}

// Whether the name still leads to the file `locked` is open on.
bool still_named(const std::wstring& path, HANDLE locked) {
    handle named(open_file(path, 0));
    if (!named.valid()) return false;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    if (!GetFileInformationByHandle(locked, &a) || !GetFileInformationByHandle(named.h, &b)) return false;
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

bool lock_file(HANDLE file, bool exclusive, DWORD& error) {
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = lock_offset_high;
    if (LockFileEx(file, exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &at)) return true;
    error = GetLastError();
    // A network folder without locks: go on unlocked rather than lose the score.
    return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION;
}

// The lock at once or not at all: false with `busy` when another program holds it.
bool try_lock_file(HANDLE file, bool exclusive, bool& busy, DWORD& error) {
    OVERLAPPED at{};
    at.OffsetHigh = lock_offset_high;
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    if (LockFileEx(file, flags, 0, 1, 0, &at)) return true;
    error = GetLastError();
    busy = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
    return !busy && (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION);
}

std::wstring base_of(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/:");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string utf8_of(const std::wstring& text) {
    if (text.empty()) return {};
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wide_of(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

std::wstring record_file_path(const std::wstring& table_path) {
    const std::wstring suffix = L".dat";
    const std::wstring base = base_of(table_path);
    const bool dat =
        base.size() > suffix.size() && _wcsicmp(base.c_str() + base.size() - suffix.size(), suffix.c_str()) == 0;
    return (dat ? table_path.substr(0, table_path.size() - suffix.size()) : table_path) + L".csv";
}

// The one way the file is changed: under the lock, optionally read it, let
// `change` decide, and replace the file when it gives new bytes.
namespace {

class win_calls : public os_calls {
   public:
    place locate(const std::string& name) override { return {name, false}; }

    opened open_table(const place& where, bool may_read_only) override {
        const std::wstring path = wide_of(where.path);
        opened result;
        handle file(open_file(path, GENERIC_READ | GENERIC_WRITE));
        DWORD error = file.valid() ? 0 : GetLastError();
        if (file.valid() && read_only(file.h)) {
            // Opened for writing all the same (by an administrator under wine): as
            // Windows would have refused it.
            file.close();
            error = ERROR_ACCESS_DENIED;
        }
        if (!file.valid() && error == ERROR_ACCESS_DENIED) {
            const DWORD attributes = attributes_of(path);
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                result.kind = opened::refused;
                result.why = {store_fault::access_denied, "it is a folder, not a table file"};
                return result;
            }
        }
        if (!file.valid() && unshared(error)) {
            result.kind = opened::busy;
            result.why = failure_of(error);
            return result;
        }
        if (!file.valid() && may_read_only && error == ERROR_ACCESS_DENIED) {
            // A write-protected file can still be read; it fails only if it must change.
            result.writable = false;
            result.why = failure_of(error);
            file.h = open_file(path, GENERIC_READ);
            error = file.valid() ? 0 : GetLastError();
            if (!file.valid() && unshared(error)) {
                result.kind = opened::busy;
                return result;
            }
        }
        if (file.valid()) {
            result.kind = opened::file;
            result.ref = reinterpret_cast<file_ref>(file.h);
            file.h = INVALID_HANDLE_VALUE;
            return result;
        }
        result.why = failure_of(error);
        if (error != ERROR_FILE_NOT_FOUND) return result;
        result.kind = wait_out_replacement(path) ? opened::again : opened::missing;
        return result;
    }

    lock_kind lock(file_ref file, bool exclusive, bool wait, failure& why) override {
        DWORD error = 0;
        bool busy = false;
        const bool locked = wait ? lock_file(handle_of(file), exclusive, error)
                                 : try_lock_file(handle_of(file), exclusive, busy, error);
        if (busy) return lock_kind::busy;
        if (locked) return lock_kind::locked;
        why = failure_of(error);
        return lock_kind::failed;
    }

    bool same_file(const place& where, file_ref file) override {
        return still_named(wide_of(where.path), handle_of(file));
    }

    maybe_failure read_all(file_ref file, kit::found_table& found) override {
        const HANDLE h = handle_of(file);
        LARGE_INTEGER start{}, size{};
        if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN) || !GetFileSizeEx(h, &size))
            return failed_with(GetLastError());
        // The lines waiting beside a record are read whole.
        const DWORD most = waiting_.count(file)
                               ? static_cast<DWORD>(std::min<LONGLONG>(size.QuadPart, longest_waiting_read))
                               : longest_read;
        found.bytes.assign(most, 0);
        DWORD got = 0;
        while (got < most) {
            DWORD n = 0;
            if (!ReadFile(h, found.bytes.data() + got, most - got, &n, nullptr)) return failed_with(GetLastError());
            if (n == 0) break;
            got += n;
        }
        found.bytes.resize(got);
        found.size = static_cast<std::uint64_t>(size.QuadPart);
        return {};
    }

    maybe_failure read_whole(file_ref file, std::string& text) override {
        const HANDLE h = handle_of(file);
        const LARGE_INTEGER start{};
        if (!SetFilePointerEx(h, start, nullptr, FILE_BEGIN)) return failed_with(GetLastError());
        text.clear();
        char buffer[65536];
        for (;;) {
            DWORD n = 0;
            if (!ReadFile(h, buffer, sizeof buffer, &n, nullptr)) return failed_with(GetLastError());
            if (n == 0) return {};
            text.append(buffer, n);
        }
    }

    // The folder's own rights go to a new file; there is no owner to carry over.
    put create_temporary(const place& where, file_ref, bool, file_ref& temporary) override {
        const std::wstring table = wide_of(where.path);
        std::wstring name;
        HANDLE h = INVALID_HANDLE_VALUE;
        DWORD error = 0;
        for (int n = 1; h == INVALID_HANDLE_VALUE && n <= most_names_beside; ++n) {
            name = beside(table, L"tmp", n);
            h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            error = h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
            if (h == INVALID_HANDLE_VALUE && !name_taken(name, error)) break;
        }
        if (h == INVALID_HANDLE_VALUE) return {put::failed, failure_of(error)};
        temporary = reinterpret_cast<file_ref>(h);
        temporaries_[temporary] = {name, table};
        return {put::done, {}};
    }

    maybe_failure write(file_ref file, const table_bytes& bytes) override {
        table_bytes text;
        if (waiting_.count(file)) {
            // Lines that wait go after those waiting already.
            LARGE_INTEGER end{};
            if (!SetFilePointerEx(handle_of(file), end, nullptr, FILE_END)) return failed_with(GetLastError());
        }
        if (records_.count(file)) {
            // The record file: Windows line ends, and a new one starts with the mark.
            if (size_of(file) == 0 && !(bytes.size() >= 3 && std::equal(utf8_mark, utf8_mark + 3, bytes.begin())))
                text.assign(utf8_mark, utf8_mark + 3);
            const table_bytes lines = with_crlf(bytes);
            text.insert(text.end(), lines.begin(), lines.end());
        }
        if (!write_all(handle_of(file), records_.count(file) ? text : bytes)) return failed_with(GetLastError());
        return {};
    }

    maybe_failure flush(file_ref file) override {
        if (!FlushFileBuffers(handle_of(file))) return failed_with(GetLastError());
        return {};
    }

    put replace(file_ref temporary, const std::string& path) override {
        const temporary_file made = closed(temporary);
        const std::wstring target = wide_of(path);
        if (MoveFileExW(made.name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return {put::done, {}};
        const DWORD error = GetLastError();
        if (target != made.table || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) {
            DeleteFileW(made.name.c_str());
            return {put::failed, failure_of(error)};
        }
        // The system will not replace a file that is open: move it aside first.
        std::wstring aside;
        bool moved = false;
        for (int n = 1; !moved && n <= most_names_beside; ++n) {
            aside = beside(target, L"old", n);
            moved = MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH);
            if (!moved && !name_taken(aside, GetLastError())) break;
        }
        if (!moved) {
            DeleteFileW(made.name.c_str());
            return {put::failed, failure_of(error)};
        }
        if (!MoveFileExW(made.name.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            const DWORD move_error = GetLastError();
            MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
            DeleteFileW(made.name.c_str());
            return {put::failed, failure_of(move_error)};
        }
        remove_file(aside);  // gone once the last handle on it closes
        return {put::done, {}};
    }

    put put_first(file_ref temporary, const place& where) override {
        const temporary_file made = closed(temporary);
        if (MoveFileExW(made.name.c_str(), wide_of(where.path).c_str(), MOVEFILE_WRITE_THROUGH)) return {put::done, {}};
        const DWORD error = GetLastError();
        DeleteFileW(made.name.c_str());
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return {put::taken, {}};
        return {put::failed, failure_of(error)};
    }

    void flush_folder(const place&) override {}  // every move is written through

    void discard(file_ref temporary) override { DeleteFileW(closed(temporary).name.c_str()); }

    void close(file_ref file) override {
        records_.erase(file);
        waiting_.erase(file);
        CloseHandle(handle_of(file));
    }

    maybe_failure reserve(file_ref, std::uint64_t) override { return {}; }

    maybe_failure cut(file_ref file, std::uint64_t size) override {
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(size);
        if (!SetFilePointerEx(handle_of(file), at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_of(file)))
            return failed_with(GetLastError());
        return {};
    }

    maybe_failure write_at_start(file_ref file, const table_bytes& bytes) override {
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(handle_of(file), start, nullptr, FILE_BEGIN) || !write_all(handle_of(file), bytes))
            return failed_with(GetLastError());
        return {};
    }

    file_ref open_record(const place& where, file_ref, failure& why) override {
        // Appending only (and reading, which the lock needs).
        for (int attempt = 1;; ++attempt) {
            const HANDLE h = CreateFileW(record_file_path(wide_of(where.path)).c_str(), GENERIC_READ | FILE_APPEND_DATA,
                                         share_all, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                records_.insert(reinterpret_cast<file_ref>(h));
                return reinterpret_cast<file_ref>(h);
            }
            const DWORD error = GetLastError();
            if (unshared(error) && attempt < record_open_attempts) {
                Sleep(record_open_retry_ms);
                continue;
            }
            why = failure_of(error);
            if (unshared(error)) why.reason = "the record is in use by another program";
            return no_file;
        }
    }

    // pfile.csv.waiting: the lines as the record takes them, its own line ends.
    file_ref open_waiting_lines(const place& where, bool make, failure& why) override {
        const std::wstring path = record_file_path(wide_of(where.path)) + L".waiting";
        const HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr,
                                     make ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            why = failure_of(GetLastError());
            return no_file;
        }
        waiting_.insert(reinterpret_cast<file_ref>(h));
        return reinterpret_cast<file_ref>(h);
    }

    std::uint64_t size_of(file_ref file) override {
        LARGE_INTEGER size{};
        return GetFileSizeEx(handle_of(file), &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    }

    int last_byte(file_ref file) override {
        const std::uint64_t size = size_of(file);
        if (size == 0) return -1;
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>((size - 1) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>((size - 1) >> 32);
        unsigned char byte = 0;
        DWORD got = 0;
        if (!ReadFile(handle_of(file), &byte, 1, &got, &at) || got != 1) return -1;
        return byte;
    }

    std::vector<std::string> names_beside(const place& where, const std::string& between) override {
        std::vector<std::string> names;
        const std::wstring path = wide_of(where.path);
        const std::size_t slash = path.find_last_of(L"\\/:");
        const std::wstring folder = slash == std::wstring::npos ? L"" : path.substr(0, slash + 1);
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((path + wide_of(between) + L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(utf8_of(folder + found.cFileName));
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

    bool names_are_case_free() const override { return true; }

    void remove(const std::string& path) override { remove_file(wide_of(path)); }

    void tidy(const place& where) override { remove_strays(wide_of(where.path)); }

    void pause(int ms) override { Sleep(static_cast<DWORD>(ms)); }

   private:
    // The temporary files made and not yet put in place: each one's name and
    // the table it is for.
    struct temporary_file {
        std::wstring name;
        std::wstring table;
    };
    std::map<file_ref, temporary_file> temporaries_;
    // The record files open now, and the files of lines waiting for them.
    std::set<file_ref> records_, waiting_;

    static HANDLE handle_of(file_ref file) { return reinterpret_cast<HANDLE>(file); }

    // Closes a temporary (a file is moved only once closed) and forgets it.
    temporary_file closed(file_ref temporary) {
        CloseHandle(handle_of(temporary));
        const auto made = temporaries_.find(temporary);
        if (made == temporaries_.end()) return {};
        temporary_file file = made->second;
        temporaries_.erase(made);
        return file;
    }
};

}  // namespace

std::unique_ptr<table_files::os_calls> win_file_calls() { return std::make_unique<win_calls>(); }

win_table_store::win_table_store(const std::wstring& path)
    : file_table_store(std::make_unique<win_calls>(), utf8_of(path)) {}
