// The record beside a table on a disk that fills up, after a program
// killed inside its append, and after a loop of saves killed at random: no
// cut line ever swallows the next pupil's, the table stays whole, and
// scoreclean --report reads every whole line afterwards. The full disk is a
// small tmpfs that the test mounts (as root; otherwise it skips).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e_game/game_steps.h"

namespace {

namespace fs = std::filesystem;

const std::string header = "date,time,name,right answers,score,seconds,kind,item,asked,helps,account,ended\n";

// From the title to the quiz's first question and back to the menu: a
// quiz left at once, one record line, the table left alone.
void leave_a_quiz(tmux_session& tutor, bool from_title) {
    if (from_title) {
        ASSERT_TRUE(tutor.wait_for_text("press [Enter]")) << tutor.capture().text();
        tutor.send_keys({"Enter"});
        ASSERT_TRUE(tutor.wait_for_text("Otherwise, press")) << tutor.capture().text();
        tutor.send_keys({"Enter"});
    }
    ASSERT_TRUE(tutor.wait_for_text("Make a choise")) << tutor.capture().text();
    tutor.type("2");
    ASSERT_TRUE(tutor.wait_for_text("2   = Practise the theory")) << tutor.capture().text();
    tutor.type("2");
    ASSERT_TRUE(tutor.wait_for_text("Make your choise")) << tutor.capture().text();
    tutor.send_keys({"Escape"});
    tutor.send_keys({"Escape"});
    ASSERT_TRUE(tutor.wait_for_text("Make a choise")) << tutor.capture().text();
}

int lines_in(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A folder on a tmpfs of four pages, unmounted at the end.
class small_disk : public testing::Test {
   protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "a full disk needs root to mount a small tmpfs: run as root";
        char pattern[] = "/tmp/talliveronska-full-disk-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16k,mode=0755"), 0) << std::strerror(errno);
        mounted = true;
    }
    void TearDown() override {
        if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }
    // Fills what is left of the disk.
    void fill() {
        std::ofstream out(folder + "/filler", std::ios::binary);
        const std::string page(4096, 'x');
        for (int k = 0; k < 16 && out; ++k) out << page << std::flush;
    }
    std::string folder;
    bool mounted = false;
};

}  // namespace

TEST_F(small_disk, a_line_the_full_disk_stops_part_way_leaves_nothing_and_goes_whole_with_the_next) {
    std::ofstream(folder + "/pfile.dat", std::ios::binary) << scoreclean_file();
    // The record ends ten bytes before its page does: a line then fits only in part.
    std::string record = header;
    while (record.size() < 4096 - 10) record += "#\n";
    record.resize(4096 - 10);
    record.back() = '\n';
    std::ofstream(folder + "/pfile.csv", std::ios::binary) << record;
    fill();

    tmux_session tutor;
    ASSERT_TRUE(tutor.start(std::string(TUTOR_BINARY) + " --table " + folder + "/pfile.dat"));
    leave_a_quiz(tutor, true);
    if (HasFatalFailure()) return;
    EXPECT_EQ(file_bytes(folder + "/pfile.csv"), record) << "no part of the line stays";

    // Room again: the kept line goes with the next one, each on its own line.
    fs::remove(folder + "/filler");
    leave_a_quiz(tutor, false);
    if (HasFatalFailure()) return;
    tutor.type("9");
    EXPECT_EQ(tutor.wait_for_exit(), 0);
    const std::string after = file_bytes(folder + "/pfile.csv");
    ASSERT_EQ(after.substr(0, record.size()), record);
    EXPECT_EQ(lines_in(after.substr(record.size()), ",quiz,,0,0,"), 2) << after.substr(record.size());
    EXPECT_EQ(std::count(after.begin() + static_cast<long>(record.size()), after.end(), '\n'), 2);
}

TEST(record_after_a_kill, a_line_left_cut_by_a_killed_program_is_ended_and_the_report_reads_the_next) {
    tmux_session tutor;
    const fs::path folder = tutor.folder();
    std::ofstream(folder / "pfile.dat", std::ios::binary) << scoreclean_file();
    // What a program killed inside its append leaves: a line without its end.
    const std::string cut = header + "2026-12-24,07:15:03,\"Ann\",14,980,100,game,,14,0,\"ann\",fini";
    std::ofstream(folder / "pfile.csv", std::ios::binary) << cut;
    ASSERT_TRUE(tutor.start(TUTOR_BINARY));
    leave_a_quiz(tutor, true);
    if (HasFatalFailure()) return;
    tutor.type("9");
    EXPECT_EQ(tutor.wait_for_exit(), 0);
    const std::string after = file_bytes(folder / "pfile.csv");
    ASSERT_EQ(after.substr(0, cut.size() + 1), cut + "\n") << after;
    EXPECT_EQ(lines_in(after.substr(cut.size() + 1), ",quiz,,0,0,"), 1) << after;

    const command_result report =
        run_without_terminal("cd " + shell_quote(folder.string()) + " && " + SCORECLEAN_BINARY + " --report --csv");
    EXPECT_EQ(report.exit_code, 0) << report.err;
    EXPECT_NE(report.out.find("quiz"), std::string::npos) << report.out;
    EXPECT_NE(report.err.find("1 line was skipped"), std::string::npos)
        << "the cut line is told, not hidden: " << report.err;
}

namespace {

// Whether `segment` is a line the save loop writes: game n's, whole.
bool loop_line(const std::string& segment) {
    static const std::regex line(R"(2026-12-\d\d,\d\d:\d\d:\d\d,"L\d+",14,\d+,\d+,game,,14,0,"loop",finished)");
    return std::regex_match(segment, line);
}

// Whether `segment` is such a line cut short: the start of a line, however
// short, with no other line's start after it.
bool cut_loop_line(const std::string& segment) {
    static const std::string start = "2026-12-",
                             longest = "2026-12-01,00:00:00,\"L39\",14,980,299,game,,14,0,\"loop\",finished";
    return !segment.empty() && segment.size() < longest.size() &&
           segment.compare(0, std::min(segment.size(), start.size()), start, 0,
                           std::min(segment.size(), start.size())) == 0 &&
           segment.find(start, 1) == std::string::npos;
}

// Starts the save loop; its standard output (the games it saved) in `out`.
pid_t start_save_loop(const std::string& mode, const std::string& table, long first, int& out) {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        const std::string number = std::to_string(first);
        ::execl(SAVE_LOOP_BINARY, "save_loop", mode.c_str(), table.c_str(), number.c_str(), nullptr);
        std::_Exit(127);
    }
    ::close(pipe_ends[1]);
    out = pipe_ends[0];
    return pid;
}

}  // namespace

// A program that saves games one after another, killed with SIGKILL again
// and again at random moments of its saves: the table is still a whole table
// the programs read, every game it said it saved has its line, no line is
// glued to another, and scoreclean --report reads every whole line (and
// tells the cut ones as skipped). For a table of its own, replaced by a
// rename, and for a class's, written in place through the open files.
TEST(record_after_a_kill, saves_killed_at_random_leave_a_whole_table_and_every_whole_line_to_the_report) {
    std::mt19937 random(std::random_device{}());
    // A kill inside an append cuts its line about once in 3 000 kills.
    constexpr int kills = 500;
    for (const char* mode : {"own", "class"}) {
        SCOPED_TRACE(mode);
        char pattern[] = "/tmp/talliveronska-kills-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const fs::path folder = pattern;
        const command_result made = run_without_terminal(std::string(SCORECLEAN_BINARY) + " --yes", folder.string());
        ASSERT_EQ(made.exit_code, 0) << made.err;
        std::ofstream(folder / "pfile.csv", std::ios::binary) << header;
        const std::string table = (folder / "pfile.dat").string();

        std::set<long> said_saved;
        int killed = 0;
        for (int round = 0; round < kills; ++round) {
            int out = -1;
            // Each round's games at seconds of the day of their own.
            const long first = round * 400L;
            const pid_t loop = start_save_loop(mode, table, first, out);
            ASSERT_GT(loop, 0);
            // Once it has saved its first game it is inside its saves for good;
            // then the kill comes at a moment of its own.
            std::string printed;
            char part[256];
            ssize_t n = 0;
            while (printed.find('\n') == std::string::npos && (n = ::read(out, part, sizeof part)) > 0)
                printed.append(part, static_cast<std::size_t>(n));
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
            if (::kill(loop, SIGKILL) == 0) ++killed;
            int status = 0;
            ASSERT_EQ(::waitpid(loop, &status, 0), loop);
            while ((n = ::read(out, part, sizeof part)) > 0) printed.append(part, static_cast<std::size_t>(n));
            ::close(out);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the loop ended on its own: " << printed;
            std::istringstream numbers(printed);
            for (long game; numbers >> game;) {
                ASSERT_LT(game, first + 400) << "a round saved more games than it has seconds";
                said_saved.insert(game);
            }
        }
        EXPECT_EQ(killed, kills);

        // The table: a whole one, as scoreclean lists it.
        const command_result listed =
            run_without_terminal(std::string(SCORECLEAN_BINARY) + " --table " + table + " --list", folder.string());
        EXPECT_EQ(listed.exit_code, 0) << listed.err;
        EXPECT_NE(listed.out.find("10  "), std::string::npos) << listed.out;
        EXPECT_EQ(fs::file_size(table), 2580u);

        // The record: its header, then whole lines and lines cut short, each on its own.
        const std::string record = file_bytes(folder / "pfile.csv");
        ASSERT_EQ(record.substr(0, header.size()), header);
        std::set<std::string> whole;
        int cut = 0;
        std::istringstream lines(record.substr(header.size()));
        for (std::string segment; std::getline(lines, segment);) {
            if (loop_line(segment)) {
                EXPECT_TRUE(whole.insert(segment).second) << "written twice: " << segment;
            } else {
                EXPECT_TRUE(cut_loop_line(segment)) << "glued or foreign: " << segment;
                ++cut;
            }
        }
        EXPECT_GE(whole.size(), said_saved.size()) << "every game said saved has its line";
        for (const long game : said_saved) {
            const std::string at = ",\"L" + std::to_string(game % 40) + "\",14," +
                                   std::to_string(70 * 14 - 2 * (game % 300) < 630 ? 630 : 70 * 14 - 2 * (game % 300)) +
                                   "," + std::to_string(game % 300) + ",game";
            char time[32];
            std::snprintf(time, sizeof time, "2026-12-%02ld,%02ld:%02ld:%02ld", 1 + game / 86400 % 28, game / 3600 % 24,
                          game / 60 % 60, game % 60);
            EXPECT_EQ(whole.count(std::string(time) + at + ",,14,0,\"loop\",finished"), 1u) << game;
        }

        // The report reads every whole line, and every line it does not read it
        // tells as skipped (a line cut at its last field may still be one it reads).
        const command_result report = run_without_terminal(
            "cd " + shell_quote(folder.string()) + " && " + SCORECLEAN_BINARY + " --report --csv", folder.string());
        EXPECT_EQ(report.exit_code, 0) << report.err;
        const std::string row = "\"loop\",game,,\"Game\",";
        const std::size_t at = report.out.find(row);
        ASSERT_NE(at, std::string::npos) << report.out;
        const long runs = std::strtol(report.out.c_str() + at + row.size(), nullptr, 10);
        std::smatch told;
        const std::string said = report.err;
        const long skipped =
            std::regex_search(said, told, std::regex(R"((\d+) lines? (was|were) skipped)")) ? std::stol(told[1]) : 0;
        EXPECT_GE(runs, static_cast<long>(whole.size())) << report.out;
        EXPECT_EQ(runs + skipped, static_cast<long>(whole.size()) + cut) << report.out << report.err;
        std::printf("%s: %d kills, %zu games said saved, %zu whole lines, %d cut\n", mode, killed, said_saved.size(),
                    whole.size(), cut);
        fs::remove_all(folder);
    }
}

// A class's save that cannot arm the timer ending a save stopped inside it
// (the limit of pending signals used up) is not made, and says why, rather
// than hold the class's files without it.
TEST(class_save_limit, a_save_without_its_timer_fails_with_the_reason_and_changes_nothing) {
    char pattern[] = "/tmp/talliveronska-no-timer-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path folder = pattern;
    ASSERT_EQ(run_without_terminal(std::string(SCORECLEAN_BINARY) + " --yes", folder.string()).exit_code, 0);
    std::ofstream(folder / "pfile.csv", std::ios::binary) << header;
    const std::string table = (folder / "pfile.dat").string(), before = file_bytes(table);
    const command_result saved =
        run_without_terminal("prlimit --sigpending=0 " + std::string(SAVE_LOOP_BINARY) + " class " + table + " 0");
    EXPECT_EQ(saved.exit_code, 1) << saved.out << saved.err;
    EXPECT_EQ(saved.out, "") << "no game saved";
    EXPECT_NE(saved.err.find("the timer that ends a save stopped inside it cannot be set"), std::string::npos)
        << saved.err;
    EXPECT_NE(saved.err.find("ulimit -i"), std::string::npos) << saved.err;
    EXPECT_EQ(file_bytes(table), before);
    EXPECT_EQ(file_bytes(folder / "pfile.csv"), header);
    fs::remove_all(folder);
}
