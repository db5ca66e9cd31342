// The teacher's record beside the table: one line a finished game, appended
// under the table's lock, a header when it starts; a record that cannot be
// written changes nothing for the game, and resetting the table leaves it.
#include "platform/common/record_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "kit/activity_record.h"
#include "platform/terminal/posix_store.h"
#include "tests/scores/scores_fixture.h"

using namespace kit;

namespace {

using record_file = in_temp_folder;

// Plays the end of one game through the same update as a real save: the callback may put 990 and
// "In" in first place, and its return value says whether the table changed. The record line goes
// along in both cases, so a test can tell the fate of the table from that of the record.
store_result finished_game(const std::string& line, bool gets_in) {
    return update_high_score_table(
        [&](high_score_table& t, bool) {
            if (gets_in) t[0] = {990, "In"};
            return gets_in;
        },
        {}, line);
}

}  // namespace

TEST(record_file_name, the_record_is_the_table_s_name_with_csv_for_dat) {
    // The record's name comes from the path alone, with no file needed. A final ".dat" is replaced
    // and another ending is kept, so class.table becomes class.table.csv.
    EXPECT_EQ(record_file_path("pfile.dat"), "pfile.csv");
    EXPECT_EQ(record_file_path("/srv/class/scores.dat"), "/srv/class/scores.csv");
    EXPECT_EQ(record_file_path("class.table"), "class.table.csv");
    // Only the end of the file name counts: the ".dat" inside the folder name stays as it is.
    EXPECT_EQ(record_file_path("a.dat.d/table"), "a.dat.d/table.csv");
    // A name that is nothing but ".dat" has no stem to keep, so ".csv" is added after it instead
    // of replacing it.
    EXPECT_EQ(record_file_path(".dat"), ".dat.csv");
}

TEST(game_record, a_line_keeps_the_six_columns_of_old_then_the_game_s_kind_the_problems_and_the_account) {
    // The fourth number, 5, is the weekday and appears nowhere in the line; the time is 7, 8, 9.
    // One-digit values must come out with two digits, as in 2026-12-04 and 07:08:09.
    const clock_reading when{2026, 12, 4, 5, 7, 8, 9, 0};
    // After the account's six old columns come the kind, an empty exercise number, 14 questions
    // asked, 0 helps, the account and how it ended. The 14 before 974 is the count of right
    // answers, and it varies, while the later 14 stays the same even for a game with 0 right.
    EXPECT_EQ(game_record_line(when, "Ada", 14, 974, 3, "ada"),
              "2026-12-04,07:08:09,\"Ada\",14,974,3,game,,14,0,\"ada\",finished\n");
    // A comma, quotes and code page 437 letters and pictures.
    EXPECT_EQ(game_record_line(when, "\x80\x81, \"x\" \x01", 0, 0, 4000, ""),
              "2026-12-04,07:08:09,\"\u00c7\u00fc, \"\"x\"\" \u263a\",0,0,4000,game,,14,0,\"\",finished\n");
    // Neither a pupil's name nor an account can make the teacher's spreadsheet run a formula.
    for (const char* formula : {"=HYPERLINK(1)", "+1", "-1", "@SUM(1)"})
        EXPECT_EQ(
            game_record_line(when, formula, 1, 70, 5, formula),
            "2026-12-04,07:08:09,\"'" + std::string(formula) + "\",1,70,5,game,,14,0,\"'" + formula + "\",finished\n");
    // The apostrophe is added only for a formula sign in first place; "a=b" starts with a letter
    // and stays unchanged.
    EXPECT_EQ(game_record_line(when, "a=b", 1, 70, 5, "x"),
              "2026-12-04,07:08:09,\"a=b\",1,70,5,game,,14,0,\"x\",finished\n");
}

TEST_F(record_file, every_game_appends_its_line_under_the_lock_and_the_record_starts_with_its_header) {
    write_file(file_of(default_high_score_table()));
    EXPECT_TRUE(finished_game("one\n", false).record_written) << "also when the player does not get in";
    EXPECT_TRUE(finished_game("two\n", true).record_written);
    // The header stands once, before the first line: the second game found the file there and only
    // appended.
    EXPECT_EQ(file_bytes("pfile.csv"), std::string(activity_record_header) + "one\ntwo\n");
    // An entry starts with two bytes of score and one byte for the name's length, so the name
    // begins at offset 3.
    EXPECT_EQ(file_bytes()->substr(3, 2), "In");

    // Resetting the table leaves the record alone.
    ASSERT_TRUE(save_high_score_table(default_high_score_table()).ok());
    EXPECT_EQ(file_bytes("pfile.csv"), std::string(activity_record_header) + "one\ntwo\n");
}

TEST_F(record_file, a_record_that_cannot_be_written_never_disturbs_the_game) {
    namespace fs = std::filesystem;
    // Each case puts something other than a plain file where the record belongs. The game must
    // still be saved, with the record's failure told apart from the table's outcome.
    struct record_case {
        const char* what;
        std::function<void()> make;
    };
    const record_case cases[] = {
        {"a folder named pfile.csv", [] { fs::create_directory("pfile.csv"); }},
        {"a link named pfile.csv", [] { fs::create_symlink("planted.txt", "pfile.csv"); }},
        {"a FIFO named pfile.csv", [] { ::mkfifo("pfile.csv", 0666); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case leaves a folder, so a plain file removal would not do for every case. On
        // a link, remove_all takes away the link itself and not what it points to.
        fs::remove_all("pfile.csv");
        fs::remove("planted.txt");
        write_file(file_of(default_high_score_table()));
        c.make();
        ::alarm(10);
        // Opening a FIFO for writing waits for a reader, and none comes here. If the store waited,
        // the alarm would end the test program after ten seconds instead of letting it hang.
        const store_result result = finished_game("line\n", true);
        ::alarm(0);
        EXPECT_TRUE(result.ok());
        EXPECT_FALSE(result.record_written);
        EXPECT_EQ(file_bytes()->substr(3, 2), "In");
        // The link's target did not exist beforehand, so opening the record through the link with
        // permission to create would have made planted.txt.
        EXPECT_FALSE(fs::exists("planted.txt")) << "nothing made where a link points";
    }
}

TEST_F(record_file, a_link_to_a_file_that_is_no_table_gets_no_record_beside_it_nor_beside_the_link) {
    namespace fs = std::filesystem;
    fs::create_directory("elsewhere");
    write_file(std::string(5000, 'r'), "elsewhere/report.dat");
    write_file("the other user's sheet\n", "elsewhere/report.csv");
    // The table's name leads to report.dat, whose record would be report.csv. That file exists
    // already with other contents, so a line appended there would show.
    fs::create_symlink("elsewhere/report.dat", "pfile.dat");
    const store_result result = finished_game("line\n", true);
    // The size check fails before anything is recorded: no line may go beside the target, and none
    // beside the link either.
    EXPECT_EQ(result.outcome, file_outcome::refused);
    EXPECT_EQ(result.reason, "it has 5000 bytes, a table has 2580") << "the file's own size";
    EXPECT_FALSE(result.record_written);
    EXPECT_EQ(file_bytes("elsewhere/report.csv"), "the other user's sheet\n");
    EXPECT_FALSE(fs::exists("pfile.csv"));
    EXPECT_EQ(file_bytes("elsewhere/report.dat"), std::string(5000, 'r'));

    // A file far larger than a table is said with its real size too.
    fs::remove("pfile.dat");
    write_file(std::string(100000, 'x'));
    const store_result large = finished_game("line\n", true);
    EXPECT_EQ(large.outcome, file_outcome::refused);
    EXPECT_EQ(large.reason, "it has 100000 bytes, a table has 2580");
    EXPECT_FALSE(fs::exists("pfile.csv"));
}

TEST_F(record_file, a_first_game_by_another_account_makes_a_record_that_the_tables_owner_can_go_on_writing) {
    // Root finishes the first game in a pupil's folder: the record belongs to
    // the pupil, as the table does, and the pupil's next line goes in.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to be the other account";
    write_file(file_of(default_high_score_table()));
    // The folder goes to the pupil's account as well as the table, so that after giving up root
    // the child works in a folder it owns.
    ASSERT_EQ(::chown(".", 65534, 65534), 0);
    ASSERT_EQ(::chown(high_score_file_name, 65534, 65534), 0);
    ASSERT_EQ(::chmod(high_score_file_name, 0644), 0);
    ASSERT_TRUE(finished_game("root's game\n", false).record_written);
    struct stat record {};
    ASSERT_EQ(::stat("pfile.csv", &record), 0);
    EXPECT_EQ(record.st_uid, 65534u);
    EXPECT_EQ(record.st_gid, 65534u);
    // The mask keeps the permission bits and the special bits and drops the file type. The record
    // has the 0644 that the table was given above.
    EXPECT_EQ(record.st_mode & 07777, 0644u);
    // Root is given up in a child process, so the test itself stays root for the chown further
    // down. Exit code 2 means root could not be dropped, 1 that the line was not written.
    EXPECT_EQ(exit_code_of_child([] {
                  if (!drop_root()) return 2;
                  return finished_game("pupil's game\n", false).record_written ? 0 : 1;
              }),
              0);
    EXPECT_EQ(file_bytes("pfile.csv"), std::string(activity_record_header) + "root's game\npupil's game\n");

    // A record the pupil may not write (root's own, from before) is said.
    ASSERT_EQ(::chown("pfile.csv", 0, 0), 0);
    // With the record owned by root and mode 0644 the pupil may read it but not append. The game's
    // result stays ok, and record_failure carries the system's reason for the lost line.
    EXPECT_EQ(exit_code_of_child([] {
                  if (!drop_root()) return 2;
                  const store_result result = finished_game("lost?\n", false);
                  return result.ok() && !result.record_written && result.record_failure == "Permission denied" ? 0 : 1;
              }),
              0);
}

TEST_F(record_file, a_linked_table_s_record_and_backups_are_read_where_the_game_and_the_reset_put_them) {
    // pupil/pfile.dat -> ../shared/pfile.dat, and the shared table's own link beside it.
    std::filesystem::create_directories("pupil");
    std::filesystem::create_directories("shared");
    write_file(file_of(default_high_score_table()), "shared/pfile.dat");
    std::filesystem::create_symlink("../shared/pfile.dat", "pupil/pfile.dat");
    std::filesystem::create_symlink("pfile.dat", "shared/table.dat");
    // The store is given the link's path, not the target's, and every save below goes through it.
    // It is a local object that dev points to, so it must live as long as those saves.
    posix_table_store linked("pupil/pfile.dat");
    dev.table = &linked;
    EXPECT_TRUE(finished_game("game\n", true).record_written);
    // The backup takes its name from this clock: 09:30:00 on 25 December gives the ending
    // 2026-12-25-093000~.
    dev.set_clock({2026, 12, 25, 5, 9, 30, 0, 0});
    // The last argument asks for the replaced table to be kept as a backup, which the cases below
    // look for.
    ASSERT_TRUE(save_high_score_table(default_high_score_table(), {}, true).ok());
    EXPECT_EQ(file_bytes("shared/pfile.csv"), std::string(activity_record_header) + "game\n");
    EXPECT_FALSE(std::filesystem::exists("pupil/pfile.csv"));

    struct link_case {
        const char* table;
        const char* record;
        const char* backup;
    };
    // A relative link target is joined to the link's own folder as text and not shortened, hence
    // pupil/../shared. The backup is named after the target, so shared/table.dat finds pfile.dat's
    // backup and not one called table.dat.
    const link_case cases[] = {
        {"pupil/pfile.dat", "pupil/../shared/pfile.csv", "pupil/../shared/pfile.dat.2026-12-25-093000~"},
        {"shared/table.dat", "shared/pfile.csv", "shared/pfile.dat.2026-12-25-093000~"},
        {"shared/pfile.dat", "shared/pfile.csv", "shared/pfile.dat.2026-12-25-093000~"},
    };
    for (const link_case& c : cases) {
        EXPECT_EQ(table_record_path(c.table), c.record) << c.table;
        EXPECT_EQ(file_bytes(table_record_path(c.table).c_str()), std::string(activity_record_header) + "game\n");
        // Comparing the whole list also proves that there is exactly one backup, whichever of the
        // three names is used to look for it.
        EXPECT_EQ(table_backups(table_file_place(c.table)), std::vector<std::string>{c.backup}) << c.table;
    }
    EXPECT_EQ(table_record_path("nothing/pfile.dat"), "nothing/pfile.csv") << "no table: beside its name";
}

TEST_F(record_file, scoreclean_reads_the_record_whole_and_never_through_a_link_a_fifo_or_a_folder) {
    const std::string big =
        std::string(activity_record_header) + std::string(200000, 'x');  // past what a table's read takes
    write_file(big, "pfile.csv");
    ASSERT_EQ(::symlink("pfile.csv", "linked.csv"), 0);
    ASSERT_EQ(::mkfifo("fifo.csv", 0600), 0);
    ASSERT_EQ(::mkdir("folder.csv", 0700), 0);
    const std::unique_ptr<table_files::os_calls> os = posix_file_calls();
    // found says that something stands at the path, even if it is refused; only missing.csv has
    // found false, and then there is no failure text. A caller can so tell "no record yet" from
    // "cannot read it".
    struct {
        const char* path;
        bool found;
        const char* failure;  // empty: read whole
    } cases[] = {
        {"pfile.csv", true, ""},
        {"missing.csv", false, ""},
        {"linked.csv", true, "it is a symbolic link"},
        {"fifo.csv", true, "it is a FIFO"},
        {"folder.csv", true, "it is a folder"},
    };
    for (const auto& c : cases) {
        const table_files::record_text record = table_files::read_record_file(*os, c.path);
        EXPECT_EQ(record.found, c.found) << c.path;
        EXPECT_EQ(record.failure, c.failure) << c.path;
        // Text comes back only from the file that was read whole; a refused or missing one leaves
        // it empty.
        EXPECT_EQ(record.text, std::string(c.path) == "pfile.csv" ? big : "") << c.path;
    }
    if (::geteuid() != 0) {  // root reads it all the same
        // Mode 0200 lets the owner write but not read, so opening the record for reading fails.
        ASSERT_EQ(::chmod("pfile.csv", 0200), 0);
        const table_files::record_text record = table_files::read_record_file(*os, "pfile.csv");
        EXPECT_TRUE(record.denied);
        EXPECT_NE(record.failure, "");
    }
}
