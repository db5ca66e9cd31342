#include "platform/common/class_server_files.h"

#ifdef _WIN32
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace class_server {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
std::optional<std::string> file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The account a SID names, as "DOMAIN\name", else the SID itself.
std::string account_of(PSID sid) {
    wchar_t name[256], domain[256];
    DWORD name_size = 256, domain_size = 256;
    SID_NAME_USE use{};
    if (LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use)) {
        const std::wstring whole = (domain_size > 0 ? std::wstring(domain) + L"\\" : std::wstring()) + name;
        return fs::path(whole).string();
    }
    LPSTR text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "an unknown account";
    std::string named = text;
    LocalFree(text);
    return named;
}

// Whether `sid` is one that may write in every folder of the user's
// anyway: the user, the system, the administrators.
bool trusted(PSID sid, PSID user) {
    return EqualSid(sid, user) || IsWellKnownSid(sid, WinLocalSystemSid) ||
           IsWellKnownSid(sid, WinBuiltinAdministratorsSid) || IsWellKnownSid(sid, WinCreatorOwnerSid);
}

// Why the folder is not the user's own and closed to other accounts: its
// owner, and every entry of its access list that lets another account add,
// replace or remove a file in it or change the list.
std::string access_problem(const fs::path& folder) {
    const std::string shown = folder.string();
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return "the folder " + shown + " cannot be checked (error " + std::to_string(GetLastError()) + ")";
    alignas(TOKEN_USER) unsigned char user_buffer[512];
    DWORD size = 0;
    const bool got_user = GetTokenInformation(token, TokenUser, user_buffer, sizeof user_buffer, &size) != 0;
    CloseHandle(token);
    if (!got_user) return "the folder " + shown + " cannot be checked (error " + std::to_string(GetLastError()) + ")";
    const PSID user = reinterpret_cast<TOKEN_USER*>(user_buffer)->User.Sid;
    PSID owner = nullptr;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error =
        GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &access, nullptr, &descriptor);
    if (error != ERROR_SUCCESS)
        return "the folder " + shown + " cannot be checked (error " + std::to_string(error) + ")";
    std::string problem;
    constexpr ACCESS_MASK writes = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER |
                                   DELETE | GENERIC_WRITE | GENERIC_ALL;
    if (owner && !trusted(owner, user)) {
        problem = "the folder " + shown + " belongs to the account " + account_of(owner) +
                  ", not to this one: results and the session are kept only in a folder of the pupil's own";
    } else if (!access) {
        problem = "the folder " + shown + " can be written by every account (it has no access list)";
    } else {
        for (DWORD k = 0; k < access->AceCount && problem.empty(); ++k) {
            void* entry = nullptr;
            if (!GetAce(access, k, &entry)) continue;
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
            // An entry only for what is made inside grants nothing on the folder itself.
            if (allowed->Header.AceType != ACCESS_ALLOWED_ACE_TYPE || (allowed->Header.AceFlags & INHERIT_ONLY_ACE))
                continue;
            const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
            if ((allowed->Mask & writes) != 0 && !trusted(sid, user))
                problem = "the folder " + shown + " can be written by " + account_of(sid) +
                          ", so what is kept there could be anybody's: make it the pupil's alone";
        }
    }
    LocalFree(descriptor);
    return problem;
}
#else
// The text of a file of the account's own that no other account may write;
// a link, another's file or one open to others' writing is nothing.
std::optional<std::string> file_text(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<std::string> text;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
        (status.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
        text.emplace();
        char part[4096];
        for (ssize_t n; (n = ::read(fd, part, sizeof part)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                text.reset();
                break;
            }
            text->append(part, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return text;
}

std::string mode_text(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string account_name(uid_t uid) {
    const passwd* account = ::getpwuid(uid);
    return account ? account->pw_name : std::to_string(uid);
}
#endif

// Flushes the file at `path` to the disk, so that a rename of it over the
// old one never leaves an empty file after a power cut.
bool flush_to_disk(const fs::path& path) {
#ifdef _WIN32
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return flushed;
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
#endif
}

// Flushes the folder, so that a rename in it stays after a power cut (a
// system that renames durably, as Windows does, has nothing to do).
void flush_folder(const fs::path& folder) {
#ifndef _WIN32
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)folder;
#endif
}

// The formats end a field at a line feed, so a value containing one would move the fields after
// it.
bool one_line(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

// A reason on one line, its line ends as blanks.
std::string one_line_text(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

}  // namespace

std::string session_text(const saved_session& session) {
    return "token " + session.token + "\ncsrf " + session.csrf + "\npupil " + session.pupil + "\n";
}

std::optional<saved_session> parse_session_text(const std::string& text) {
    saved_session session;
    std::size_t at = 0;
    // Fields are recognised by their order, not by the word in front, so this list must match
    // session_text. Only the first blank splits a line, which lets a pupil's name contain blanks.
    for (std::string* field : {&session.token, &session.csrf, &session.pupil}) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) return std::nullopt;
        const std::string line = text.substr(at, end - at);
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) return std::nullopt;
        *field = line.substr(blank + 1);
        at = end + 1;
    }
    if (session.token.empty() || session.csrf.empty() || session.pupil.empty()) return std::nullopt;
    return session;
}

// "pupil NAME" before the lines of each pupil, then "ID LINE" a line, each
// followed by what goes with it: "+game GAME ANSWERS" (an issued game's id
// and the answers as JSON), "+refused REASON" (the server refused it: kept
// aside, never sent again) and "+told" (the pupil has been told so).
std::string kept_text(const kept_results& kept) {
    std::string text;
    for (std::size_t k = 0; k < kept.lines.size(); ++k) {
        const record_line& line = kept.lines[k];
        if (k == 0 || line.pupil != kept.lines[k - 1].pupil) text += "pupil " + line.pupil + "\n";
        text += line.id + " " + line.text;
        if (line.text.empty() || line.text.back() != '\n') text += '\n';
        if (!line.game.empty() && one_line(line.game) && line.game.find(' ') == std::string::npos)
            text += "+game " + line.game + " " + answers_text(line.answers) + "\n";
        if (!line.refused.empty()) text += "+refused " + one_line_text(line.refused) + "\n";
        if (line.told) text += "+told\n";
    }
    return text;
}

kept_results parse_kept_text(const std::string& text) {
    kept_results kept;
    if (text.compare(0, 6, "pupil ") != 0) return kept;
    std::string pupil;
    for (std::size_t at = 0, end = 0; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        // A line cut short (the computer went off while it was written) is dropped.
        if (end == std::string::npos) break;
        if (text.compare(at, 6, "pupil ") == 0) {
            pupil = text.substr(at + 6, end - at - 6);
            continue;
        }
        const std::string_view line(text.data() + at, end - at);
        if (line.starts_with("+")) {
            if (kept.lines.empty() || kept.lines.back().pupil != pupil) continue;
            record_line& last = kept.lines.back();
            if (line.starts_with("+game ")) {
                const std::size_t blank = line.find(' ', 6);
                if (blank == std::string_view::npos) continue;
                if (auto answers = parse_answers_text(std::string(line.substr(blank + 1)))) {
                    last.game = std::string(line.substr(6, blank - 6));
                    last.answers = std::move(*answers);
                }
            } else if (line.starts_with("+refused ")) {
                last.refused = std::string(line.substr(9));
            } else if (line == "+told") {
                last.told = true;
            }
            continue;
        }
        const std::size_t blank = text.find(' ', at);
        if (blank > at && blank < end && !pupil.empty())
            kept.lines.push_back({text.substr(at, blank - at), text.substr(blank + 1, end - blank), pupil});
    }
    return kept;
}

std::string state_name(const kit::server_address& address, const std::string& class_name) {
    std::string host;
    // A colon, as in an IPv6 address, is not allowed in a Windows file name: "::1" with port 443
    // ends in "@__1_443".
    for (const char c : address.host) host += c == ':' ? '_' : c;
    return class_name + "@" + host + "_" + std::to_string(address.port);
}

state_files::state_files(fs::path folder, const kit::server_address& address, const std::string& class_name)
    : folder_(std::move(folder)) {
    const std::string name = state_name(address, class_name);
    session_path_ = folder_ / (name + ".session");
    kept_path_ = folder_ / (name + ".kept");
}

std::string state_files::folder_problem() const {
#ifdef _WIN32
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) return "the folder " + folder_.string() + " cannot be made (" + error.message() + ")";
    return access_problem(folder_);
#else
    const std::string shown = folder_.string();
    std::error_code error;
    fs::create_directories(folder_.parent_path(), error);
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)
        return "the folder " + shown + " cannot be made (" + std::strerror(errno) + ")";
    // The folder at the end of a link there, as every file in it is found.
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return "the folder " + shown + " cannot be opened (" + std::strerror(errno) + ")";
    struct stat status {};
    std::string problem;
    if (::fstat(fd, &status) != 0) {
        problem = "the folder " + shown + " cannot be looked at (" + std::strerror(errno) + ")";
    } else if (status.st_uid != ::geteuid()) {
        problem = "the folder " + shown + " belongs to the account " + account_name(status.st_uid) +
                  ", not to this one: results and the session are kept only in a folder of the pupil's own";
    } else if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        problem = "the folder " + shown + " can be written by other accounts (mode " + mode_text(status.st_mode) +
                  "), so what is kept there could be anybody's: make it the pupil's alone (chmod 700 " + shown + ")";
    } else if ((status.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
        problem = "the folder " + shown + " cannot be closed to other accounts (" + std::strerror(errno) + ")";
    }
    ::close(fd);
    return problem;
#endif
}

std::optional<saved_session> state_files::session() const {
    const std::optional<std::string> text = file_text(session_path_);
    if (!text) return std::nullopt;
    return parse_session_text(*text);
}

bool state_files::write(const fs::path& path, const std::string& text) const {
    std::error_code error;
    fs::create_directories(folder_, error);
    if (error) return false;
    // The folder is the owner's alone, so whatever is written in it is too.
    fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, error);
    fs::path temporary = path;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out || !flush_to_disk(temporary)) {
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    flush_folder(folder_);
    return true;
}

bool state_files::save_session(const saved_session& session) const {
    if (!one_line(session.token) || !one_line(session.csrf) || !one_line(session.pupil)) return false;
    return write(session_path_, session_text(session));
}

void state_files::forget_session() const {
    std::error_code error;
    fs::remove(session_path_, error);
}

kept_results state_files::kept() const {
    const std::optional<std::string> text = file_text(kept_path_);
    return text ? parse_kept_text(*text) : kept_results{};
}

bool state_files::save_kept(const kept_results& kept) const {
    std::error_code error;
    // No lines means no file: saving an empty list is how kept results are cleared. Removing a
    // file that is not there is no error, so this can be repeated.
    if (kept.lines.empty()) {
        fs::remove(kept_path_, error);
        return !error;
    }
    return write(kept_path_, kept_text(kept));
}

}  // namespace class_server
