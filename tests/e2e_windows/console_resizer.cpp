// Gives a program's console another size while it runs, as a user does in
// the console's properties: wine's console keeps the size of its terminal,
// and a resize of the tmux pane never reaches it.
//
//     console_resizer.exe <folder> <program> [arguments...]
//
// Runs <program> in this console and ends with its exit code. Meanwhile,
// whenever the file <folder>\resize holds "<width> <height>", the console's
// active screen buffer (the program's own, if it made one) and its window
// take that size, and the file is renamed to <folder>\resized. A file there
// before the start is taken first, so that the program starts at that size.
// When the program has ended, <folder>\after holds the size of the console's
// window then, "<width> <height>".
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

std::wstring quoted(const wchar_t* argument) {
    std::wstring text = L"\"";
    for (const wchar_t* c = argument; *c; ++c) {
        if (*c == L'"') text += L'\\';
        text += *c;
    }
    return text + L"\"";
}

// The size the file asks for, when there is one: the console takes it.
void resize_when_asked(const std::wstring& folder) {
    const std::wstring request = folder + L"\\resize", done = folder + L"\\resized";
    FILE* file = _wfopen(request.c_str(), L"r");
    if (!file) return;
    int width = 0, height = 0;
    const bool whole = std::fscanf(file, "%d %d", &width, &height) == 2;
    std::fclose(file);
    if (!whole || width < 1 || height < 1) return;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(console, &info)) {
        // The window is never larger than its buffer.
        const SMALL_RECT within{0, 0, static_cast<SHORT>(std::min<int>(width, info.dwSize.X) - 1),
                                static_cast<SHORT>(std::min<int>(height, info.dwSize.Y) - 1)};
        SetConsoleWindowInfo(console, TRUE, &within);
        SetConsoleScreenBufferSize(console, COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)});
        const SMALL_RECT whole_window{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
        SetConsoleWindowInfo(console, TRUE, &whole_window);
    }
    if (console != INVALID_HANDLE_VALUE) CloseHandle(console);
    MoveFileExW(request.c_str(), done.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: console_resizer <folder> <program> [arguments...]\n");
        return 2;
    }
    const std::wstring folder = argv[1];
    std::wstring command_line = quoted(argv[2]);
    for (int i = 3; i < argc; ++i) command_line += L" " + quoted(argv[i]);
    resize_when_asked(folder);
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &process)) {
        std::fprintf(stderr, "console_resizer: the program does not start (error %lu)\n", GetLastError());
        return 2;
    }
    CloseHandle(process.hThread);
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) resize_when_asked(folder);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        if (FILE* after = _wfopen((folder + L"\\after").c_str(), L"wb")) {
            std::fprintf(after, "%d %d\n", info.srWindow.Right - info.srWindow.Left + 1,
                         info.srWindow.Bottom - info.srWindow.Top + 1);
            std::fclose(after);
        }
    }
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}
