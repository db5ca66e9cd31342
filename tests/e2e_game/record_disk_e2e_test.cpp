// The record beside a table on a disk that fills up, and after a program
// killed inside its append: no cut line ever swallows the next pupil's, and
// scoreclean --report reads every whole line afterwards. The full disk is a
// small tmpfs that the test mounts (as root; otherwise it skips).
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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
