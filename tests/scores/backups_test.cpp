// Every reset keeps the table it replaces: as pfile.dat~ and under its date
// and time, of which the last seven stay; in a class's table, changed in place
// through its open file, the same.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/activity_record.h"
#include "platform/terminal/class_start.h"
#include "platform/terminal/posix_store.h"
#include "scoreclean/scoreclean.h"
#include "tests/scores/scores_fixture.h"

using namespace kit;

namespace {

using backups = in_temp_folder;

// A table whose first entry tells it apart.
std::string table_number(int n) {
    // Entry n is made of the score 1000 + n and the name "Table n", so the bytes of a backup show
    // which table it came from: table 3 begins with 1003.
    high_score_table table = default_high_score_table();
    table[0] = {static_cast<std::uint16_t>(1000 + n), "Table " + std::to_string(n)};
    return file_of(table);
}

}  // namespace

TEST_F(backups, every_reset_keeps_the_old_table_dated_and_the_last_seven_stay) {
    // The clock's seconds follow n, which gives each reset a name of its own. The expected name
    // appends n as one digit, so the loop can't go past 9 as it stands.
    for (int n = 1; n <= 9; ++n) {
        write_file(table_number(n));
        dev.set_clock({2026, 12, 25, 5, 10, 0, n, 0});
        const store_result reset = reset_high_score_file_keeping_old();
        ASSERT_TRUE(reset.ok()) << reset.reason;
        EXPECT_TRUE(reset.kept_old);
        EXPECT_EQ(reset.kept_as, "pfile.dat.2026-12-25-10000" + std::to_string(n) + "~");
    }
    const std::vector<std::string> kept = table_backups("pfile.dat");
    ASSERT_EQ(kept.size(), 7u) << "the last seven";
    for (std::size_t k = 0; k < kept.size(); ++k) {
        // Position 0 is table 9 and position 6 is table 3; tables 1 and 2 were dropped as the
        // eighth and ninth backups arrived.
        const int n = 9 - static_cast<int>(k);
        EXPECT_EQ(kept[k], "pfile.dat.2026-12-25-10000" + std::to_string(n) + "~") << "newest first";
        EXPECT_EQ(file_bytes(kept[k].c_str()), table_number(n)) << kept[k];
    }
    // The undated copy is overwritten by each reset, so it holds the table replaced last.
    EXPECT_EQ(file_bytes("pfile.dat~"), table_number(9));
    EXPECT_EQ(file_bytes(), file_of(default_high_score_table()));
    // Other files that look alike are neither counted nor removed.
    write_file("x", "pfile.dat.2026-12-25-1000~");
    write_file("x", "pfile.dat.notes~");
    // The count stays at seven because a name needs the full date and six digits of time: 1000 is
    // too short and notes is no date.
    EXPECT_EQ(table_backups("pfile.dat").size(), 7u);
    EXPECT_TRUE(std::filesystem::exists("pfile.dat.notes~"));
}

// Here the reset goes through descriptors opened beforehand, so the file must be rewritten in
// place. Writing a new file and renaming it over the old would leave other open tutors reading the
// old table.
TEST_F(backups, a_class_s_table_reset_through_its_open_file_keeps_its_backup_and_stays_the_same_file) {
    write_file(table_number(1));
    write_file(std::string(activity_record_header), "pfile.csv");
    struct stat before {};
    ASSERT_EQ(::stat("pfile.dat", &before), 0);
    class_files files;
    ASSERT_EQ(open_class_files(folder.string() + "/pfile.dat", files), "");
    ASSERT_GE(files.record, 0);
    posix_table_store store(files.table, files.record, folder.string() + "/pfile.dat");
    // From here on resets use the store's open files. It is a local object held by pointer, so it
    // has to outlive the resets below.
    dev.table = &store;
    dev.set_clock({2026, 12, 25, 5, 11, 30, 0, 0});
    const store_result reset = reset_high_score_file_keeping_old();
    ASSERT_TRUE(reset.ok()) << reset.reason;
    EXPECT_EQ(file_bytes("pfile.dat.2026-12-25-113000~"), table_number(1));
    EXPECT_EQ(file_bytes(), file_of(default_high_score_table()));
    struct stat after {};
    ASSERT_EQ(::stat("pfile.dat", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place: the tutors that hold it open see the reset";

    // A line through the open record, and a table replaced under the name meanwhile is refused.
    EXPECT_TRUE(store.append_record("line\n", activity_record_header).record_written);
    // The header is handed over with each line but appears once, since the file already starts
    // with it.
    EXPECT_EQ(file_bytes("pfile.csv"), std::string(activity_record_header) + "line\n");
    // Renaming leaves the open descriptor on the old file, now pfile.old, while the name leads to
    // a new one. The store has to notice the difference and write to neither.
    std::filesystem::rename("pfile.dat", "pfile.old");
    write_file(table_number(2));
    const store_result later = reset_high_score_file_keeping_old();
    EXPECT_EQ(later.outcome, file_outcome::write_failed);
    EXPECT_EQ(later.reason, "the class table was replaced by another file; start the tutor again");
    EXPECT_EQ(file_bytes(), table_number(2)) << "the new file at the name is left alone";
}

// The clock is not moved between the two resets, so both ask for the same dated name, and the
// second has to take the suffix -2 instead of overwriting the first.
TEST_F(backups, a_second_reset_in_the_same_second_keeps_both_tables_under_names_of_their_own) {
    write_file(table_number(1));
    dev.set_clock({2026, 12, 25, 5, 10, 0, 1, 0});
    ASSERT_TRUE(reset_high_score_file_keeping_old().ok());
    write_file(table_number(2));
    const store_result again = reset_high_score_file_keeping_old();
    ASSERT_TRUE(again.ok()) << again.reason;
    EXPECT_EQ(file_bytes("pfile.dat.2026-12-25-100001~"), table_number(1)) << "the older table is not lost";
    EXPECT_EQ(file_bytes("pfile.dat.2026-12-25-100001-2~"), table_number(2)) << "nor the newer one";
    EXPECT_EQ(file_bytes("pfile.dat~"), table_number(2));
    EXPECT_EQ(again.kept_as, "pfile.dat.2026-12-25-100001-2~");
    // Newest first also holds within one second. Sorting the names backwards as plain text would
    // not give this, because "-" comes before "~" and the older backup would lead.
    EXPECT_EQ(table_backups("pfile.dat"),
              (std::vector<std::string>{"pfile.dat.2026-12-25-100001-2~", "pfile.dat.2026-12-25-100001~"}));
}
