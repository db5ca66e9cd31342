// scoreclean on a shared table, in a real terminal and without one: a table
// another program holds, a planted link, a file-size limit, the ending
// signals, where the table lives (--table, TUTOR_TABLE) and the runs without
// a screen (--list, --yes).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives nullopt and an empty one gives "", so a comparison with the
// expected bytes tells a missing table from an emptied one.
std::optional<std::string> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An earlier file of that name is cut to nothing first. The stream closes on return, so the bytes
// are in the file before a program is started on it.
void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A table of ten records named "Old 1" to "Old 10", 100 points down to 10.
std::string old_table() {
    // A record is 258 bytes: the score in the first two, low byte first, the name's length in the
    // third, then the name in a field of 255 that zeros fill up. Ten of them make 2580 bytes.
    std::string bytes;
    for (int k = 1; k <= 10; ++k) {
        std::string record(258, '\0');
        // Record 1 gets 110 - 10 = 100 and record 10 gets 110 - 100 = 10. Each score fits in the
        // low byte, so the high byte stays zero.
        record[0] = static_cast<char>(110 - 10 * k);
        const std::string name = "Old " + std::to_string(k);
        record[2] = static_cast<char>(name.size());
        record.replace(3, name.size(), name);
        bytes += record;
    }
    return bytes;
}

const std::string scoreclean = SCORECLEAN_BINARY;

}  // namespace

TEST(scoreclean_shared_table, a_held_lock_shows_that_the_table_is_busy_and_the_reset_follows_when_it_is_free) {
    tmux_session s;
    const std::string table = s.folder() + "/pfile.dat";
    write_bytes(table, old_table());
    // The test itself plays the other program. Such locks belong to a process, so this one stands
    // in scoreclean's way but not in the way of the test's own reads.
    const int fd = ::open(table.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // The braces zero l_start and l_len. A length of 0 reaches from the start to the end of the
    // file however long it grows, so the whole table is held.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(fd, F_SETLK, &lock), 0);

    ASSERT_TRUE(s.start(scoreclean));
    ASSERT_TRUE(s.wait_for_text("Are you sure to clean it? (Y/N)"));
    s.type("y");
    ASSERT_TRUE(s.wait_for_text("The table is busy. Please wait.", std::chrono::seconds(4))) << s.capture().text();
    // Read while the lock is still held: the answer "y" alone must not have changed a byte.
    EXPECT_EQ(bytes_of(table), old_table());
    ::close(fd);  // the lock goes with it
    // No key is sent after the lock is gone, so the reset has to go on by itself from the waiting
    // message.
    ASSERT_TRUE(s.wait_for_text("Press a key")) << s.capture().text();
    EXPECT_TRUE(s.capture().contains("1 : Newton"));
    s.type("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_TRUE(s.tty_is_sane());
}

TEST(scoreclean_shared_table, a_planted_link_to_a_fifo_is_refused_with_a_clear_message_and_nothing_is_written) {
    tmux_session s;
    // The FIFO lies one level above the session's folder, so the table's name there is nothing but
    // the link.
    const std::string fifo = s.folder() + "/../trap";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    fs::create_symlink(fifo, s.folder() + "/pfile.dat");
    ASSERT_TRUE(s.start(scoreclean));
    ASSERT_TRUE(s.wait_for_text("Are you sure to clean it? (Y/N)"));
    s.type("y");
    // The exit code is the number of the run-time error in the report line below.
    EXPECT_EQ(s.wait_for_exit(), 5);
    EXPECT_TRUE(s.tty_is_sane());
    // The report line, wrapped at the pane's edge.
    EXPECT_TRUE(s.wait_until([](const screen_capture& screen) {
        // The two rows are joined before the comparison because the message is longer than one row
        // and would be found in neither of them alone.
        return (screen.row_text(1) + screen.row_text(2))
            .starts_with(
                "scoreclean: run-time error 5: pfile.dat: not changed: the symbolic link leads to a "
                "FIFO, not a table file");
    })) << s.capture().text();
    // Both must still be what they were: a new table renamed over the link would have left a
    // regular file under its name.
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(s.folder() + "/pfile.dat"));
}

TEST(scoreclean_shared_table, a_file_size_limit_fails_the_reset_with_its_message_instead_of_killing_it) {
    tmux_session s;
    write_bytes(s.folder() + "/pfile.dat", old_table());
    // Two units are 1024 or 2048 bytes, by the shell's unit of 512 or 1024, and both are less than
    // the 2580 of a table. With exec the program takes the shell's place, so the exit code waited
    // for is its own.
    ASSERT_TRUE(s.start("sh -c " + shell_quote("ulimit -f 2; exec " + scoreclean)));
    ASSERT_TRUE(s.wait_for_text("Are you sure to clean it? (Y/N)"));
    s.type("y");
    // Passing the limit raises SIGXFSZ, which ends a process by default. An exit with 101 shows
    // that the write came back as an error instead.
    EXPECT_EQ(s.wait_for_exit(), 101);
    EXPECT_TRUE(s.tty_is_sane());
    // The old table is kept before the reset, and that copy is the first write the limit stops.
    EXPECT_TRUE(s.wait_for_text("run-time error 101: pfile.dat: cannot write: cannot keep the old tab"))
        << s.capture().text();
    // Looked for apart from the text above, which with "scoreclean: " before it is 80 characters
    // long and fills a row.
    EXPECT_TRUE(s.wait_for_text("File too large")) << s.capture().text();
    EXPECT_EQ(bytes_of(s.folder() + "/pfile.dat"), old_table());
    // The count takes in every entry of the folder, so 1 leaves room for pfile.dat alone.
    EXPECT_EQ(std::distance(fs::directory_iterator(s.folder()), {}), 1) << "no temporary file is left";
}

TEST(scoreclean_shared_table, ending_signals_at_the_question_give_back_the_tty_as_it_was) {
    // Each of these signals ends a process by default, so a program that did not catch them would
    // leave the terminal in its own mode. Every turn has a fresh session.
    for (int signal_number : {SIGTERM, SIGUSR1, SIGALRM, SIGPROF}) {
        SCOPED_TRACE(strsignal(signal_number));
        tmux_session s;
        const std::string before = s.folder() + "/../stty.before";
        // stty writes the terminal's settings down in the same pane just before exec puts
        // scoreclean there. The path is quoted for the inner shell, then the whole command again
        // for the outer one.
        ASSERT_TRUE(s.start("sh -c " + shell_quote("stty -a >" + shell_quote(before) + "; exec " + scoreclean)));
        ASSERT_TRUE(s.wait_for_text("Are you sure to clean it? (Y/N)"));
        ASSERT_TRUE(s.send_signal(signal_number));
        // A shell's way to report a signal: SIGTERM is 15, so 143 is expected.
        EXPECT_EQ(s.wait_for_exit(), 128 + signal_number);
        // If stty left no file, "none" is compared and the test fails.
        EXPECT_EQ(s.tty_state(), bytes_of(before).value_or("none"));
        // A 0 means that the pane shows its normal screen again, not the alternate one.
        EXPECT_EQ(s.tmux("display-message -p -t e2e '#{alternate_on}'"), "0\n");
    }
}

TEST(scoreclean_shared_table, the_table_is_where_the_option_or_else_the_environment_says) {
    // The arguments are put straight behind the program's path, so those that are not empty begin
    // with a blank.
    struct place_case {
        const char* environment;
        const char* arguments;
        const char* made;  // the file the reset makes; no other appears
    };
    // The first row is the default, the second the environment alone. The third sets both and
    // expects the option's file, and the last writes the option with an equals sign.
    const place_case cases[] = {
        {"", "", "pfile.dat"},
        {"TUTOR_TABLE=class/from-env.dat", "", "class/from-env.dat"},
        {"TUTOR_TABLE=class/from-env.dat", " --table class/from-option.dat", "class/from-option.dat"},
        {"", " --table=class/equals.dat", "class/equals.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.environment) + c.arguments);
        tmux_session s;
        // Made in every case, so that a table under class/ has its folder. The count below takes
        // regular files only and passes it over.
        fs::create_directory(s.folder() + "/class");
        ASSERT_TRUE(s.start(scoreclean + c.arguments, c.environment));
        ASSERT_TRUE(s.wait_for_text("Are you sure to clean it? (Y/N)"));
        s.type("y");
        ASSERT_TRUE(s.wait_for_text("Press a key")) << s.capture().text();
        s.type("x");
        EXPECT_EQ(s.wait_for_exit(), 0);
        // Ten records of 258 bytes. A missing file counts as size 0 and fails here too.
        EXPECT_EQ(bytes_of(s.folder() + "/" + c.made).value_or("").size(), 2580u);
        std::size_t files = 0;
        for (const auto& e : fs::recursive_directory_iterator(s.folder())) files += e.is_regular_file();
        EXPECT_EQ(files, 1u);
    }
}

TEST(scoreclean_shared_table, yes_resets_without_a_terminal_keeping_the_old_table_and_list_prints_it_as_utf8) {
    // mkdtemp writes the folder's real name over the X's, so this has to be an array that can be
    // changed.
    char pattern[] = "/tmp/scoreclean-batch-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    std::string crafted = old_table();
    // The five bytes take the place of "Old 1", which is five long as well, so the length byte of
    // the first record stays right.
    crafted.replace(3, 5, "Zo\x89\x01\x1b");  // e with diaeresis, a smiling face and an Esc: glyphs, never codes
    write_bytes(folder + "/pfile.dat", crafted);
    write_bytes(folder + "/pfile.csv", "the teacher's record\n");

    const command_result listed = run_without_terminal(scoreclean + " --list", folder);
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    // Rank, the name padded to the longest, the score.
    EXPECT_EQ(listed.out.substr(0, listed.out.find('\n') + 1), " 1  Zo\u00eb\u263a\u2190     100\n");
    // Padding goes by characters, not bytes: the longest name, "Old 10", has six, and the crafted
    // one has five though its UTF-8 is longer. Both scores then end in the same column, "100"
    // after five blanks behind five characters and "10" after five behind six.
    EXPECT_NE(listed.out.find("10  Old 10     10\n"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find('\x1b'), std::string::npos);

    const command_result reset = run_without_terminal(scoreclean + " --yes", folder);
    EXPECT_EQ(reset.exit_code, 0) << reset.err;
    // The line names the dated copy, which the next reset leaves alone; pfile.dat~ holds the same.
    const std::string said = "pfile.dat: the ten default entries are in place; the old table is kept as ";
    ASSERT_EQ(reset.out.compare(0, said.size(), said), 0) << reset.out;
    // The comparison above stops the test when the line is shorter, so the start is within the
    // text. The 1 taken off is the newline at the end.
    const std::string dated = reset.out.substr(said.size(), reset.out.size() - said.size() - 1);
    EXPECT_EQ(dated.rfind("pfile.dat.", 0), 0u) << dated;
    EXPECT_EQ(bytes_of(folder + "/" + dated), crafted) << "the old table is kept under its date";
    EXPECT_EQ(bytes_of(folder + "/pfile.dat~"), crafted) << "the old table is kept";
    EXPECT_EQ(bytes_of(folder + "/pfile.csv"), "the teacher's record\n") << "the record is left alone";
    // The environment's table counts without a screen too, its relative path starting from the
    // working folder.
    const command_result after = run_without_terminal("TUTOR_TABLE=pfile.dat " + scoreclean + " --list", folder);
    EXPECT_EQ(after.out.substr(0, after.out.find('\n') + 1), " 1  Newton          900\n");

    const command_result wrong = run_without_terminal(scoreclean + " --bogus", folder);
    EXPECT_EQ(wrong.exit_code, 2);
    EXPECT_NE(wrong.err.find("unknown option '--bogus'"), std::string::npos) << wrong.err;
    // A wrong option and a missing table both end with 2, so the text on stderr has to tell them
    // apart.
    const command_result missing = run_without_terminal(scoreclean + " --list --table nothing.dat", folder);
    EXPECT_EQ(missing.exit_code, 2);  // the run-time error "file not found"
    EXPECT_EQ(missing.err, "scoreclean: run-time error 2: nothing.dat: not found\n");
    fs::remove_all(folder);
}
