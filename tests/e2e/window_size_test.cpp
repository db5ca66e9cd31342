// A terminal that honours the window-size request, played by the test in a
// pseudo-terminal of 80x24: it takes the tutor's request and resizes, the
// tutor starts at 80x25 without the notice, and at the end it asks for
// 80x24 again.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct honouring_terminal {
    pid_t pid = -1;
    int master = -1;
    std::string sent;  // every byte the tutor sent
    int resizes = 0;

    bool start(const std::string& binary, const std::string& folder) {
        winsize size{};
        size.ws_row = 24;
        size.ws_col = 80;
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid < 0) return false;
        if (pid == 0) {
            if (chdir(folder.c_str()) != 0) _exit(126);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return true;
    }

    // Reads until `text` has been sent after `from`, resizing the window as
    // each request (CSI 8 ; rows ; columns t) asks; false on timeout or end.
    bool read_until(const std::string& text, std::size_t from = 0) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (sent.find(text, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) return false;
            const std::size_t before = sent.size();
            sent.append(buffer, static_cast<std::size_t>(n));
            honour_requests(before > 16 ? before - 16 : 0);
        }
        return true;
    }

    void honour_requests(std::size_t from) {
        for (std::size_t at = sent.find("\x1b[8;", from); at != std::string::npos; at = sent.find("\x1b[8;", at + 1)) {
            int rows = 0, columns = 0;
            char end = 0;
            if (std::sscanf(sent.c_str() + at, "\x1b[8;%d;%d%c", &rows, &columns, &end) != 3 || end != 't') continue;
            if (at < honoured_up_to) continue;
            honoured_up_to = at + 1;
            winsize size{};
            size.ws_row = static_cast<unsigned short>(rows);
            size.ws_col = static_cast<unsigned short>(columns);
            ioctl(master, TIOCSWINSZ, &size);
            ++resizes;
        }
    }

    void type(const std::string& keys) { ASSERT_EQ(write(master, keys.data(), keys.size()), ssize_t(keys.size())); }

    int wait_for_exit() {
        read_until("\x01never sent\x01");  // drain until the end
        int status = 0;
        waitpid(pid, &status, 0);
        close(master);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::size_t honoured_up_to = 0;
};

}  // namespace

TEST(window_size, a_terminal_that_honours_the_request_shows_the_tutor_at_80x25_at_once) {
    const std::string folder = std::filesystem::temp_directory_path() / ("window-size-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    honouring_terminal t;
    ASSERT_TRUE(t.start(TUTOR_BINARY, folder));
    ASSERT_TRUE(t.read_until("press [Enter]")) << t.sent;
    EXPECT_EQ(t.resizes, 1);
    EXPECT_EQ(t.sent.find("Please make it larger."), std::string::npos);
    t.type("\r");
    ASSERT_TRUE(t.read_until("Otherwise,"));
    t.type("\r");
    ASSERT_TRUE(t.read_until("choise"));
    const std::size_t before_end = t.sent.size();
    t.type("9");
    EXPECT_EQ(t.wait_for_exit(), 0);
    EXPECT_EQ(t.resizes, 2);
    EXPECT_NE(t.sent.find("\x1b[8;24;80t", before_end), std::string::npos);
    EXPECT_EQ(t.sent.find("Please make it larger."), std::string::npos);
    std::filesystem::remove_all(folder);
}
