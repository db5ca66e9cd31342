// scoreclean in a real terminal: the question over the dots, the answers and
// what they do to pfile.dat, the bell on refused keys, the same dots at every
// run, and a failed save reported after the terminal is restored.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "tmux_session.h"

namespace {

// The table scoreclean uses when no option names another, looked for in the session's folder.
const std::string file_name = "pfile.dat";

// An empty optional stands for a missing file, so the tests also use it to check that nothing was
// created.
std::optional<std::string> bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string file_in(const tmux_session& s) { return s.folder() + "/" + file_name; }

// Counts the terminal bells of the session's pane in a file beside its folder.
std::string count_bells(tmux_session& s) {
    // The log lies outside the session's folder, which then holds just the table under test.
    const std::string log = std::filesystem::path(s.folder()).parent_path().string() + "/bells";
    // The three layers of quotes are each removed by a different reader on the way to the shell
    // that runs echo, so the path arrives whole even with blanks in it. Every bell adds one line
    // to the log.
    s.tmux("set-hook -g alert-bell " + shell_quote("run-shell " + shell_quote("echo bell >> " + shell_quote(log))));
    return log;
}

// The log appears with the first bell, so a missing file counts as none.
int bells_in(const std::string& log) {
    const auto text = bytes_of(log);
    if (!text) return 0;
    int lines = 0;
    for (char c : *text) lines += c == '\n';
    return lines;
}

// The hook runs apart from the test and may write late, so the log is polled every 20 milliseconds
// for up to three seconds. More bells than wanted also pass here; an exact number has to be
// checked with bells_in.
bool wait_for_bells(const std::string& log, int wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (bells_in(log) < wanted) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void start_at_question(tmux_session& s, const std::string& command = SCORECLEAN_BINARY) {
    ASSERT_TRUE(s.start(command));
    ASSERT_TRUE(s.wait_for_text("Are you sure to clean it? (Y/N)")) << s.capture().text();
}

// Compares the text and then the colours cell by cell, blanks included: 14 is yellow and 1 is
// blue. One byte is taken as one column, so the text must be ASCII.
void expect_yellow_on_blue(const screen_capture& screen, int column, int row, const std::string& text) {
    EXPECT_EQ(screen.text_at(column, row, static_cast<int>(text.size())), text);
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
        EXPECT_EQ(screen.at(column + i, row).old_foreground(), 14) << text << " column " << column + i;
        EXPECT_EQ(screen.at(column + i, row).old_background(), 1) << text << " column " << column + i;
    }
}

}  // namespace

TEST(scoreclean_e2e, yes_creates_the_file_where_none_was_and_lists_900_down_to_540) {
    tmux_session s;
    start_at_question(s);
    const screen_capture question = s.wait_for_stable();
    expect_yellow_on_blue(question, 19, 7, "With this program you can \"clean\" the ");
    expect_yellow_on_blue(question, 19, 12, "Talliveronska.");
    // The upper left and lower right corners of the double-line frame.
    EXPECT_EQ(question.at(12, 3).glyph, "\u2554");
    EXPECT_EQ(question.at(66, 22).glyph, "\u255d");
    // As long as the question is open, nothing may have been written.
    EXPECT_FALSE(bytes_of(file_in(s)));

    s.type("y");
    ASSERT_TRUE(s.wait_for_text("Press a key")) << s.capture().text();
    const screen_capture list = s.wait_for_stable();
    // clang-format off
    const char* lines[] = {
        "        1 : Newton       900",
        "        2 : Gauss        860",
        "        3 : Euler        820",
        "        4 : Archimedes   780",
        "        5 : Pascal       740",
        "        6 : Leibniz      700",
        "        7 : Kepler       660",
        "        8 : Fermat       620",
        "        9 : Descartes    580",
        "        10 : Oliver Twist   540",
    };
    // clang-format on
    for (int k = 0; k < 10; ++k) expect_yellow_on_blue(list, 16, 6 + k, lines[k]);
    expect_yellow_on_blue(list, 16, 17, "The High Scores are clean now. ");

    const auto bytes = bytes_of(file_in(s));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 2580u);
    // 0x84 0x03 is 132 + 3 * 256 = 900. The length byte is 10 although Newton has six letters,
    // which fits the list above, where shorter names are padded to the width of Archimedes.
    EXPECT_EQ(bytes->substr(0, 3), std::string("\x84\x03\x0a", 3));
    // The tenth entry starts at 9 * 258 = 2322. 0x1c 0x02 is 28 + 2 * 256 = 540, and 0x0c counts
    // the twelve characters of the name.
    EXPECT_EQ(bytes->substr(2322, 15), std::string("\x1c\x02\x0cOliver Twist", 15));

    s.type("x");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_TRUE(s.tty_is_sane());
}

TEST(scoreclean_e2e, no_and_escape_leave_an_existing_file_as_it_was_and_a_missing_one_missing) {
    // 777 bytes are no valid table, so the test also shows that a refused reset leaves even a file
    // of the wrong size untouched.
    const std::string odd(777, '\x07');
    struct answer_case {
        std::string key;  // tmux key name
        bool existing;
    };
    const answer_case cases[] = {{"n", true}, {"N", false}, {"Escape", true}, {"Escape", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + (c.existing ? " over a file" : " without a file"));
        // A new session for each case brings a fresh folder, so no file is carried over from the
        // case before.
        tmux_session s;
        if (c.existing) write_bytes(file_in(s), odd);
        start_at_question(s);
        // Keys are sent by their tmux names, since Escape typed as text would arrive as six
        // letters.
        s.send_keys({c.key});
        EXPECT_EQ(s.wait_for_exit(), 0);
        EXPECT_TRUE(s.tty_is_sane());
        if (c.existing) {
            EXPECT_EQ(bytes_of(file_in(s)), odd);
        } else {
            EXPECT_FALSE(bytes_of(file_in(s)));
        }
    }
}

TEST(scoreclean_e2e, a_full_stop_and_h_ring_the_bell_and_the_question_stays) {
    tmux_session s;
    start_at_question(s);
    // Set up once the question is on screen, so that only bells from the keys below are counted.
    const std::string bells = count_bells(s);
    s.type(".");
    // Waiting for the first bell before the next key ties each bell to its own key.
    EXPECT_TRUE(wait_for_bells(bells, 1));
    s.type("h");
    EXPECT_TRUE(wait_for_bells(bells, 2));
    const screen_capture screen = s.wait_for_stable();
    expect_yellow_on_blue(screen, 19, 14, "Are you sure to clean it? (Y/N)");
    EXPECT_FALSE(screen.contains("Press a key"));
    EXPECT_FALSE(bytes_of(file_in(s)));
    s.type("n");
    EXPECT_EQ(s.wait_for_exit(), 0);
    // The exact count at the end shows that each refused key rang once and that n rang no bell.
    EXPECT_EQ(bells_in(bells), 2);
}

TEST(scoreclean_e2e, two_runs_show_the_same_dots) {
    std::string first;
    {
        // The inner block ends the first session before the second one starts.
        tmux_session s;
        start_at_question(s);
        first = s.wait_for_stable().text();
    }
    tmux_session s;
    start_at_question(s);
    const std::string second = s.wait_for_stable().text();
    EXPECT_EQ(first, second);
    // Two screens without any dots would be equal too, so this makes sure there was something to
    // compare.
    EXPECT_NE(first.find("\u00b7"), std::string::npos) << "the small dots show";
}

TEST(scoreclean_e2e, a_save_that_fails_restores_the_terminal_reports_and_keeps_the_old_file) {
    tmux_session s;
    // Old bytes that no reset would write, in the size of a real table, so a partly overwritten
    // file would show.
    const std::string old_bytes(2580, 'o');
    write_bytes(file_in(s), old_bytes);
    // Files of more than 512 bytes cannot be written: the save fails part-way, as on a full disk.
    start_at_question(s, "sh -c " + shell_quote(std::string("trap '' XFSZ; ulimit -f 1; exec ") + SCORECLEAN_BINARY));
    s.type("y");
    // An ignored signal stays ignored across exec. The write past the limit therefore returns an
    // error instead of ending the process, and scoreclean can finish with its own status.
    EXPECT_EQ(s.wait_for_exit(), 101);
    EXPECT_TRUE(s.tty_is_sane());
    const screen_capture after = s.wait_for_stable();
    EXPECT_TRUE(after.contains("run-time error 101")) << after.text();
    EXPECT_FALSE(after.contains("Are you sure")) << "the terminal was restored before the report";
    EXPECT_EQ(bytes_of(file_in(s)), old_bytes);
    // The single entry is pfile.dat itself, so a dated backup left by the failed reset would fail
    // this check as well.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.folder()), {}), 1) << "no temporary file is left";
}
