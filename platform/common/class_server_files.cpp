#include "platform/common/class_server_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <fstream>
#include <iterator>
#include <system_error>

namespace class_server {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

bool one_line(const std::string& text) { return text.find_first_of("\r\n") == std::string::npos; }

}  // namespace

std::string session_text(const saved_session& session) {
    return "token " + session.token + "\ncsrf " + session.csrf + "\npupil " + session.pupil + "\n";
}

std::optional<saved_session> parse_session_text(const std::string& text) {
    saved_session session;
    std::size_t at = 0;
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

// "pupil NAME" before the lines of each pupil, then "ID LINE" a line.
std::string kept_text(const kept_results& kept) {
    std::string text;
    for (std::size_t k = 0; k < kept.lines.size(); ++k) {
        const record_line& line = kept.lines[k];
        if (k == 0 || line.pupil != kept.lines[k - 1].pupil) text += "pupil " + line.pupil + "\n";
        text += line.id + " " + line.text;
        if (line.text.empty() || line.text.back() != '\n') text += '\n';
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
        const std::size_t blank = text.find(' ', at);
        if (blank > at && blank < end && !pupil.empty())
            kept.lines.push_back({text.substr(at, blank - at), text.substr(blank + 1, end - blank), pupil});
    }
    return kept;
}

std::string state_name(const kit::server_address& address, const std::string& class_name) {
    std::string host;
    for (const char c : address.host) host += c == ':' ? '_' : c;
    return class_name + "@" + host + "_" + std::to_string(address.port);
}

state_files::state_files(fs::path folder, const kit::server_address& address, const std::string& class_name)
    : folder_(std::move(folder)) {
    const std::string name = state_name(address, class_name);
    session_path_ = folder_ / (name + ".session");
    kept_path_ = folder_ / (name + ".kept");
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
    if (kept.lines.empty()) {
        fs::remove(kept_path_, error);
        return !error;
    }
    return write(kept_path_, kept_text(kept));
}

}  // namespace class_server
