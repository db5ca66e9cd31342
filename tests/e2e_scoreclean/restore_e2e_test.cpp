// scoreclean --restore as a teacher uses it: in a terminal after two
// resets, the backups listed, the one typed shown, and Y brings it back; and
// from a script, where a backup that is a planted link or cut short, and a
// table without backups, each end with their line and status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tmux_session.h"

namespace fs = std::filesystem;

namespace {

const std::string scoreclean = SCORECLEAN_BINARY;

// A file that can't be opened gives nullopt, while an empty one gives an empty string, so
// comparing the result with an expected table also fails when the file is missing.
std::optional<std::string> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A table of ten entries named `name` 1 to 10, scores 500 down to 410.
std::string table_named(const std::string& name) {
    std::string bytes;
    for (int k = 0; k < 10; ++k) {
        const int score = 500 - 10 * k;
        const std::string entry = name + std::to_string(k + 1);
        // A record is always 258 bytes: two for the score, low byte first, one for the name's
        // length and 255 for the name, padded with zeros. Score 500 is 0x1F4, stored as F4 01; ten
        // records make the 2580 bytes of a table.
        std::string record(258, '\0');
        record[0] = static_cast<char>(score & 0xFF);
        record[1] = static_cast<char>(score >> 8);
        record[2] = static_cast<char>(entry.size());
        record.replace(3, entry.size(), entry);
        bytes += record;
    }
    return bytes;
}

// Goes by file names alone, so a symbolic link with a fitting name is listed too. The directory
// iterator gives no particular order, hence the sort.
std::vector<std::string> dated_backups(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("pfile.dat.") && name.ends_with("~")) names.push_back(name);
    }
    // Newest first: by the stamp, then by the place within its second
    // (".<stamp>~" is the first, ".<stamp>-2~" the second).
    const auto order = [](const std::string& name) {
        const std::string body = name.substr(0, name.size() - 1);
        const std::size_t dash = body.rfind('-');
        // The last dash is followed either by the six digits of the time or by a place of one or
        // two digits. For "...-090000" the distance to the end is 7, so there is no place; for
        // "...-090000-2" it is 2, so there is one.
        const bool numbered = body.size() - dash <= 3;
        // The place is padded to three digits so that text order equals number order: no place
        // gives "001", "-2" gives "002" and "-12" gives "012". Without the padding, "-12" would
        // sort before "-2".
        return (numbered ? body.substr(0, dash) : body) +
               (numbered ? std::string(3 - (body.size() - dash - 1), '0') + body.substr(dash + 1) : "001");
    };
    std::sort(names.begin(), names.end(),
              [&](const std::string& a, const std::string& b) { return order(a) > order(b); });
    return names;
}

}  // namespace

TEST(scoreclean_restore, in_a_terminal_the_typed_backup_is_shown_and_y_brings_it_back) {
    tmux_session s;
    write_bytes(s.folder() + "/pfile.dat", table_named("Morning"));
    ASSERT_EQ(run_without_terminal(scoreclean + " --yes", s.folder()).exit_code, 0);
    ::sleep(1);  // the backups are named by the second
    // Overwrites the table the first reset left, so that one never becomes a backup and only
    // Morning and Noon are kept.
    write_bytes(s.folder() + "/pfile.dat", table_named("Noon"));
    ASSERT_EQ(run_without_terminal(scoreclean + " --yes", s.folder()).exit_code, 0);
    // Newest first: kept[0] holds Noon and kept[1] holds Morning.
    const std::vector<std::string> kept = dated_backups(s.folder());
    ASSERT_EQ(kept.size(), 2u);

    ASSERT_TRUE(s.start(scoreclean + " --restore"));
    ASSERT_TRUE(s.wait_for_text("Which one to bring back? (1-2, N for none)")) << s.capture().text();
    screen_capture screen = s.capture();
    // The expected heading is 35 characters long; the cut drops whatever follows it in the row.
    EXPECT_EQ(screen.row_text(1).substr(0, 35), "Backups of pfile.dat, newest first:");
    EXPECT_NE(screen.row_text(2).find("1  "), std::string::npos);
    EXPECT_NE(screen.row_text(2).find(kept[0]), std::string::npos) << screen.text();
    EXPECT_NE(screen.row_text(3).find(kept[1]), std::string::npos) << screen.text();
    // The older backup is chosen, so a restore that simply took the newest would bring back Noon
    // and fail below.
    s.type("2");
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("(Y/N)")) << s.capture().text();
    screen = s.capture();
    EXPECT_TRUE(screen.contains(kept[1] + " (")) << screen.text();
    EXPECT_TRUE(screen.contains(" 1  Morning1     500")) << screen.text();
    EXPECT_TRUE(screen.contains("10  Morning10    410")) << screen.text();
    EXPECT_TRUE(screen.contains("Bring it back as pfile.dat? The table there now is kept as a backup. (Y/N)"));
    s.type("y");
    s.send_keys({"Enter"});
    const std::optional<int> code = s.wait_for_exit();
    ASSERT_TRUE(code.has_value()) << s.capture().text();
    EXPECT_EQ(*code, 0) << s.capture().text();
    EXPECT_TRUE(s.capture().contains("pfile.dat: brought back from " + kept[1])) << s.capture().text();
    EXPECT_EQ(bytes_of(s.folder() + "/pfile.dat"), table_named("Morning"));
    // The defaults it replaced are kept in turn, as the newest backup.
    const std::vector<std::string> now = dated_backups(s.folder());
    // Three means the two earlier backups are still there, the restored one included, plus the
    // table that was just replaced.
    ASSERT_EQ(now.size(), 3u);
    // The first record's name starts at byte 3, after the score and the length.
    EXPECT_EQ(bytes_of(s.folder() + "/" + now[0]).value_or("").substr(3, 6), "Newton");
}

TEST(scoreclean_restore, from_a_script_a_planted_link_a_cut_backup_and_none_at_all_change_nothing) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/scoreclean-restore-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    const std::string table = table_named("Now");
    write_bytes(folder + "/pfile.dat", table);

    // Has to run before any backup is planted, while the folder holds nothing but the table.
    const command_result none = run_without_terminal(scoreclean + " --restore --yes", folder);
    EXPECT_EQ(none.exit_code, 2);
    EXPECT_NE(none.err.find("scoreclean: pfile.dat: there is no backup to bring back"), std::string::npos) << none.err;

    // A link planted under a backup's name, to a table elsewhere: never followed.
    write_bytes(folder + "/elsewhere.dat", table_named("Planted"));
    fs::create_symlink(folder + "/elsewhere.dat", folder + "/pfile.dat.2026-12-25-090000~");
    const command_result linked = run_without_terminal(scoreclean + " --restore --yes", folder);
    EXPECT_EQ(linked.exit_code, 100) << linked.err;
    // The whole error output is compared, so one extra line or a changed word fails as well.
    EXPECT_EQ(linked.err,
              "scoreclean: pfile.dat.2026-12-25-090000~: cannot read: it is a symbolic link, not a table file; "
              "Nothing was changed.\n");
    // The link has to go before the next write: opening its name for writing would follow it and
    // overwrite elsewhere.dat, leaving the link in place.
    fs::remove(folder + "/pfile.dat.2026-12-25-090000~");

    // 1000 bytes are three whole records (774) and 226 bytes of a fourth, so the cut falls inside
    // a record.
    write_bytes(folder + "/pfile.dat.2026-12-25-090000~", table_named("Cut").substr(0, 1000));
    // The shell's printf types the two answers, 1 for the backup and y to confirm. The exit code
    // is that of scoreclean, the last command in the pipe.
    const command_result cut = run_without_terminal("printf '1\\ny\\n' | " + scoreclean + " --restore", folder);
    EXPECT_EQ(cut.exit_code, 100) << cut.err;
    EXPECT_NE(cut.err.find("damaged: it has 1000 bytes, a table has 2580"), std::string::npos) << cut.err;
    // Checked once for the three refused runs above, since nothing in between writes the table
    // again.
    EXPECT_EQ(bytes_of(folder + "/pfile.dat"), table);

    // A whole one, chosen and confirmed from a script.
    write_bytes(folder + "/pfile.dat.2026-12-25-090000~", table_named("Whole"));
    const command_result piped = run_without_terminal("printf '1\\ny\\n' | " + scoreclean + " --restore", folder);
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(bytes_of(folder + "/pfile.dat"), table_named("Whole"));
    fs::remove_all(folder);
}

TEST(scoreclean_restore, a_linked_table_is_reported_and_restored_from_the_files_beside_its_target) {
    char pattern[] = "/tmp/scoreclean-linked-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    fs::create_directories(folder + "/shared");
    fs::create_directories(folder + "/pupil");
    write_bytes(folder + "/shared/pfile.dat", table_named("Shared"));
    // A relative link target is resolved from the link's own folder, so this leads from pupil up
    // and into shared, whatever the working directory is.
    fs::create_symlink("../shared/pfile.dat", folder + "/pupil/pfile.dat");
    write_bytes(folder + "/shared/pfile.csv",
                "date,time,name,right answers,score,seconds,kind,item,asked,helps,account,ended\n"
                "2026-12-25,10:42:07,\"Ada\",14,812,97,game,,14,0,\"ada\",finished\n");
    const command_result report = run_without_terminal(scoreclean + " --report --table pupil/pfile.dat", folder);
    EXPECT_EQ(report.exit_code, 0) << report.err;
    // The search minds case: the name column holds "Ada", so it is the account "ada" that matches.
    // The record exists only in shared, so the report must have looked beside the link's target.
    EXPECT_NE(report.out.find("ada"), std::string::npos) << report.out;

    // A reset through the link keeps the old table beside the target; --restore finds it there.
    ASSERT_EQ(run_without_terminal(scoreclean + " --yes --table pupil/pfile.dat", folder).exit_code, 0);
    EXPECT_TRUE(dated_backups(folder + "/pupil").empty());
    ASSERT_EQ(dated_backups(folder + "/shared").size(), 1u);
    // With --yes no number is typed; the reset left just one backup to bring back.
    const command_result restored =
        run_without_terminal(scoreclean + " --restore --yes --table pupil/pfile.dat", folder);
    EXPECT_EQ(restored.exit_code, 0) << restored.err;
    EXPECT_EQ(bytes_of(folder + "/shared/pfile.dat"), table_named("Shared"));
    // is_symlink looks at the link itself. Had the restore renamed a new file over
    // pupil/pfile.dat, a regular file would stand here.
    EXPECT_TRUE(fs::is_symlink(folder + "/pupil/pfile.dat")) << "the link stays";
    fs::remove_all(folder);
}
