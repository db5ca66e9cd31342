/*
 * Joins the class server's sign-in to the console program. The entry function builds the link, the
 * plain console and the state files as locals that outlive the run, then passes them on with a
 * callback that starts the program on whatever table store it is given. Prompts and messages go to
 * standard error, so they still show when standard output is redirected.
 */
#include "platform/windows/class_server_console.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include "platform/common/class_sign_in.h"
#include "platform/windows/console_program.h"
#include "platform/windows/win_table_store.h"
#include "platform/windows/winhttp_link.h"

namespace {

// A variable that is set but empty counts as unset; with neither, the path is relative to the
// current folder. Nothing is created here.
std::filesystem::path state_folder() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local && *local) return std::filesystem::path(local) / L"Talliveronska";
    const wchar_t* profile = _wgetenv(L"USERPROFILE");
    return std::filesystem::path(profile && *profile ? profile : L".") / L"AppData" / L"Local" / L"Talliveronska";
}

class windows_console : public class_server::plain_console {
   public:
    void say(const std::string& line) override { write_stream_text(line + "\n", true); }
    // A classroom's PCs often have one account for every pupil.
    bool asks_who_plays() const override { return true; }

    // No value means that input ended; an empty line is an empty text.
    std::optional<std::string> ask(const std::string& prompt, bool shown) override {
        write_stream_text(prompt, true);
        HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
        DWORD mode = 0;
        if (!GetConsoleMode(input, &mode)) return piped_line(input);
        SetConsoleMode(input, ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT | (shown ? ENABLE_ECHO_INPUT : 0));
        std::wstring typed;
        bool ended = false;
        // One read brings at most 256 units: 300 characters with CR LF take two reads, 256 and 46.
        // Converting only after the loop keeps a surrogate pair split between reads whole.
        while (typed.find_first_of(L"\r\n") == std::wstring::npos) {
            wchar_t part[256];
            DWORD read = 0;
            if (!ReadConsoleW(input, part, 256, &read, nullptr) || read == 0) {
                ended = true;
                break;
            }
            typed.append(part, read);
        }
        // Also reached after a failed read, since echo would otherwise stay off after a hidden
        // answer.
        SetConsoleMode(input, mode);
        // The line end that was not shown.
        if (!shown) write_stream_text("\n", true);
        if (ended) return std::nullopt;
        return utf8_of(typed.substr(0, typed.find_first_of(L"\r\n")));
    }

   private:
    // Standard input that is no console: a line of UTF-8.
    static std::optional<std::string> piped_line(HANDLE input) {
        std::string line;
        for (;;) {
            // Reading single bytes leaves what follows the line end for the next question:
            // "ab\r\ncd" answers "ab", then "cd", then nothing.
            char c = 0;
            DWORD read = 0;
            if (!ReadFile(input, &c, 1, &read, nullptr) || read == 0) {
                if (line.empty()) return std::nullopt;
                break;
            }
            if (c == '\n') break;
            if (c != '\r') line += c;
        }
        return line;
    }
};

}  // namespace

int run_on_class_server_in_console(const kit::server_command_line& line, void (*program)(), const char* program_name) {
    const std::unique_ptr<class_server::link> server = make_winhttp_link(line.address);
    windows_console console;
    const class_server::state_files files(state_folder(), line.address, line.class_title);
    return class_server::run_on_class_server(line, *server, console, files, program_name, [&](kit::table_store& store) {
        return run_on_console(program, program_name, store);
    });
}
