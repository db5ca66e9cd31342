// scoreclean --restore: the backups listed newest first, the chosen one's
// entries shown, the teacher's yes, and the table brought back through the
// save, which keeps the table it replaces as a backup in turn; no backup, a
// damaged one and a table that stays busy each give their line and status,
// and leave everything as it was.
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/activity_record.h"
#include "platform/terminal/class_start.h"
#include "platform/terminal/posix_store.h"
#include "scoreclean/scoreclean.h"
#include "scoreclean/table_restore.h"
#include "tests/scores/scores_fixture.h"

using namespace kit;

namespace {

// A table whose first entry tells it apart.
std::string table_number(int n) {
    high_score_table table = default_high_score_table();
    table[0] = {static_cast<std::uint16_t>(950 + n), "Table " + std::to_string(n)};
    return file_of(table);
}

class restore : public in_temp_folder {
   protected:
    // Three resets at 10:00:01, :02 and :03 of tables 1, 2 and 3; the table is then the defaults.
    void three_resets() {
        for (int n = 1; n <= 3; ++n) {
            write_file(table_number(n));
            dev.set_clock({2026, 12, 25, 5, 10, 0, n, 0});
            ASSERT_TRUE(reset_high_score_file_keeping_old().ok());
        }
        dev.set_clock({2026, 12, 25, 5, 11, 0, 0, 0});
    }

    // The dialogue with the lines typed (then the end of the input).
    int run(std::deque<std::string> typed, bool yes = false, const std::string& table = "pfile.dat") {
        restore_io io;
        io.read_line = [&typed]() -> std::optional<std::string> {
            if (typed.empty()) return std::nullopt;
            std::string line = typed.front();
            typed.pop_front();
            return line;
        };
        io.out = [this](const std::string& text) { out += text; };
        io.err = [this](const std::string& text) { err += text; };
        io.read_backup = [](const std::string& path, backup_failure& why) -> std::optional<found_table> {
            const std::optional<std::string> bytes = file_bytes(path.c_str());
            if (!bytes) {
                why = {"No such file or directory", 2};
                return std::nullopt;
            }
            return found_table{table_bytes(bytes->begin(), bytes->end()), bytes->size()};
        };
        return restore_dialogue(table, table_backups(table), yes, io);
    }

    std::string out, err;
};

}  // namespace

TEST_F(restore, the_chosen_backup_is_shown_and_brought_back_and_the_table_it_replaces_is_kept) {
    three_resets();
    const std::string defaults = file_of(default_high_score_table());
    // Answers that are no choice are asked again.
    EXPECT_EQ(run({"9", "x", " 2 ", "maybe", "y"}), 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.substr(0, out.find("Which")),
              "Backups of pfile.dat, newest first:\n"
              "  1  2026-12-25 10:00:03  pfile.dat.2026-12-25-100003~\n"
              "  2  2026-12-25 10:00:02  pfile.dat.2026-12-25-100002~\n"
              "  3  2026-12-25 10:00:01  pfile.dat.2026-12-25-100001~\n");
    EXPECT_NE(out.find("pfile.dat.2026-12-25-100002~ (2026-12-25 10:00:02) holds:\n 1  Table 2         952\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("10  Oliver Twist    540\n"), std::string::npos) << "all ten entries: " << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '?'), 5) << "three choices and two answers asked for";
    EXPECT_TRUE(
        out.ends_with("pfile.dat: brought back from pfile.dat.2026-12-25-100002~; the table it replaced is "
                      "kept as pfile.dat.2026-12-25-110000~\n"))
        << out;
    EXPECT_EQ(file_bytes(), table_number(2));
    EXPECT_EQ(file_bytes("pfile.dat.2026-12-25-110000~"), defaults);
    EXPECT_EQ(table_backups("pfile.dat").size(), 4u);

    // --yes: the newest, which is now the defaults just kept, without a question.
    out.clear();
    dev.set_clock({2026, 12, 25, 5, 12, 0, 0, 0});
    EXPECT_EQ(run({}, true), 0) << err;
    EXPECT_EQ(out.find('?'), std::string::npos) << out;
    EXPECT_EQ(file_bytes(), defaults);
    EXPECT_EQ(file_bytes("pfile.dat.2026-12-25-120000~"), table_number(2));

    // Again in the same second: the table it replaces keeps a name of its
    // own, the backup just made is left as it is.
    EXPECT_EQ(run({}, true), 0) << err;
    EXPECT_EQ(file_bytes(), table_number(2));
    EXPECT_EQ(file_bytes("pfile.dat.2026-12-25-120000~"), table_number(2));
    EXPECT_EQ(file_bytes("pfile.dat.2026-12-25-120000-2~"), file_of(default_high_score_table()));
}

TEST_F(restore, no_none_and_the_end_of_the_input_change_nothing) {
    three_resets();
    const std::vector<std::string> before = table_backups("pfile.dat");
    const std::deque<std::string> answers[] = {{"n"}, {"N"}, {}, {"1", "n"}, {"1"}, {"3", "", "N"}};
    for (const auto& typed : answers) {
        out.clear();
        EXPECT_EQ(run(typed), 0) << typed.size();
        EXPECT_TRUE(out.ends_with("Nothing was changed.\n")) << out;
        EXPECT_EQ(file_bytes(), file_of(default_high_score_table()));
        EXPECT_EQ(table_backups("pfile.dat"), before);
    }
}

TEST_F(restore, no_backup_a_damaged_one_and_a_busy_table_each_say_why_and_change_nothing) {
    // No backup at all (the table itself is there).
    write_file(table_number(1));
    EXPECT_EQ(run({"1", "y"}), restore_no_backup);
    EXPECT_EQ(err,
              "scoreclean: pfile.dat: there is no backup to bring back (each reset keeps one beside it, as "
              "pfile.dat.YYYY-MM-DD-HHMMSS~)\n");
    EXPECT_EQ(out, "");

    // A backup cut short.
    dev.set_clock({2026, 12, 25, 5, 10, 0, 1, 0});
    ASSERT_TRUE(reset_high_score_file_keeping_old().ok());
    write_file(table_number(1).substr(0, 2000), "pfile.dat.2026-12-25-100001~");
    err.clear();
    EXPECT_EQ(run({"1", "y"}), restore_damaged_backup);
    EXPECT_EQ(err,
              "scoreclean: pfile.dat.2026-12-25-100001~: damaged: it has 2000 bytes, a table has 2580; Nothing was "
              "changed.\n");
    EXPECT_EQ(file_bytes(), file_of(default_high_score_table()));

    // A table that another program holds for longer than the save waits.
    write_file(table_number(1), "pfile.dat.2026-12-25-100001~");
    lock_holder holder("pfile.dat");
    ASSERT_TRUE(holder.held());
    err.clear();
    EXPECT_EQ(run({}, true), 5);
    EXPECT_EQ(err,
              "scoreclean: pfile.dat: the table is busy; waiting for it (15 seconds at most)\n"
              "scoreclean: run-time error 5: pfile.dat: cannot write: " +
                  busy_by_this_account() + "\n");
    EXPECT_EQ(file_bytes(), file_of(default_high_score_table()));
    EXPECT_EQ(table_backups("pfile.dat").size(), 1u);
}

TEST_F(restore, a_backup_dated_after_now_is_listed_last_and_never_taken_for_the_newest) {
    three_resets();  // now 10:11:00
    // A reset made while the clock was a year ahead, or a file put there.
    write_file(table_number(9), "pfile.dat.2027-12-25-100000~");
    EXPECT_EQ(run({}, true), 0) << err;
    EXPECT_NE(out.find("  1  2026-12-25 10:00:03  pfile.dat.2026-12-25-100003~\n"), std::string::npos) << out;
    EXPECT_NE(out.find("  4  2027-12-25 10:00:00  pfile.dat.2027-12-25-100000~  (dated after now)\nA backup dated "
                       "after now was made while the clock was ahead, or put there.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(file_bytes(), table_number(3)) << "--yes takes the newest dated up to now";
    EXPECT_EQ(file_bytes("pfile.dat.2027-12-25-100000~"), table_number(9)) << "and leaves the other as it is";

    // Only copies from the future: --yes takes none of them; a typed number may.
    for (const std::string& path : table_backups("pfile.dat"))
        if (path != "pfile.dat.2027-12-25-100000~") std::filesystem::remove(path);
    out.clear();
    err.clear();
    EXPECT_EQ(run({}, true), restore_no_backup);
    EXPECT_NE(err.find("every backup is dated after now"), std::string::npos) << err;
    EXPECT_EQ(file_bytes(), table_number(3));
    EXPECT_EQ(run({"1", "y"}), 0) << err;
    EXPECT_EQ(file_bytes(), table_number(9));
}

TEST_F(restore, only_a_table_that_a_game_could_have_written_is_brought_back) {
    dev.set_clock({2026, 12, 25, 5, 10, 0, 1, 0});
    write_file(table_number(1));
    ASSERT_TRUE(reset_high_score_file_keeping_old().ok());
    const std::string defaults = file_of(default_high_score_table());
    std::string random_bytes(2580, '\0');
    std::uint32_t seed = 12345;
    for (char& c : random_bytes) c = static_cast<char>((seed = seed * 134775813u + 1u) >> 24);
    high_score_table out_of_order = default_high_score_table();
    std::swap(out_of_order[0], out_of_order[9]);
    high_score_table too_high = default_high_score_table();
    too_high[0].score = 990;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"2580 random bytes", random_bytes},
        {"the entries out of order", file_of(out_of_order)},
        {"a score no game gives", file_of(too_high)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(c.bytes, "pfile.dat.2026-12-25-100001~");
        err.clear();
        EXPECT_EQ(run({}, true), restore_damaged_backup);
        EXPECT_NE(err.find("scoreclean: pfile.dat.2026-12-25-100001~: damaged: "), std::string::npos) << err;
        EXPECT_EQ(file_bytes(), defaults);
    }
}

TEST_F(restore, a_class_table_is_brought_back_in_place_through_its_open_file) {
    write_file(table_number(1));
    write_file(std::string(activity_record_header), "pfile.csv");
    const std::string path = folder.string() + "/pfile.dat";
    class_files files;
    ASSERT_EQ(open_class_files(path, files), "");
    posix_table_store store(files.table, files.record, path);
    dev.table = &store;
    dev.set_clock({2026, 12, 25, 5, 10, 0, 1, 0});
    ASSERT_TRUE(reset_high_score_file_keeping_old().ok());
    struct stat before {};
    ASSERT_EQ(::stat("pfile.dat", &before), 0);
    dev.set_clock({2026, 12, 25, 5, 10, 0, 2, 0});
    EXPECT_EQ(run({}, true, path), 0) << err;
    EXPECT_EQ(file_bytes(), table_number(1));
    EXPECT_EQ(file_bytes("pfile.dat.2026-12-25-100002~"), file_of(default_high_score_table()));
    struct stat after {};
    ASSERT_EQ(::stat("pfile.dat", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the tutors that hold the class table open see it back";
    EXPECT_EQ(file_bytes("pfile.csv"), std::string(activity_record_header)) << "the record is left alone";
}
