// The high-score table as a Windows file: read, locked, replaced.
//
// Replacing never writes into the file itself: the bytes go to a temporary
// file beside it (pfile.dat.<computer>.<process>.<n>.tmp), which is flushed and
// then moved over pfile.dat with MoveFileExW (write-through), so that a
// reader sees the old file or the new one, never a torn one.
//
// Writers hold a LockFileEx lock on pfile.dat while they read, merge and
// replace. The lock covers one byte far beyond the end of the file: Windows
// locks are mandatory, and a lock on the data would stop readers. Since the
// replace puts a new file under the name, a writer that got the lock checks
// that the name still leads to the file it locked (volume and file index)
// and starts again when it does not. Where no file exists there is nothing to
// lock: the first file is moved in without replacing, which fails when
// another program made one meanwhile, and the merge starts again on that one.
//
// Every handle on the table shares reading, writing and deleting, so that a
// file open elsewhere can still be replaced. Where the system will not move a
// file over one that is open (Windows without POSIX renames, network
// servers, wine), the locked file is first moved aside, still locked
// (pfile.dat.<computer>.<process>.<n>.old), and deleted once the new one is in
// place. A reader or writer that finds no file but such a file aside waits
// for its lock: then the new file is in place, or, when the program that
// moved it stopped on the way, the file aside goes back under the name.
#include "platform/windows/win_table_store.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <vector>

using kit::file_outcome;
using kit::store_fault;
using kit::store_result;
using kit::table_bytes;

namespace {

// A table file is 2580 bytes; a file far larger is no table, and only its
// start is read.
constexpr DWORD longest_read = 64 * 1024;
// The byte that the lock covers: far beyond any table.
constexpr DWORD lock_offset_high = 0x7FFFFFFF;
// A reader looks again up to this often while the file is being replaced,
// and this often, this long apart, while another program holds it unshared.
constexpr int read_attempts = 100;
constexpr int busy_attempts = 4;
constexpr DWORD read_retry_ms = 25;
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

store_result failed(file_outcome outcome, DWORD error) { return {outcome, fault_of(error), message_of(error)}; }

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

store_result read_bytes(HANDLE file, table_bytes& bytes) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return failed(file_outcome::read_failed, GetLastError());
    bytes.assign(longest_read, 0);
    DWORD got = 0;
    while (got < longest_read) {
        DWORD n = 0;
        if (!ReadFile(file, bytes.data() + got, longest_read - got, &n, nullptr))
            return failed(file_outcome::read_failed, GetLastError());
        if (n == 0) break;
        got += n;
    }
    bytes.resize(got);
    return {};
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

// pfile.dat.<computer>.<process>.<n>.<kind>: a name no other save uses,
// on this machine or another (a file aside that its save deleted keeps its
// name until the save closes it).
std::wstring beside(const std::wstring& path, const wchar_t* kind) {
    static std::atomic<unsigned long> made{0};
    return path + L"." + computer_name() + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
           std::to_wstring(++made) + L"." + kind;
}

// The bytes in a new temporary file beside the table, flushed to disk.
store_result prepare_file(const std::wstring& temporary, const table_bytes& bytes) {
    handle file(
        CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return failed(file_outcome::write_failed, GetLastError());
    if (!write_all(file.h, bytes) || !FlushFileBuffers(file.h)) {
        const DWORD error = GetLastError();
        file.close();
        DeleteFileW(temporary.c_str());
        return failed(file_outcome::write_failed, error);
    }
    return {};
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
            if (now > written && now - written > stray_age_100ns) DeleteFileW(name.c_str());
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

// Keeps `bytes` (the old table) as <path>~, replacing an older copy.
store_result keep_old_copy(const std::wstring& path, const table_bytes& bytes) {
    const std::wstring copy = path + L"~";
    const std::wstring temporary = beside(path, L"tmp");
    store_result result = prepare_file(temporary, bytes);
    if (result.ok() &&
        !MoveFileExW(temporary.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        result = failed(file_outcome::write_failed, GetLastError());
        DeleteFileW(temporary.c_str());
    }
    if (!result.ok()) result.reason = "cannot keep the old table as " + utf8_of(base_of(copy)) + ": " + result.reason;
    return result;
}

// Appends the request's record line to the record file beside `path`,
// starting a new or empty file with the header.
bool append_line(const std::wstring& path, const std::string& line, const std::string& header) {
    handle file(CreateFileW(record_file_path(path).c_str(), FILE_APPEND_DATA, share_all, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.h, &size)) return false;
    const std::string text = (size.QuadPart == 0 ? header : std::string()) + line;
    const table_bytes bytes(text.begin(), text.end());
    return write_all(file.h, bytes);
}

bool append_request_record(const std::wstring& path, const kit::update_request& request) {
    return !request.record_line.empty() && append_line(path, request.record_line, request.record_header);
}

// Puts the prepared temporary file in place of the locked table.
store_result replace_file(const std::wstring& path, const std::wstring& temporary) {
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
        DeleteFileW(temporary.c_str());
        return failed(file_outcome::write_failed, error);
    }
    // The system will not replace a file that is open: move it aside first.
    const std::wstring aside = beside(path, L"old");
    if (!MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return failed(file_outcome::write_failed, error);
    }
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD move_error = GetLastError();
        MoveFileExW(aside.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
        DeleteFileW(temporary.c_str());
        return failed(file_outcome::write_failed, move_error);
    }
    DeleteFileW(aside.c_str());  // gone once the last handle on it closes
    return {};
}

// Puts the first table in place; `taken` when another program made one first.
store_result create_file(const std::wstring& path, const table_bytes& bytes, bool& taken) {
    taken = false;
    const std::wstring temporary = beside(path, L"tmp");
    const store_result prepared = prepare_file(temporary, bytes);
    if (!prepared.ok()) return prepared;
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) return {};
    const DWORD error = GetLastError();
    DeleteFileW(temporary.c_str());
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        taken = true;
        return {};
    }
    return failed(file_outcome::write_failed, error);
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

std::string win_table_store::name() const { return utf8_of(path_); }

std::wstring record_file_path(const std::wstring& table_path) {
    const std::wstring suffix = L".dat";
    const std::wstring base = base_of(table_path);
    const bool dat =
        base.size() > suffix.size() && _wcsicmp(base.c_str() + base.size() - suffix.size(), suffix.c_str()) == 0;
    return (dat ? table_path.substr(0, table_path.size() - suffix.size()) : table_path) + L".csv";
}

// The one way the file is changed: under the lock, optionally read it, let
// `change` decide, and replace the file when it gives new bytes.
store_result win_table_store::update(const change_fn& change, const kit::update_request& request) {
    const bool read_first = request.read_first || request.keep_old;
    const auto noted = [&](store_result result) {
        if (result.ok()) {
            result.record_written = append_request_record(path_, request);
            if (!request.record_line.empty() && !result.record_written) result.record_failure = "not written";
        }
        return result;
    };
    for (;;) {
        bool writable = true;
        handle file(open_file(path_, GENERIC_READ | GENERIC_WRITE));
        DWORD open_error = file.valid() ? 0 : GetLastError();
        if (!file.valid() && read_first && open_error == ERROR_ACCESS_DENIED) {
            // A write-protected file can still be read; it fails only if it must change.
            writable = false;
            file.h = open_file(path_, GENERIC_READ);
            if (!file.valid() && GetLastError() != ERROR_FILE_NOT_FOUND)
                return failed(file_outcome::read_failed, GetLastError());
        }
        if (!file.valid()) {
            const DWORD error = writable ? open_error : ERROR_FILE_NOT_FOUND;
            if (error != ERROR_FILE_NOT_FOUND)
                return failed(read_first ? file_outcome::read_failed : file_outcome::write_failed, error);
            if (wait_out_replacement(path_)) continue;
            const kit::table_change decided = change(std::nullopt);
            if (decided.verdict != file_outcome::ok) return {decided.verdict, store_fault::none, decided.reason};
            store_result created;
            created.table = kit::table_state::absent;
            if (decided.bytes) {
                bool taken = false;
                created = create_file(path_, *decided.bytes, taken);
                if (taken) continue;
                created.table = created.ok() ? kit::table_state::replaced : kit::table_state::absent;
            }
            return noted(created);
        }
        DWORD lock_error = 0;
        bool busy = false;
        const bool locked = request.wait_for_lock ? lock_file(file.h, writable, lock_error)
                                                  : try_lock_file(file.h, writable, busy, lock_error);
        if (busy) return {file_outcome::busy, store_fault::access_denied, "the table is in use by another program"};
        if (!locked) return failed(read_first ? file_outcome::read_failed : file_outcome::write_failed, lock_error);
        if (!still_named(path_, file.h)) continue;  // closing the handle releases the lock
        std::optional<kit::found_table> current;
        if (read_first) {
            current.emplace();
            const store_result got = read_bytes(file.h, current->bytes);
            if (!got.ok()) return got;
            LARGE_INTEGER size{};
            current->size =
                GetFileSizeEx(file.h, &size) ? static_cast<std::uint64_t>(size.QuadPart) : current->bytes.size();
        }
        const kit::table_change decided = change(current);
        if (decided.verdict != file_outcome::ok) return {decided.verdict, store_fault::none, decided.reason};
        store_result result;
        bool kept = false;
        if (decided.bytes) {
            if (!writable) return failed(file_outcome::write_failed, open_error);
            remove_strays(path_);
            if (request.keep_old) {
                result = keep_old_copy(path_, current->bytes);
                kept = result.ok();
            }
            if (result.ok()) {
                const std::wstring temporary = beside(path_, L"tmp");
                result = prepare_file(temporary, *decided.bytes);
                if (result.ok()) result = replace_file(path_, temporary);
                if (result.ok()) result.table = kit::table_state::replaced;
            }
        }
        if (kept) {
            result.kept_old = true;
            result.kept_as = utf8_of(path_) + "~";
        }
        return noted(result);
    }
}

store_result win_table_store::append_record(const std::string& line, const std::string& header) {
    store_result result;
    result.record_written = append_line(path_, line, header);
    if (!result.record_written) result.record_failure = "not written";
    return result;
}
