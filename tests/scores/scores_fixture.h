// Helpers for the tests of the table on a POSIX file: each test works in a
// fresh folder of its own, with the fake device keeping the table in
// pfile.dat there through the POSIX store; it reads and writes raw file
// bytes, and runs code in a child process where it must hit an OS limit or
// race other processes.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "game/high_score_file.h"
#include "platform/terminal/posix_store.h"
#include "tests/support/fake_device.h"

// The fake device, whose delays can also pass on the machine's clock: for
// processes that wait for each other's locks in real time.
class store_test_device : public fake_device {
   public:
    bool real_delays = false;
    void delay(int ms) override {
        fake_device::delay(ms);
        if (real_delays) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

class in_temp_folder : public ::testing::Test {
   protected:
    void SetUp() override {
        char tmpl[] = "/tmp/scores_test.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        folder = tmpl;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        dev.table = &posix;
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder);
    }

    std::filesystem::path folder;
    std::filesystem::path previous;
    store_test_device dev;
    posix_table_store posix;
};

// The bytes of a file, or nothing when it does not exist.
inline std::optional<std::string> file_bytes(const char* path = high_score_file_name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::string& bytes, const char* path = high_score_file_name) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The whole file for a table, as the module lays it out.
inline std::string file_of(const high_score_table& table) {
    std::string bytes;
    for (const auto& record : table) {
        const record_bytes r = encode_score_record(record);
        bytes.append(reinterpret_cast<const char*>(r.data()), r.size());
    }
    return bytes;
}

// Names of the entries in the current folder.
inline std::vector<std::string> folder_entries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) names.push_back(e.path().filename().string());
    return names;
}

// Runs `body` in a child process and returns its exit code (-1 when it died of a signal).
inline int exit_code_of_child(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 98;
        }
        std::_Exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a child: gives up root, so that a folder without write permission refuses it too.
inline bool drop_root() {
    if (::geteuid() != 0) return true;
    return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

// A process of its own holding an fcntl write lock on pfile.dat until it is stopped.
// Why a change gives up on a table this test's own account holds.
inline std::string busy_by_this_account() {
    const passwd* me = ::getpwuid(::getuid());
    return std::string("the table is in use by another program (account ") + (me ? me->pw_name : "?") + ")";
}

class lock_holder {
   public:
    explicit lock_holder(const char* path) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(path, O_RDWR);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || ::fcntl(fd, F_SETLKW, &lock) != 0) std::_Exit(1);
            const ssize_t ignored = ::write(ready[1], "x", 1);
            (void)ignored;
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c;
        held_ = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~lock_holder() { release(); }
    bool held() const { return held_; }
    // Stops the holder, as a pupil may stop their own tutor inside its save.
    // Returns once it is stopped.
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGSTOP);
        int status = 0;
        ::waitpid(pid_, &status, WUNTRACED);
    }
    void release() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

   private:
    pid_t pid_ = -1;
    bool held_ = false;
};
