// The table's rules under wine, as the Linux edition keeps them: a read-only
// table refused with the reason and left as it was, a folder of the table's
// name refused as a folder, and a table another program holds open without
// sharing it waited out with the busy line, as a held lock is. Each box is
// the one the terminal edition shows for the same case (its lines checked
// there by tests/e2e_game), the system's reason on its second line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e_game/game_steps.h"
#include "wine_session.h"

namespace {

namespace fs = std::filesystem;

#define REQUIRE_WINE()                                           \
    if (const std::string why = wine_unusable(); !why.empty()) { \
        FAIL() << why;                                           \
    }

// Plays fourteen right answers as `name` up to the results' Enter.
void play_to_the_save(tmux_session& tutor, const std::string& name) {
    start_a_game(tutor, name);
    if (testing::Test::HasFatalFailure()) return;
    answer_fourteen_right(tutor);
    if (testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(tutor.wait_for_text("You have solved all problems!", std::chrono::seconds(10)));
    tutor.send_keys({"Enter"});
}

}  // namespace

TEST(wine_table_rules, a_read_only_table_is_refused_with_the_reason_and_left_as_it_was) {
    REQUIRE_WINE();
    const std::string defaults = scoreclean_file();
    ASSERT_EQ(defaults.size(), 2580u);
    wine_session w;
    ASSERT_TRUE(w.start_windows(windows_program("platform/windows/tutor.exe")));
    const fs::path table = fs::path(w.folder()) / "pfile.dat";
    std::ofstream(table, std::ios::binary) << defaults;
    // attrib +r: wine keeps the attribute as the file's Unix mode.
    ASSERT_EQ(::chmod(table.c_str(), 0444), 0);
    ASSERT_TRUE(w.wait_for_text("press [Enter]", wine_start_timeout));
    play_to_the_save(w, "Ro");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(w.wait_for_text("press a key", std::chrono::seconds(20))) << w.capture().text();
    const screen_capture box = w.capture();
    EXPECT_EQ(box.text_at(18, 11, 45), "  Your score could not be saved in pfile.dat.");
    EXPECT_NE(box.text_at(18, 12, 40).find("denied"), std::string::npos) << box.text();
    EXPECT_EQ(box.text_at(18, 13, 40), "  The file is as it was before the game.");
    w.type("x");
    ASSERT_TRUE(w.wait_for_text("Make a choise"));
    w.type("9");
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0);
    EXPECT_EQ(file_bytes(table), defaults);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(w.folder())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"pfile.csv", "pfile.dat"})) << "no file aside";
    // The game was played: its line is in the record all the same, last.
    const std::string record = file_bytes(fs::path(w.folder()) / "pfile.csv");
    const std::size_t last = record.rfind('\n', record.size() - 2);
    EXPECT_NE(record.find(",\"Ro\",14,", last == std::string::npos ? 0 : last), std::string::npos) << record;
}

TEST(wine_table_rules, a_folder_named_pfile_dat_is_reported_as_a_folder) {
    REQUIRE_WINE();
    wine_session w;
    ASSERT_TRUE(w.start_windows(windows_program("platform/windows/tutor.exe")));
    fs::create_directory(fs::path(w.folder()) / "pfile.dat");
    ASSERT_TRUE(w.wait_for_text("press [Enter]", wine_start_timeout));
    play_to_the_save(w, "Fo");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(w.wait_for_text("press a key", std::chrono::seconds(20))) << w.capture().text();
    const screen_capture box = w.capture();
    EXPECT_EQ(box.text_at(18, 11, 36), "  The file pfile.dat cannot be read.");
    EXPECT_EQ(box.text_at(18, 12, 34), "  It is a folder, not a table file");
    EXPECT_EQ(box.text_at(18, 13, 33), "  Your score has not been stored.");
    EXPECT_TRUE(fs::is_directory(fs::path(w.folder()) / "pfile.dat"));
}
