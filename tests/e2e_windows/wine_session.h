// The Windows console edition under wine, in a private tmux pane at 80x25.
//
// A wine_session is a tmux_session (tests/e2e/tmux_session.h) whose program
// is a Windows program run by wine in the build's prefix, without a display.
// Its text comes from the pane as for the terminal edition. Its colours come
// from the console buffer itself: wine's terminal output drops backgrounds,
// so the program writes each picture of the buffer to a file
// (TUTOR_CONSOLE_DUMP, platform/windows/console_dump.h), which `console()`
// reads as a screen_capture in the same colour numbers as tmux's.
//
// The Windows build is found through the environment that its ctest sets:
// TUTOR_WINDOWS_BUILD (the build folder) and TUTOR_WINEPREFIX.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "tmux_session.h"

// A Windows program of the build, such as "platform/windows/tutor.exe".
std::string windows_program(const std::string& relative_path);
// Why the Windows build or wine cannot be used; empty when they can.
std::string wine_unusable();

// What the console buffer holds, with the attribute word of each cell.
struct console_picture {
    unsigned long picture = 0;  // 0: none yet
    int cursor_column = 0, cursor_row = 0;
    bool cursor_visible = false;
    int cursor_size = 0;
    int buffer_width = 0, buffer_height = 0;                                   // the screen buffer's size
    int window_left = 0, window_top = 0, window_right = 0, window_bottom = 0;  // its window, from 1
    int screen_left = 0, screen_top = 0;  // the 80x25 screen's first cell in the buffer, from 1
    screen_capture cells;                 // the 80x25 screen's glyphs and colours, tmux's numbering
    std::vector<unsigned> attributes;     // the console's words, row by row
    unsigned attribute(int column, int row) const {
        return attributes[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
    }
};

// Parses the dump file's text; picture 0 when it is not whole.
console_picture parse_console_dump(const std::string& text);

// A wine prefix of a test's own: a copy of the build's, with a wine server
// of its own, stopped and removed when the object goes. Wine reads the
// printers of CUPS once for each server, when its first program starts.
class private_wine_prefix {
   public:
    private_wine_prefix();
    ~private_wine_prefix();
    private_wine_prefix(const private_wine_prefix&) = delete;
    private_wine_prefix& operator=(const private_wine_prefix&) = delete;
    const std::string& path() const { return path_; }
    bool made() const { return made_; }

   private:
    std::string folder_, path_;
    bool made_ = false;
};

class wine_session : public tmux_session {
   public:
    // Runs the programs in `prefix` instead of the build's.
    void use_prefix(const private_wine_prefix& prefix) { prefix_ = prefix.path(); }

    // Starts `exe` (a Unix path) with `arguments` (already quoted for sh)
    // under wine in the session's folder; `environment` as for tmux_session.
    bool start_windows(const std::string& exe, const std::string& arguments = {}, const std::string& environment = {},
                       int width = 80, int height = 25);

    // The same in `unix_folder` instead of the session's own (as a shortcut's
    // working folder starts it).
    bool start_windows_in(const std::string& unix_folder, const std::string& exe);

    // The same from an interactive shell in the pane, which leaves Ctrl-C
    // to the program (a shell running a command line gives up on it).
    bool start_windows_from_shell(const std::string& exe, const std::string& arguments = {});

    // The last picture the program wrote.
    console_picture console();
    // Polls the pictures until `until` holds; the last picture either way.
    std::optional<console_picture> wait_for_console(const std::function<bool(const console_picture&)>& until,
                                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The dump file's place.
    std::string dump_path() const;

   private:
    std::string wine_environment(const std::string& environment) const;
    std::string prefix_;
};

// Wine is slower to start than a native program: the first screen of a
// session may take this long.
inline constexpr std::chrono::seconds wine_start_timeout{30};
