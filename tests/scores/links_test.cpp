// pfile.dat as a symbolic link, planted by someone else: it is followed only
// to a regular file, the tutor saves only over a whole table, scoreclean
// replaces through a link only a whole table, and a link that leads nowhere
// makes nobody create a file where it points. A refusal writes nothing.
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>

#include "tests/scores/scores_fixture.h"

using namespace kit;

namespace {

namespace fs = std::filesystem;

using planted_links = in_temp_folder;

// The tutor's merge that always gets in, and scoreclean's reset.
store_result tutor_save() {
    // Changes the top entry and asks for the save whatever the table holds, so each target is put
    // to the test by a caller that really wants to write.
    return update_high_score_table([](high_score_table& t, bool) {
        t[0] = {999, "Mallory"};
        return true;
    });
}
// Hands over a complete table without a merge, so what the file holds can matter only to whether
// it may be replaced.
store_result scoreclean_save() { return save_high_score_table(default_high_score_table()); }

// What a path is and holds, to see that nothing changed it.
struct snapshot {
    // The inode is kept because a file replaced by a new one with the same mode and bytes would
    // otherwise look untouched. The defaulted comparison covers all four fields.
    bool exists = false;
    mode_t mode = 0;
    ino_t inode = 0;
    std::optional<std::string> bytes;
    bool operator==(const snapshot&) const = default;
};
snapshot snapshot_of(const std::string& path) {
    snapshot s;
    struct stat status {};
    // lstat looks at the path itself, so a target exchanged for a link would show. A path that is
    // not there gives the blank snapshot, with exists false.
    if (::lstat(path.c_str(), &status) != 0) return s;
    s.exists = true;
    s.mode = status.st_mode;
    s.inode = status.st_ino;
    // Only regular files are read: opening a FIFO for reading waits for a writer, and a device
    // need not have an end.
    if (S_ISREG(status.st_mode)) s.bytes = file_bytes(path.c_str());
    return s;
}

}  // namespace

TEST_F(planted_links, a_link_to_a_device_a_fifo_a_folder_or_a_foreign_file_is_refused_and_nothing_is_written) {
    const std::string table = file_of(default_high_score_table());
    struct target_case {
        const char* what;
        std::function<bool(const std::string&)> make;  // false: cannot be made here
        // Two columns because the two savers can fail differently: the tutor reads the table first
        // and reports a short file as too_short, where scoreclean answers refused.
        file_outcome tutor, scoreclean;
    };
    const target_case cases[] = {
        {"a device node",
         [](const std::string& p) {
             // Making a device node takes root, so for other users this returns false and the case
             // is left out.
             return ::geteuid() == 0 && ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         file_outcome::refused, file_outcome::refused},
        {"a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0666) == 0; }, file_outcome::refused,
         file_outcome::refused},
        {"a folder", [](const std::string& p) { return fs::create_directory(p); }, file_outcome::refused,
         file_outcome::refused},
        // Another account's file, writable by all: too short to be a table, or longer.
        {"a foreign file",
         [](const std::string& p) {
             write_file("my notes, nothing to do with the tutor\n", p.c_str());
             // chmod comes after the file is made because the umask trims the mode at creation.
             // The owner is changed only as root, since ordinary users cannot give files away.
             return ::chmod(p.c_str(), 0666) == 0 && (::geteuid() != 0 || ::chown(p.c_str(), 5005, 5005) == 0);
         },
         file_outcome::too_short, file_outcome::refused},
        {"a foreign file longer than a table",
         [&](const std::string& p) {
             // The first 2580 bytes are a valid table, so length alone, 2584, gives it away.
             write_file(table + "more", p.c_str());
             return ::chmod(p.c_str(), 0666) == 0 && (::geteuid() != 0 || ::chown(p.c_str(), 5005, 5005) == 0);
         },
         file_outcome::refused, file_outcome::refused},
    };
    std::vector<std::string> not_tried;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("elsewhere");
        fs::remove("pfile.dat");
        fs::create_directory("elsewhere");
        const std::string target = "elsewhere/target";
        if (!c.make(target)) {
            // Root can make all of these, so a failure there is an error; without root it merely
            // marks the case as not tried.
            ASSERT_NE(::geteuid(), 0u) << "cannot make " << c.what;
            not_tried.push_back(c.what);
            continue;
        }
        fs::create_symlink("elsewhere/target", "pfile.dat");
        // One snapshot, taken after the target is complete, serves for both saves and the open
        // that follow.
        const snapshot before = snapshot_of(target);

        ::alarm(10);  // an open that blocks on the FIFO ends the test program
        const store_result by_tutor = tutor_save();
        const store_result by_scoreclean = scoreclean_save();
        high_score_reader read_back;
        const store_result read = open_high_score_file(read_back);
        ::alarm(0);

        EXPECT_EQ(by_tutor, c.tutor) << by_tutor.reason;
        EXPECT_EQ(by_scoreclean, c.scoreclean) << by_scoreclean.reason;
        EXPECT_FALSE(by_scoreclean.reason.empty());
        if (!S_ISREG(before.mode)) {
            EXPECT_EQ(read, file_outcome::refused) << "not even read";
        }
        EXPECT_EQ(snapshot_of(target), before) << "the target is as it was";
        EXPECT_TRUE(fs::is_symlink("pfile.dat"));
        std::vector<std::string> beside;
        for (const auto& e : fs::directory_iterator("elsewhere")) beside.push_back(e.path().filename().string());
        EXPECT_EQ(beside, std::vector<std::string>{"target"}) << "nothing made beside it";
        // Two entries are expected: the elsewhere folder and the link.
        EXPECT_EQ(folder_entries().size(), 2u) << "nothing made here";
    }
    // The skip waits until the loop is over, so the cases that could be made have been checked by
    // then.
    if (!not_tried.empty()) GTEST_SKIP() << "making " << not_tried.front() << " needs root";
}

TEST_F(planted_links, a_fifo_or_a_folder_named_pfile_dat_is_refused_without_waiting) {
    // No link is involved here: the kind of thing that bears the name must be enough for a
    // refusal.
    for (const char* kind : {"fifo", "folder"}) {
        SCOPED_TRACE(kind);
        fs::remove_all("pfile.dat");
        if (std::string(kind) == "fifo")
            ASSERT_EQ(::mkfifo("pfile.dat", 0666), 0);
        else
            fs::create_directory("pfile.dat");
        ::alarm(10);
        EXPECT_EQ(tutor_save(), file_outcome::refused);
        EXPECT_EQ(scoreclean_save(), file_outcome::refused);
        ::alarm(0);
        // True is expected in the first round and false in the second, so a FIFO replaced by a
        // regular file would fail.
        EXPECT_EQ(fs::is_fifo("pfile.dat"), std::string(kind) == "fifo");
    }
}

TEST_F(planted_links, scoreclean_replaces_any_regular_pfile_dat_but_through_a_link_only_a_whole_table) {
    const std::string table = file_of(default_high_score_table());
    struct replace_case {
        const char* what;
        bool linked;
        std::string bytes;
        file_outcome outcome;
    };
    // The linked file of 2580 times x has the size of a table but not its contents and is replaced
    // all the same, so through a link scoreclean goes by length. Without a link, three odd bytes
    // are no obstacle.
    const replace_case cases[] = {
        {"a file of its own with odd bytes", false, "odd", file_outcome::ok},
        {"a link to a whole table", true, std::string(2580, 'x'), file_outcome::ok},
        {"a link to a short file", true, "odd", file_outcome::refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all("class");
        fs::remove("pfile.dat");
        fs::create_directory("class");
        const char* real = c.linked ? "class/pfile.dat" : "pfile.dat";
        write_file(c.bytes, real);
        if (c.linked) fs::create_symlink(real, "pfile.dat");
        EXPECT_EQ(scoreclean_save(), c.outcome);
        // real is where the bytes lie, so a linked table is checked at its target: the defaults
        // after a save, the old bytes after a refusal.
        EXPECT_EQ(file_bytes(real), c.outcome == file_outcome::ok ? table : c.bytes);
    }
}
