/*
 * Runs Windows programs under wine inside a tmux session and reads back what their console holds.
 * The environment built here passes the program a dump path in TUTOR_CONSOLE_DUMP; the dump found
 * there is parsed into a console_picture, and tests poll it until a predicate holds.
 * TUTOR_WINDOWS_BUILD and TUTOR_WINEPREFIX locate the programs and the wine prefix, so
 * wine_unusable() has to come back empty before a session is started. A separate class copies that
 * prefix into a temporary folder and removes it again.
 */
#include "wine_session.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Unset and empty variables both come back as "", since a std::string must not be built from a
// null pointer.
std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A file that can't be opened yields "", which parse_console_dump rejects at its first word, so
// polling can begin before the dump exists.
std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The glyphs of one dump line, one UTF-8 character each.
std::vector<std::string> glyphs_of(const std::string& line) {
    std::vector<std::string> glyphs;
    for (std::size_t i = 0; i < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // The lead byte gives the length: é is C3 A9, so 0xC3 takes two bytes. A stray
        // continuation byte counts as one, which keeps the loop advancing.
        const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        glyphs.push_back(line.substr(i, length));
        i += length;
    }
    return glyphs;
}

}  // namespace

std::string windows_program(const std::string& relative_path) {
    return (fs::path(environment_value("TUTOR_WINDOWS_BUILD")) / relative_path).string();
}

// Returns the reason wine can't be used, or "" when it can. The build folder is checked first
// because windows_program builds its path from it.
std::string wine_unusable() {
    if (environment_value("TUTOR_WINDOWS_BUILD").empty())
        return "TUTOR_WINDOWS_BUILD is not set (run the Windows build's ctest)";
    if (environment_value("TUTOR_WINEPREFIX").empty()) return "TUTOR_WINEPREFIX is not set";
    if (!fs::exists(windows_program("platform/windows/tutor_testing.exe"))) return "tutor.exe is not built";
    if (std::system("command -v wine >/dev/null 2>&1") != 0) return "wine is not installed";
    return {};
}

// Expects the picture, cursor, buffer with window, and screen lines in that order, then 25 rows of
// glyphs and 25 rows of attributes. A wrong word, a missing row or a row of the wrong length gives
// a default console_picture instead of a half-filled one.
console_picture parse_console_dump(const std::string& text) {
    console_picture p;
    std::istringstream in(text);
    std::string word, line;
    unsigned long picture = 0;
    int visible = 0;
    if (!(in >> word >> picture) || word != "picture") return {};
    if (!(in >> word >> p.cursor_column >> p.cursor_row >> visible >> p.cursor_size) || word != "cursor") return {};
    std::string window_word;
    if (!(in >> word >> p.buffer_width >> p.buffer_height >> window_word >> p.window_left >> p.window_top >>
          p.window_right >> p.window_bottom) ||
        word != "buffer" || window_word != "window")
        return {};
    if (!(in >> word >> p.screen_left >> p.screen_top) || word != "screen") return {};
    // Extraction with >> leaves the line end behind; without this call the first glyph row would
    // read as empty and be rejected.
    std::getline(in, line);
    p.cells.width = 80;
    p.cells.height = 25;
    p.cells.cells.assign(80 * 25, captured_cell{});
    for (int row = 0; row < 25; ++row) {
        if (!std::getline(in, line)) return {};
        const std::vector<std::string> glyphs = glyphs_of(line);
        if (glyphs.size() != 80) return {};
        for (int column = 0; column < 80; ++column)
            p.cells.cells[static_cast<std::size_t>(row * 80 + column)].glyph = glyphs[static_cast<std::size_t>(column)];
    }
    p.attributes.assign(80 * 25, 0);
    for (int row = 0; row < 25; ++row) {
        if (!std::getline(in, line) || line.size() != 320) return {};
        for (int column = 0; column < 80; ++column) {
            // Each attribute is four hex digits, hence 320 characters a row; column 2 starts at
            // offset 8. "001E" gives 0x1E: foreground 14, background 1.
            const unsigned attr =
                static_cast<unsigned>(std::stoul(line.substr(static_cast<std::size_t>(column * 4), 4), nullptr, 16));
            const std::size_t i = static_cast<std::size_t>(row * 80 + column);
            p.attributes[i] = attr;
            // The console's colour numbers are the tutor's; tmux's swap red and blue.
            captured_cell& c = p.cells.cells[i];
            c.foreground = old_colour_of(static_cast<int>(attr & 0x0F));
            c.background = old_colour_of(static_cast<int>((attr >> 4) & 0x0F));
        }
    }
    p.cursor_visible = visible != 0;
    p.picture = picture;
    return p;
}

// Builds the arguments of env: its -u options must precede the assignments. The caller's text goes
// last, so it can override a variable set here, and it is inserted unquoted.
std::string wine_session::wine_environment(const std::string& environment) const {
    // Wine reads a Unix path as one on drive Z:.
    const std::string prefix = prefix_.empty() ? environment_value("TUTOR_WINEPREFIX") : prefix_;
    return "-u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=" + shell_quote(prefix) +
           " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= TUTOR_CONSOLE_DUMP=" +
           shell_quote("Z:" + dump_path()) + " " + environment;
}

private_wine_prefix::private_wine_prefix() {
    // mkdtemp writes the final name into this array, so it can't be a string literal. If it fails,
    // folder_ stays empty and the destructor does nothing.
    char pattern[] = "/tmp/tutor-wine-XXXXXX";
    if (!mkdtemp(pattern)) return;
    folder_ = pattern;
    path_ = folder_ + "/prefix";
    // The build's prefix is in use by the other tests meanwhile: their
    // temporary files (under the users' Temp folders) stay behind, and a file
    // that changes while it is read is no failure (tar's status 1).
    const std::string copy =
        "mkdir " + shell_quote(path_) + " && tar -C " + shell_quote(environment_value("TUTOR_WINEPREFIX")) +
        " --exclude='./drive_c/users/*/Temp/*' -cf - . 2>/dev/null | tar -C " + shell_quote(path_) + " -xf -";
    const int status = std::system(copy.c_str());
    // The status alone doesn't prove a copy, since a failed mkdir also exits with 1; both registry
    // files must exist too.
    made_ = WIFEXITED(status) && WEXITSTATUS(status) <= 1 && fs::exists(fs::path(path_) / "system.reg") &&
            fs::exists(fs::path(path_) / "user.reg");
}

private_wine_prefix::~private_wine_prefix() {
    if (folder_.empty()) return;
    if (made_) {
        // The prefix's server is stopped before its files are deleted under it.
        const std::string stop = "WINEPREFIX=" + shell_quote(path_) + " wineserver -k >/dev/null 2>&1";
        if (std::system(stop.c_str()) != 0) {
            // No server was running.
        }
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

bool wine_session::start_windows(const std::string& exe, const std::string& arguments, const std::string& environment,
                                 int width, int height) {
    return start("wine " + shell_quote(exe) + (arguments.empty() ? "" : " " + arguments), wine_environment(environment),
                 width, height);
}

bool wine_session::start_windows_in(const std::string& unix_folder, const std::string& exe) {
    // The command is quoted twice, once for the inner sh and once around its whole script. With
    // exec, wine replaces that shell, so its exit status is the command's own.
    return start("sh -c " + shell_quote("cd " + shell_quote(unix_folder) + " && exec wine " + shell_quote(exe)),
                 wine_environment(""));
}

// Returns once the command is typed, not once the program is up, so callers wait for its text. The
// status is saved first, before another command changes $?, and exit gets its final name last:
// whoever sees it finds it complete, with stty already written.
bool wine_session::start_windows_from_shell(const std::string& exe, const std::string& arguments) {
    if (!start_shell()) return false;
    const std::string control = fs::path(folder()).parent_path().string();
    // The exit status and the tty's state go where tmux_session looks for them.
    type("env " + wine_environment("") + " wine " + shell_quote(exe) + (arguments.empty() ? "" : " " + arguments) +
         "; echo $? >" + shell_quote(control + "/exit.part") + "; stty -a >" + shell_quote(control + "/stty") +
         "; mv " + shell_quote(control + "/exit.part") + " " + shell_quote(control + "/exit"));
    send_keys({"Enter"});
    return true;
}

std::string wine_session::dump_path() const { return (fs::path(folder()).parent_path() / "console.txt").string(); }

console_picture wine_session::console() { return parse_console_dump(read_text(dump_path())); }

std::optional<console_picture> wine_session::wait_for_console(const std::function<bool(const console_picture&)>& until,
                                                              std::chrono::milliseconds timeout) {
    // The dump is read at least once, even with a zero timeout, and a picture numbered 0 never
    // reaches the predicate.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        console_picture p = console();
        if (p.picture > 0 && until(p)) return p;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
