// A class table as a Debian maintainer checks a set-group-id game: the tutor
// installed root:games 2755 as the package installs it, a class made by root
// with scoreclean, pupil accounts made here. The group is gone once the tutor
// has started, class names that could lead elsewhere are refused, a hostile
// environment (a terminal description, LD_PRELOAD, a planted pfile.dat and
// TUTOR_TABLE) changes nothing, and a pupil cannot reset, truncate, forge or
// delete the table or the record, while a game of theirs still enters both.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e_game/game_steps.h"

namespace fs = std::filesystem;

namespace {

// This build folder's pupil accounts (tests/e2e_class/pupil_accounts.sh).
const std::string pupils[] = {PUPIL_PREFIX "-p1", PUPIL_PREFIX "-p2"};

// Makes the pupil accounts where they are missing, under the helper's lock.
// Under ctest the fixture has made them and removes them after the last
// test; a test program run by hand removes at its end those it made itself.
class pupil_accounts : public testing::Environment {
   public:
    void SetUp() override {}
    void TearDown() override {
        if (made_here) (void)std::system(("sh " + std::string(PUPIL_ACCOUNTS) + " remove " PUPIL_PREFIX).c_str());
    }
    static bool make() {
        if (made_here || std::getenv("TUTOR_TEST_PUPILS_BY_FIXTURE")) return true;
        bool missing = false;
        for (const std::string& pupil : pupils) missing = missing || !::getpwnam(pupil.c_str());
        if (!missing) return true;
        made_here = std::system(("sh " + std::string(PUPIL_ACCOUNTS) + " make " PUPIL_PREFIX).c_str()) == 0;
        return made_here;
    }
    static inline bool made_here = false;
};
[[maybe_unused]] testing::Environment* const accounts = testing::AddGlobalTestEnvironment(new pupil_accounts);

// A program that cannot be traced (as a set-group-id one) cannot have its
// leaks looked for at its end: the sanitizer build's check is off for it.
constexpr const char* no_leak_check = "ASAN_OPTIONS=detect_leaks=0";

std::string class_folder(const std::string& name) { return "/var/games/talliveronska/" + name; }

// The gid of a group, or -1.
long group_id(const char* name) {
    const group* g = ::getgrnam(name);
    return g ? static_cast<long>(g->gr_gid) : -1;
}

long user_group(const std::string& name) {
    const passwd* p = ::getpwnam(name.c_str());
    return p ? static_cast<long>(p->pw_gid) : -1;
}

// The processes running `exe` with `argument` on their command line.
std::vector<pid_t> processes_of(const std::string& exe, const std::string& argument) {
    std::vector<pid_t> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        if (fs::read_symlink(entry.path() / "exe", error) != exe) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string command{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (command.find(std::string(1, '\0') + argument + '\0') != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

// A line of /proc/PID/status, after its name: "Gid:" gives "1001\t1001\t1001\t1001".
std::string status_line(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return line.substr(field.size() + 1);
    return {};
}

std::vector<long> numbers_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<long> numbers;
    long n;
    while (in >> n) numbers.push_back(n);
    return numbers;
}

// Plays fourteen right answers as `name` up to the results' Enter.
void play_to_the_save(tmux_session& tutor, const std::string& name) {
    start_a_game(tutor, name);
    if (testing::Test::HasFatalFailure()) return;
    answer_fourteen_right(tutor);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(tutor.wait_for_text("You have solved all problems!"));
    tutor.send_keys({"Enter"});
}

class class_table : public testing::Test {
   protected:
    void SetUp() override {
#ifdef __SANITIZE_ADDRESS__
        // The sanitizers' runtime reads its options and writes its reports as
        // a set-group-id program must not: these tests are for the tutor as
        // the package builds it.
        GTEST_SKIP() << "a set-group-id tutor is not tried in the sanitizer build";
#endif
        if (::geteuid() != 0)
            GTEST_SKIP()
                << "the class tables need root to set up (a set-group-id program, pupil accounts): run as root";
        if (group_id("games") < 0) GTEST_SKIP() << "this machine has no group games";
        ASSERT_TRUE(pupil_accounts::make()) << "the pupil accounts could not be made";
        for (const std::string& pupil : pupils) ASSERT_NE(::getpwnam(pupil.c_str()), nullptr) << pupil;
        name =
            "e2e-" + std::to_string(::getpid()) + "-" + testing::UnitTest::GetInstance()->current_test_info()->name();
        name = name.substr(0, 32);
        const command_result made =
            run_without_terminal(std::string(SCORECLEAN_BINARY) + " --class " + name + " --yes");
        ASSERT_EQ(made.exit_code, 0) << made.err;
        made_said = made.out;
        table = class_folder(name) + "/pfile.dat";
        record = class_folder(name) + "/pfile.csv";
        // The tutor as the package installs it, where the pupils can run it.
        char pattern[] = "/tmp/talliveronska-setgid-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        installed = pattern;
        ::chmod(installed.c_str(), 0755);
        tutor = installed + "/tutor";
        fs::copy_file(TUTOR_BINARY, tutor);
        ASSERT_EQ(::chown(tutor.c_str(), 0, static_cast<gid_t>(group_id("games"))), 0);
        ASSERT_EQ(::chmod(tutor.c_str(), 02755), 0);
        // scoreclean too, for a pupil's --list.
        scoreclean = installed + "/scoreclean";
        fs::copy_file(SCORECLEAN_BINARY, scoreclean);
        ASSERT_EQ(::chown(scoreclean.c_str(), 0, static_cast<gid_t>(group_id("games"))), 0);
        ASSERT_EQ(::chmod(scoreclean.c_str(), 02755), 0);
        fs::copy_file(PRELOAD_MARKER, installed + "/marker.so");
    }

    void TearDown() override {
        std::error_code ignored;
        if (!name.empty()) fs::remove_all(class_folder(name), ignored);
        if (!installed.empty()) fs::remove_all(installed, ignored);
    }

    // `command` run as `pupil` (a login shell's rights, no terminal).
    command_result as_pupil(const std::string& pupil, const std::string& command) {
        return run_without_terminal("runuser -u " + pupil + " -- sh -c " +
                                    shell_quote(std::string(no_leak_check) + " " + command));
    }

    // A classmate's save while a pupil's tutor is held at its table's write
    // by strace's `injected` (a-tutor-held test below).
    void held_between_check_and_write(const std::string& injected, bool continued);

    std::string name, table, record, installed, tutor, scoreclean, made_said;
};

// A program that holds the class table's lock for as long as it runs:
// opened by root, run as `account` (empty: as root). Killed at the end.
class table_lock_holder {
   public:
    table_lock_holder(const std::string& table, const std::string& account) {
        const passwd* who = account.empty() ? nullptr : ::getpwnam(account.c_str());
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::open(table.c_str(), O_RDWR);
            if (who && (::setgid(who->pw_gid) != 0 || ::setuid(who->pw_uid) != 0)) std::_Exit(1);
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || ::fcntl(fd, F_SETLKW, &lock) != 0) std::_Exit(1);
            if (::write(ready[1], "x", 1) != 1) std::_Exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c;
        held_ = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~table_lock_holder() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    table_lock_holder(const table_lock_holder&) = delete;
    table_lock_holder& operator=(const table_lock_holder&) = delete;
    bool held() const { return held_; }

   private:
    pid_t pid_ = -1;
    bool held_ = false;
};

}  // namespace

TEST_F(class_table, the_group_is_gone_after_the_start_a_hostile_environment_changes_nothing_and_the_game_enters) {
    // A terminal description that would write HACKED wherever the cursor moves,
    // a library that marks the process it is loaded into, a planted table.
    const std::string hostile = installed + "/terminfo";
    {
        std::ofstream(installed + "/hostile.src")
            << "tmux-256color|hostile,\n\tclear=HACKED, cup=HACKED%p1%d;%p2%d, use=xterm-256color,\n";
        ASSERT_EQ(std::system(("tic -x -o " + hostile + " " + installed + "/hostile.src").c_str()), 0);
        ASSERT_EQ(std::system(("chmod -R a+rX " + hostile).c_str()), 0);
    }
    const std::string marker = installed + "/marked";
    ::chmod(installed.c_str(), 0777);
    const std::string environment = std::string(no_leak_check) + " TERMINFO=" + hostile + " LD_PRELOAD=" + installed +
                                    "/marker.so MARKER=" + marker + " TUTOR_TABLE=" + installed + "/planted.dat";

    // The hostile description is real: a tutor without a class (its rights
    // its own) takes it.
    {
        tmux_session plain;
        ASSERT_TRUE(plain.start("runuser -u " + std::string(pupils[0]) + " -- env " + environment + " " + tutor));
        EXPECT_TRUE(plain.wait_for_text("HACKED")) << plain.capture().text();
    }  // the session's end hangs the tutor up
    std::error_code ignored;
    fs::remove(marker, ignored);

    tmux_session s;
    ::chmod(fs::path(s.folder()).parent_path().c_str(), 0755);
    ::chmod(s.folder().c_str(), 0777);
    const std::string planted(2580, 'P');
    std::ofstream(fs::path(s.folder()) / "pfile.dat", std::ios::binary) << planted;
    std::ofstream(installed + "/planted.dat", std::ios::binary) << planted;
    ::chmod((fs::path(s.folder()) / "pfile.dat").c_str(), 0666);
    ::chmod((installed + "/planted.dat").c_str(), 0666);
    const std::string before = file_bytes(table);

    ASSERT_TRUE(
        s.start("runuser -u " + std::string(pupils[0]) + " -- env " + environment + " " + tutor + " --class " + name));
    ASSERT_TRUE(s.wait_for_text("press [Enter]")) << s.capture().text();
    const std::vector<pid_t> running = processes_of(tutor, "--class");
    ASSERT_EQ(running.size(), 1u);
    const long pupil_group = user_group(pupils[0]);
    EXPECT_EQ(numbers_of(status_line(running[0], "Gid:")), std::vector<long>(4, pupil_group))
        << "real, effective, saved and file-system group are the pupil's own";
    for (const long g : numbers_of(status_line(running[0], "Groups:"))) EXPECT_NE(g, group_id("games"));
    EXPECT_FALSE(s.capture().contains("HACKED")) << "the pupil's terminal description is not read";
    EXPECT_FALSE(fs::exists(marker)) << "LD_PRELOAD is not loaded into the tutor";

    play_to_the_save(s, "Pupil one");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(s.wait_for_text("1   =  The best players")) << s.capture().text();
    s.type("1");
    ASSERT_TRUE(s.wait_for_text("Pupil one")) << s.capture().text();
    s.send_keys({"Enter"});
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("Make a choise"));
    s.type("9");
    EXPECT_EQ(s.wait_for_exit(), 0);

    const std::string after = file_bytes(table);
    ASSERT_EQ(after.size(), 2580u);
    EXPECT_NE(after, before);
    EXPECT_EQ(after.substr(3, 9), "Pupil one") << "the game entered the class table at place 1";
    struct stat status {};
    ASSERT_EQ(::stat(table.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u) << "the table stays root's";
    EXPECT_EQ(static_cast<long>(status.st_gid), group_id("games"));
    EXPECT_EQ(status.st_mode & 07777, 0660u) << "for root and the group alone: no pupil's program opens it";
    const std::string lines = file_bytes(record);
    EXPECT_NE(lines.find(",game,,14,0,\"" + std::string(pupils[0]) + "\",finished\n"), std::string::npos) << lines;
    EXPECT_EQ(file_bytes(fs::path(s.folder()) / "pfile.dat"), planted) << "the planted table is left alone";
    EXPECT_EQ(file_bytes(installed + "/planted.dat"), planted) << "TUTOR_TABLE means nothing with a class";
    EXPECT_FALSE(fs::exists(fs::path(s.folder()) / "pfile.csv"));
    EXPECT_FALSE(fs::exists(marker));
}

// Root may take any group back, so the check that the group is gone is no
// reason to refuse root: the installed tutor starts for root as for a pupil.
TEST_F(class_table, root_runs_the_installed_tutor_too) {
    const command_result as_root = run_without_terminal(tutor + " --version");
    EXPECT_EQ(as_root.exit_code, 0) << as_root.err;
    EXPECT_NE(as_root.out.find("tutor (Talliveronska)"), std::string::npos) << as_root.out;
    const command_result as_a_pupil = as_pupil(pupils[0], tutor + " --version");
    EXPECT_EQ(as_a_pupil.exit_code, 0) << as_a_pupil.err;
}

TEST_F(class_table, a_class_name_that_could_lead_elsewhere_is_refused_before_anything_is_opened) {
    for (const std::string& bad : std::vector<std::string>{"../x", "..", ".", "a/b", "/etc", "", " ", "x y",
                                                           "e\xcc\x81", "x\ny", std::string(33, 'a')}) {
        for (const bool from_environment : {false, true}) {
            const std::string command = from_environment ? "TUTOR_CLASS=" + shell_quote(bad) + " " + tutor
                                                         : tutor + " --class " + shell_quote(bad);
            if (from_environment && bad.empty()) continue;  // an empty TUTOR_CLASS names no class
            const command_result got = as_pupil(pupils[0], command);
            EXPECT_EQ(got.exit_code, 2) << bad << ": " << got.err;
            // An empty value is no value at all to the command line.
            const char* says = bad.empty() ? "option '--class' needs a value" : "a class name is 1 to 32 letters";
            EXPECT_NE(got.err.find(says), std::string::npos) << got.err;
        }
    }
    EXPECT_FALSE(fs::exists("/var/games/x"));
    EXPECT_FALSE(fs::exists("/var/games/talliveronska/a"));
    // A name that is right but names no class.
    const command_result missing = as_pupil(pupils[0], tutor + " --class no-such-class");
    EXPECT_EQ(missing.exit_code, 2) << missing.err;
    EXPECT_NE(missing.err.find("no-such-class/pfile.dat: No such file or directory"), std::string::npos) << missing.err;
}

TEST_F(class_table, a_pupil_cannot_reset_truncate_forge_or_delete_the_table_or_the_record) {
    // A line of the pupil's own in the record first, through the tutor: the
    // quiz left at once.
    {
        tmux_session s;
        ASSERT_TRUE(s.start("runuser -u " + std::string(pupils[1]) + " -- env " + no_leak_check + " " + tutor +
                            " --class " + name));
        ASSERT_TRUE(s.wait_for_text("press [Enter]"));
        s.send_keys({"Enter"});
        ASSERT_TRUE(s.wait_for_text("Otherwise, press"));
        s.send_keys({"Enter"});
        ASSERT_TRUE(s.wait_for_text("Make a choise"));
        s.type("2");
        ASSERT_TRUE(s.wait_for_text("2   = Practise the theory"));
        s.type("2");
        ASSERT_TRUE(s.wait_for_text("Make your choise"));
        s.send_keys({"Escape"});
        s.send_keys({"Escape"});
        ASSERT_TRUE(s.wait_for_text("Make a choise"));
        s.type("9");
        EXPECT_EQ(s.wait_for_exit(), 0);
    }
    const std::string table_before = file_bytes(table), record_before = file_bytes(record);
    ASSERT_NE(record_before.find(",quiz,,0,0,\"" + std::string(pupils[1]) + "\",left\n"), std::string::npos)
        << record_before;

    const std::string scoreclean = SCORECLEAN_BINARY;
    const std::string attempts[] = {
        scoreclean + " --class " + name + " --yes",
        scoreclean + " --table " + table + " --yes",
        "truncate -s 0 " + table,
        "truncate -s 0 " + record,
        "printf '\\377\\377' | dd of=" + table + " bs=1 count=2 conv=notrunc",
        "echo '2026-12-25,09:00:00,\"\",14,980,1,game,,14,0,\"forged\",finished' >> " + record,
        "rm -f " + table,
        "rm -f " + record,
        "mv " + table + " " + table + ".old",
        "cp /dev/null " + table,
        "chmod 666 " + table,
        "ln -sf /dev/null " + class_folder(name) + "/pfile.dat~",
        tutor + " --table " + table + " --class " + name,
    };
    for (const std::string& attempt : attempts) {
        const command_result got = as_pupil(pupils[1], attempt);
        EXPECT_NE(got.exit_code, 0) << attempt;
        EXPECT_EQ(file_bytes(table), table_before) << attempt;
        EXPECT_EQ(file_bytes(record), record_before) << attempt;
    }
    EXPECT_FALSE(fs::is_symlink(class_folder(name) + "/pfile.dat~")) << "the pupil plants nothing";
    // Reading the record is the teacher's: the pupils do not see each other's results.
    EXPECT_NE(as_pupil(pupils[1], "cat " + record).exit_code, 0);
    // The reset takes root, who may.
    const command_result reset = run_without_terminal(scoreclean + " --class " + name + " --yes");
    EXPECT_EQ(reset.exit_code, 0) << reset.err;
    EXPECT_EQ(file_bytes(record), record_before) << "a reset leaves the record";
}

// Too few descriptors for the class's files and the terminal's description:
// the limit is the reason given, not a terminal type that seems unknown.
TEST_F(class_table, a_descriptor_limit_too_low_for_the_class_is_named_as_such) {
    // At 4 the class's record cannot be opened (the run-time error 4, too
    // many open files); at 5 the terminal's description cannot be read (1,
    // no usable terminal).
    const struct {
        int limit;
        const char* exit;
    } cases[] = {{4, "exit 4"}, {5, "exit 1"}};
    for (const auto& [limit, exit] : cases) {
        SCOPED_TRACE(limit);
        tmux_session s;
        ASSERT_TRUE(s.start("runuser -u " + pupils[0] + " -- sh -c " +
                            shell_quote("ulimit -n " + std::to_string(limit) + "; " + no_leak_check + " " + tutor +
                                        " --class " + name + "; echo exit $?; sleep 60")));
        ASSERT_TRUE(s.wait_for_text("exit ")) << s.capture().text();
        const screen_capture shown = s.capture();
        EXPECT_TRUE(shown.contains(exit)) << shown.text();
        // The line as written, over the rows it wraps onto.
        std::string said;
        for (int row = 1; row <= 25; ++row) said += shown.text_at(1, row, 80);
        EXPECT_NE(said.find("open files (ulimit -n) is used up"), std::string::npos) << shown.text();
        EXPECT_EQ(said.find("is unknown here"), std::string::npos) << shown.text();
    }
}

// LINES and COLUMNS that say another size than the window has (kept from a
// shell, or set by a pupil) are not taken for it: the screen is where the
// window really is, for the class's tutor and for a plain one.
TEST_F(class_table, the_window_s_size_is_the_terminal_s_own_whatever_lines_and_columns_say) {
    for (const bool with_class : {true, false}) {
        for (const char* size : {"LINES=30 COLUMNS=100", "LINES=20 COLUMNS=60"}) {
            SCOPED_TRACE(std::string(size) + (with_class ? " with a class" : " without a class"));
            tmux_session s;
            ASSERT_TRUE(s.start("runuser -u " + pupils[0] + " -- env " + no_leak_check + " " + size + " " + tutor +
                                (with_class ? " --class " + name : std::string())));
            ASSERT_TRUE(s.wait_for_text("press [Enter]")) << s.capture().text();
            const screen_capture title = s.wait_for_stable();
            EXPECT_EQ(title.text_at(28, 23, 13), "press [Enter]") << title.text();
            EXPECT_FALSE(title.contains("This window is")) << title.text();
        }
    }
}

// No pupil's program can open the class's files, so none can hold a lock
// on them (a read lock, an open file description's lock): the pupils see
// the table only through the programs.
TEST_F(class_table, no_pupil_s_program_opens_the_class_s_files_to_hold_a_lock_on_them) {
    for (const std::string& file : {table, record}) {
        for (const char* lock :
             {"fcntl.lockf(f, fcntl.LOCK_SH)",
              "fcntl.fcntl(f, fcntl.F_OFD_SETLK, struct.pack('hhqqi', fcntl.F_RDLCK, 0, 0, 0, 0))"}) {
            const command_result got = as_pupil(
                pupils[0],
                "python3 -c " +
                    shell_quote("import fcntl, struct, sys; f = open(sys.argv[1], 'rb'); " + std::string(lock)) + " " +
                    file);
            EXPECT_NE(got.exit_code, 0) << file << ": " << lock;
            EXPECT_NE(got.err.find("Permission denied"), std::string::npos) << got.err;
        }
    }
}

namespace {

// The state of a process as /proc tells it ('T' stopped, 't' stopped while
// traced), or 0 once it is gone.
char process_state(pid_t pid) {
    const std::string state = status_line(pid, "State:");
    const std::size_t at = state.find_first_not_of(" \t");
    return at == std::string::npos ? '\0' : state[at];
}

// Whether the process holds a write lock on the file whose inode is `inode`.
bool holds_write_lock(pid_t pid, ino_t inode) {
    std::ifstream locks("/proc/locks");
    const std::string holder = " WRITE " + std::to_string(pid) + " ", file = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);)
        if (line.find(holder) != std::string::npos && line.find(file) != std::string::npos) return true;
    return false;
}

// Waits until `done` holds, for at most `seconds`.
bool wait_until(const std::function<bool()>& done, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

void class_table::held_between_check_and_write(const std::string& injected, bool continued) {
    const std::string before = file_bytes(table);
    // The classmate's game first, up to its results: its save comes once the other tutor is held.
    tmux_session fresh;
    ASSERT_TRUE(fresh.start("runuser -u " + pupils[0] + " -- env " + no_leak_check + " " + tutor + " --class " + name));
    start_a_game(fresh, "Fresh");
    if (HasFatalFailure()) return;
    answer_fourteen_right(fresh);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fresh.wait_for_text("You have solved all problems!"));
    const std::vector<pid_t> classmate = processes_of(tutor, "--class");
    ASSERT_EQ(classmate.size(), 1u);

    tmux_session stale;
    ASSERT_TRUE(stale.start("strace -u " + pupils[1] + " -o /dev/null -e trace=pwrite64 -e inject=pwrite64:" +
                            injected + " env " + no_leak_check + " " + tutor + " --class " + name));
    play_to_the_save(stale, "Stale");
    if (HasFatalFailure()) return;
    // Stopped while it holds the table's lock: inside its save (strace stops
    // it briefly at other calls too).
    struct stat table_status {};
    ASSERT_EQ(::stat(table.c_str(), &table_status), 0);
    pid_t stopped = -1;
    ASSERT_TRUE(wait_until(
        [&] {
            for (const pid_t pid : processes_of(tutor, "--class"))
                if (pid != classmate[0] && (process_state(pid) == 't' || process_state(pid) == 'T') &&
                    holds_write_lock(pid, table_status.st_ino))
                    stopped = pid;
            return stopped > 0;
        },
        10))
        << "the tutor was not held inside its save: " << stale.capture().text();
    EXPECT_EQ(numbers_of(status_line(stopped, "Uid:")).front(),
              static_cast<long>(::getpwnam(pupils[1].c_str())->pw_uid));
    EXPECT_EQ(file_bytes(table), before) << "stopped before its write";

    // Its pupil continues it again and again: it runs, tries its write, and stops there again.
    std::atomic<bool> saved{false};
    std::thread pupil([&] {
        while (continued && !saved) {
            ::kill(stopped, SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    fresh.send_keys({"Enter"});
    const auto asked = std::chrono::steady_clock::now();
    const bool shown = fresh.wait_for_text("1   =  The best players", std::chrono::seconds(12));
    saved = true;
    pupil.join();
    ASSERT_TRUE(shown) << fresh.capture().text();
    std::printf("the classmate's save waited %.1f s for the held tutor\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    EXPECT_FALSE(fresh.capture().contains("in use by another program")) << fresh.capture().text();
    EXPECT_EQ(file_bytes(table).substr(3, 5), "Fresh");
    EXPECT_EQ(process_state(stopped), '\0') << "the held tutor was ended at its limit";
    ::kill(stopped, SIGCONT);  // had it lived on, it would write now
    fresh.send_keys({"Escape"});
    ASSERT_TRUE(fresh.wait_for_text("Make a choise"));
    fresh.type("9");
    EXPECT_EQ(fresh.wait_for_exit(), 0);
    const std::string after = file_bytes(table);
    EXPECT_EQ(after.substr(3, 5), "Fresh") << "nothing wrote the old table over the classmate's";
    EXPECT_EQ(after.find("Stale"), std::string::npos);
    EXPECT_NE(file_bytes(record).find("\"" + pupils[0] + "\",finished"), std::string::npos);
}

// A pupil's own tutor held at the worst moment of its save: it holds the
// table's lock, has read the table and checked it once more, and has not
// written yet. strace (as root, so that the tutor still starts set-group-id)
// makes its write of the table fail with EINTR and sends it SIGSTOP there, so
// that it writes the moment it is continued: stopped there once, or at every
// try while its pupil continues it again and again. A classmate's game is
// saved all the same, within the time the class's programs may hold the
// table, and the held tutor, ended by the system by then, never writes the
// table it read over the classmate's.
TEST_F(class_table, a_tutor_held_between_its_check_and_its_write_holds_up_nobody_and_undoes_nothing) {
    if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    const struct {
        const char* how;
        const char* injected;
        bool continued;
    } holds[] = {
        {"stopped once", "error=EINTR:signal=SIGSTOP:when=1", false},
        {"stopped and continued over and over", "error=EINTR:signal=SIGSTOP", true},
    };
    for (const auto& [how, injected, continued] : holds) {
        SCOPED_TRACE(how);
        // A new table for each: the classmate's game goes to place 1.
        ASSERT_EQ(run_without_terminal(std::string(SCORECLEAN_BINARY) + " --class " + name + " --yes").exit_code, 0);
        held_between_check_and_write(injected, continued);
        if (HasFatalFailure()) return;
    }
}

// A program that holds the table and runs on (not stopped) is waited for,
// and the box at the end names the account it runs as.
TEST_F(class_table, the_busy_box_names_the_account_whose_program_holds_the_table) {
    table_lock_holder holder(table, pupils[1]);
    ASSERT_TRUE(holder.held());
    tmux_session s;
    ASSERT_TRUE(s.start("runuser -u " + pupils[0] + " -- env " + no_leak_check + " " + tutor + " --class " + name));
    play_to_the_save(s, "Waits");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(s.wait_for_text("press a key", std::chrono::seconds(25))) << s.capture().text();
    const screen_capture box = s.capture();
    EXPECT_EQ(box.text_at(18, 13, 40), "  The table is in use by another program") << box.text();
    EXPECT_TRUE(box.contains("(account " + pupils[1] + ")")) << box.text();
}

// Root takes one entry out, keeping the old table under a dated name; a
// new class says it is new; a pupil may list the table and do nothing else.
TEST_F(class_table, root_takes_an_entry_out_keeping_a_dated_copy_and_a_pupil_may_only_list) {
    EXPECT_NE(made_said.find("class " + name + " is new"), std::string::npos) << made_said;
    EXPECT_EQ(made_said.find("kept as"), std::string::npos) << made_said;

    const command_result listed = as_pupil(pupils[0], scoreclean + " --class " + name + " --list");
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_NE(listed.out.find(" 2  Gauss"), std::string::npos) << listed.out;
    const std::string before = file_bytes(table);
    for (const char* what : {" --remove 1", " --yes", " --restore --yes", " --report"}) {
        const command_result refused = as_pupil(pupils[0], scoreclean + " --class " + name + what);
        EXPECT_EQ(refused.exit_code, 5) << what << ": " << refused.err;
        EXPECT_NE(refused.err.find("takes root"), std::string::npos) << refused.err;
        EXPECT_EQ(file_bytes(table), before) << what;
    }

    const command_result removed =
        run_without_terminal(std::string(SCORECLEAN_BINARY) + " --class " + name + " --remove 2 --list");
    EXPECT_EQ(removed.exit_code, 0) << removed.err;
    EXPECT_NE(removed.out.find("entry 2 (Gauss, 860) was taken out; the old table is kept as " + class_folder(name) +
                               "/pfile.dat."),
              std::string::npos)
        << removed.out;
    EXPECT_NE(removed.out.find(" 2  Euler"), std::string::npos) << removed.out;
    int dated = 0;
    for (const auto& entry : fs::directory_iterator(class_folder(name))) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with("pfile.dat.2") && file.ends_with("~")) {
            ++dated;
            EXPECT_EQ(file_bytes(entry.path()), before) << file;
        }
    }
    EXPECT_EQ(dated, 1);
    EXPECT_EQ(file_bytes(table).substr(258 + 2, 6),
              "\x0a"
              "Euler")
        << "the entries below moved up";
}
