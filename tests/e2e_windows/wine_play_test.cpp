// The Windows console edition played under wine: an exercise run, a whole
// game into pfile.dat (byte for byte the terminal edition's file for the
// same game) with its score sheet printed through wine's spooler to a CUPS
// scheduler of the test's own, and scoreclean with --table and TUTOR_TABLE.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "private_cupsd.h"
#include "tests/e2e/tutor_steps.h"
#include "tests/e2e_game/game_steps.h"
#include "wine_session.h"

namespace {

namespace fs = std::filesystem;

// FAIL() makes the enclosing function return, so this has to be a macro: the same lines in a
// helper function would leave only the helper and let the test run on. For the same reason it fits
// only functions that return void. An unusable wine is reported as a failure, not as a skipped
// test.
#define REQUIRE_WINE()                                           \
    if (const std::string why = wine_unusable(); !why.empty()) { \
        FAIL() << why;                                           \
    }

// The places of exercise 7's questions, relative to the problem window,
// whose (1, 1) is the screen's (12, 3), as the terminal's test reads them.
struct grid_place {
    // Column and row inside the problem window. Adding 11 to c and 2 to r gives the place on the
    // screen, and the larger offsets used below have this shift already in them.
    int c, r;
};
// The order matters, for the exercise test answers the questions in this sequence: down the left
// column, then down the right one.
constexpr grid_place raise_grid[] = {{3, 6}, {3, 12}, {28, 6}, {28, 12}};

// (10^a)^b as the screen shows it: a right of the bracketed 10, b after the bracket.
int raised_exponent(const screen_capture& s, grid_place g) {
    // For the first place, {3, 6}, a is read at screen (24, 8) and b at (28, 7), one row higher
    // because it is an exponent.
    const std::string a = s.text_at(g.c + 21, g.r + 2, 2);
    const std::string b = s.text_at(g.c + 25, g.r + 1, 2);
    // Each number is one digit with an optional minus before it, so two characters are enough.
    // "-3" and "2 " give -3 * 2 = -6, while "4 " takes its digit from the first character and
    // ignores the blank. A number of two digits would be misread.
    return (a[0] == '-' ? -(a[1] - '0') : a[0] - '0') * (b[0] == '-' ? -(b[1] - '0') : b[1] - '0');
}

// The score of the table's first entry, stored low byte first: 0x84 0x03 gives 132 + 256 * 3 =
// 900. The casts are needed because a plain char may be signed, and 0x84 would then count as -124.
// The text must have at least two bytes.
int score_of(const std::string& file) {
    return static_cast<unsigned char>(file[0]) + 256 * static_cast<unsigned char>(file[1]);
}

// scoreclean.exe in a session of its own with `arguments`, answered Y.
bool run_windows_scoreclean(const std::string& arguments, const std::string& environment, std::string& folder_out,
                            wine_session& w) {
    // The session belongs to the caller, so after a false return its screen can still be captured
    // for the failure message.
    if (!w.start_windows(windows_program("platform/windows/scoreclean_testing.exe"), arguments, environment))
        return false;
    // Set as soon as the program has started, so the caller knows the folder even if a later step
    // fails.
    folder_out = w.folder();
    if (!w.wait_for_text("(Y/N)", wine_start_timeout)) return false;
    w.type("y");
    if (!w.wait_for_text("Press a key", std::chrono::seconds(15))) return false;
    // Any key will do here; the program ends only after it, and the result is true only for exit
    // status 0.
    w.type("x");
    return w.wait_for_exit(std::chrono::seconds(15)) == 0;
}

}  // namespace

// Plays one exercise from the title to the exit, working out each answer from the numbers on the
// screen. Text is checked through the terminal's capture, colours through the picture of the
// console's own buffer.
TEST(wine_play, exercise_7_answered_all_right) {
    REQUIRE_WINE();
    wine_session s;
    ASSERT_TRUE(s.start_windows(windows_program("platform/windows/tutor_testing.exe")));
    ASSERT_TRUE(s.wait_for_text("press [Enter]", wine_start_timeout)) << s.capture().text();
    title_to_menu(s);
    // An ASSERT that fails inside title_to_menu returns from that helper only, so the test must
    // look for the failure itself and stop.
    if (HasFatalFailure()) return;
    s.type("3");
    ASSERT_TRUE(s.wait_for_text("Choose an exercise:")) << s.capture().text();
    s.type("7");
    ASSERT_TRUE(s.wait_for_text("Calculate:")) << s.capture().text();
    for (const grid_place& g : raise_grid) {
        const int x = g.c + 32, y = g.r + 2;  // the answer's place
        // The question mark shows that this question is drawn and waiting. Reading the operands
        // before it appears could pick up a half-drawn screen.
        ASSERT_TRUE(s.wait_until([&](const screen_capture& c) { return c.text_at(x, y, 1) == "?"; }))
            << s.capture().text();
        const std::string answer = std::to_string(raised_exponent(s.capture(), g));
        s.type(answer);
        s.send_keys({"Enter"});
        ASSERT_TRUE(s.wait_for_text("press  [Enter]")) << s.capture().text();
        EXPECT_TRUE(s.capture().contains("Right!"));
        s.send_keys({"Enter"});
        // Waiting for the old "Right!" to go away keeps the next round from finding this round's
        // message and taking it for its own.
        ASSERT_TRUE(s.wait_until([&](const screen_capture& c) {
            return !c.contains("Right!") && c.text_at(x, y, static_cast<int>(answer.size())) == answer;
        })) << s.capture().text();
        // The answer stays yellow on blue in the buffer.
        auto p = s.wait_for_console(
            [&](const console_picture& c) { return c.cells.text_at(x, y, static_cast<int>(answer.size())) == answer; });
        // The picture is empty if the wait ran out, so it must be tested before p-> is used.
        ASSERT_TRUE(p);
        EXPECT_EQ(p->cells.at(x, y).old_foreground(), 14);
        EXPECT_EQ(p->cells.at(x, y).old_background(), 1);
    }
    ASSERT_TRUE(s.wait_for_text("All right!")) << s.capture().text();
    auto results = s.wait_for_console([](const console_picture& c) { return c.cells.contains("All right!"); });
    ASSERT_TRUE(results);
    // The heading of the results is bright white (15) on blue (1).
    EXPECT_EQ(results->cells.at(47, 2).old_foreground(), 15);
    EXPECT_EQ(results->cells.at(47, 2).old_background(), 1);
    s.type("n");
    ASSERT_TRUE(s.wait_for_text("Choose an exercise:")) << s.capture().text();
    auto menu = s.wait_for_console([](const console_picture& c) { return c.cells.contains("Choose an exercise:"); });
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->cells.at(14, 19).old_foreground(), 7);  // exercise 7 done: light grey
    // Two rows higher the text is still yellow, so the grey above is the mark of a finished
    // exercise and not the colour of the whole menu.
    EXPECT_EQ(menu->cells.at(14, 17).old_foreground(), 14);
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("Make a choise"));
    s.type("9");
    // The exit status is part of the test: leaving through the menu must end the program with 0,
    // not merely close the screen.
    EXPECT_EQ(s.wait_for_exit(std::chrono::seconds(15)), 0);
}

// Both editions start from the same default table and play the same game with the same steps; then
// their tables and records are compared, and the Windows edition alone goes on to print. The
// scheduler is declared before the sessions and so is destroyed after them, and the same holds for
// the printing prefix and the session that uses it.
TEST(wine_play, a_whole_game_writes_the_terminals_table_and_prints_its_sheet) {
    REQUIRE_WINE();
    private_cupsd cupsd;
    ASSERT_TRUE(cupsd.running()) << cupsd.why_not();
    // The queue's name is used again below, when captured("desk") fetches what was printed.
    ASSERT_TRUE(cupsd.add_queue("desk", "capture"));
    ASSERT_TRUE(cupsd.make_default("desk"));

    // scoreclean.exe writes the terminal's scoreclean file, byte for byte.
    const std::string linux_defaults = scoreclean_file();
    // The table is ten entries of 258 bytes: two for the score, one for the length of the name,
    // and 255 for the name. The offsets in the checks below rest on this size.
    ASSERT_EQ(linux_defaults.size(), 2580u);
    std::string clean_folder;
    wine_session clean;
    ASSERT_TRUE(run_windows_scoreclean("", "", clean_folder, clean)) << clean.capture().text();
    const std::string windows_defaults = file_bytes(fs::path(clean_folder) / "pfile.dat");
    // Comparing inside EXPECT_TRUE keeps 2580 binary bytes out of the message when the files
    // differ.
    EXPECT_TRUE(windows_defaults == linux_defaults);

    // The same game on both editions, from that file; the Windows one in a
    // prefix whose wine knows the scheduler's printers.
    private_wine_prefix printing;
    ASSERT_TRUE(printing.made());
    wine_session w;
    w.use_prefix(printing);
    // CUPS_SERVER leads the CUPS library to the private scheduler's socket. HOME is moved to the
    // socket's folder so that the printer settings of whoever runs the tests, such as another
    // default printer, play no part.
    ASSERT_TRUE(w.start_windows(windows_program("platform/windows/tutor_testing.exe"), "",
                                "CUPS_SERVER=" + shell_quote(cupsd.socket_path()) +
                                    " HOME=" + shell_quote(fs::path(cupsd.socket_path()).parent_path().string())));
    // The temporary stream is closed at the end of the statement, so the bytes are written out
    // before any key is sent.
    std::ofstream(fs::path(w.folder()) / "pfile.dat", std::ios::binary) << windows_defaults;
    tmux_session t;
    ASSERT_TRUE(t.start(TUTOR_BINARY));
    std::ofstream(fs::path(t.folder()) / "pfile.dat", std::ios::binary) << linux_defaults;
    ASSERT_TRUE(w.wait_for_text("press [Enter]", wine_start_timeout));
    // The cast gives both pointers one type, without which the braced list could not be deduced.
    // Through the base class the same steps drive both programs, the Windows one first; it then
    // waits at its menu while the terminal's game is played.
    for (tmux_session* s : {static_cast<tmux_session*>(&w), &t}) {
        start_a_game(*s, "Zoë Hopper");
        if (HasFatalFailure()) return;
        answer_fourteen_right(*s);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(s->wait_for_text("You have solved all problems!"));
        s->send_keys({"Enter"});
        ASSERT_TRUE(s->wait_for_text("2   =  Print your score"));
    }

    // The tables: the same bytes but for the score, which counts the seconds played.
    const std::string windows_file = file_bytes(fs::path(w.folder()) / "pfile.dat");
    const std::string linux_file = file_bytes(fs::path(t.folder()) / "pfile.dat");
    ASSERT_EQ(windows_file.size(), 2580u);
    ASSERT_EQ(linux_file.size(), 2580u);
    // Only the first two bytes are left out, the score of the new first entry. All the other
    // scores and names must agree.
    EXPECT_TRUE(windows_file.substr(2) == linux_file.substr(2));
    // More than 900 is what puts the player above Newton, who leads the default table with 900.
    EXPECT_GT(score_of(windows_file), 900);
    EXPECT_LE(score_of(windows_file), 980);
    // The length byte 10 and then ten characters. The ë is the single byte 0x89 of code page 437;
    // stored as UTF-8 it would take two bytes and the length would be 11.
    EXPECT_EQ(windows_file.substr(2, 11), std::string("\x0a") + "Zo\x89 Hopper");
    // The new entry pushed the defaults down by one place: the nine after it are the first nine of
    // the old table, and the old tenth has dropped out.
    EXPECT_TRUE(windows_file.substr(258) == linux_defaults.substr(0, 9 * 258));
    // The record file beside the table: the same header, and the game's line
    // with the same name and right answers (the time, score and seconds are the run's own).
    auto fields_of = [](const std::string& text) {
        // Splits a record into lines and fields, so "a,,b\n" gives "a", "" and "b". A line counts
        // only once its line feed is reached, and quotes have no special meaning: a comma inside
        // them would split too.
        std::vector<std::vector<std::string>> lines;
        std::string line;
        for (char c : text) {
            // Dropping the carriage returns makes the lines of the two editions comparable; the
            // Windows line ends are checked separately on the raw text.
            if (c == '\r') continue;
            if (c != '\n') {
                line += c;
                continue;
            }
            // Starting with one empty field keeps back() valid from the first character, and makes
            // an empty line one empty field.
            std::vector<std::string> fields(1);
            for (char f : line) {
                if (f == ',')
                    fields.emplace_back();
                else
                    fields.back().push_back(f);
            }
            lines.push_back(fields);
            line.clear();
        }
        return lines;
    };
    // The Windows record has the mark of UTF-8 first and Windows line ends,
    // for the spreadsheets of Windows; past those, the terminal's lines.
    const std::string windows_text = file_bytes(fs::path(w.folder()) / "pfile.csv");
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the mark.
    EXPECT_EQ(windows_text.rfind("\xEF\xBB\xBF", 0), 0u);
    for (std::size_t end = windows_text.find('\n'); end != std::string::npos; end = windows_text.find('\n', end + 1))
        EXPECT_TRUE(end > 0 && windows_text[end - 1] == '\r') << "a line end at " << end << " without its CR";
    EXPECT_EQ(windows_text.back(), '\n');
    // The three bytes of the mark must go first, or they would stick to the first field of the
    // header and make it differ from the terminal's.
    const auto windows_record = fields_of(windows_text.substr(windows_text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0));
    const auto linux_record = fields_of(file_bytes(fs::path(t.folder()) / "pfile.csv"));
    // The header, a line for each problem answered, and the game's line last.
    ASSERT_EQ(windows_record.size(), linux_record.size());
    // With two lines or more, the header and the game's line taken by back() cannot be the same
    // line.
    ASSERT_GE(windows_record.size(), 2u);
    EXPECT_EQ(std::count(windows_text.begin(), windows_text.end(), '\n'), static_cast<long>(linux_record.size()));
    EXPECT_EQ(windows_record[0], linux_record[0]);
    const std::vector<std::string>& windows_game = windows_record.back();
    const std::vector<std::string>& linux_game = linux_record.back();
    ASSERT_EQ(windows_game.size(), linux_game.size());
    EXPECT_EQ(windows_game[2], linux_game[2]);  // the name
    EXPECT_EQ(windows_game[3], linux_game[3]);  // the right answers
    // The score is in the record as decimal text and in the table as two bytes; both must tell the
    // same number.
    EXPECT_EQ(windows_game[4], std::to_string(score_of(windows_file)));

    // The score sheet through wine's spooler to the scheduler's default printer.
    w.type("2");
    ASSERT_TRUE(w.wait_for_text("Your score and your name are being printed", std::chrono::seconds(20)))
        << w.capture().text();
    ASSERT_TRUE(w.wait_for_text("       press [Enter]", std::chrono::seconds(20))) << w.capture().text();
    w.send_keys({"Enter"});
    ASSERT_TRUE(w.wait_for_text("Back to the main menu"));
    std::string sheet;
    // The job reaches the queue some time after the program has announced it, so the capture is
    // asked for every 100 ms, up to 200 times, or about 20 seconds. If it never comes, the loop
    // just ends and the checks below fail, showing what was captured.
    for (int i = 0; i < 200 && sheet.find("has solved correctly 14") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sheet = cupsd.captured("desk");
    }
    const std::string stars80(80, '*');
    EXPECT_NE(sheet.find(std::string(21, '*') + " TALLIVERONSKA " + std::string(45, '*') + "\r\n"), std::string::npos)
        << sheet;
    // The name is printed with the same single byte 0x89 that the table holds, and the lines of
    // the sheet end in CR LF.
    EXPECT_NE(sheet.find("***  Of 14 problems  Zo\x89 Hopper has solved correctly 14\r\n"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("***  Your score is " + std::to_string(score_of(windows_file)) + "\r\n"), std::string::npos);

    w.send_keys({"Escape"});
    ASSERT_TRUE(w.wait_for_text("Make a choise"));
    w.type("9");
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0);
}

// Runs both programs with plain pipes instead of a terminal and compares what they print and the
// files they leave.
TEST(wine_play, scoreclean_yes_and_list_without_a_screen_as_on_the_terminal) {
    REQUIRE_WINE();
    // Without DISPLAY wine has no screen to open windows on. WINEDEBUG=-all silences wine's own
    // messages, and the overrides turn off .NET, the HTML engine and the menu builder, so that
    // none of them holds up the run. The closing blank matters, as the command is appended
    // directly.
    const std::string environment = "env -u DISPLAY WINEPREFIX=" + shell_quote(std::getenv("TUTOR_WINEPREFIX")) +
                                    " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= ";
    // This session is never started; it only lends its folder.
    tmux_session folders;  // two folders of their own, one for each edition
    const fs::path linux_folder = fs::path(folders.folder()) / "linux",
                   windows_folder = fs::path(folders.folder()) / "windows";
    fs::create_directories(linux_folder);
    fs::create_directories(windows_folder);
    // The first run finds an empty folder and the second finds the table of the first, so both the
    // fresh start and the replacing of a table are covered.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        const command_result on_linux =
            run_without_terminal(shell_quote(SCORECLEAN_BINARY) + " --yes --list", linux_folder.string());
        const command_result on_windows = run_without_terminal(
            environment + "wine " + shell_quote(windows_program("platform/windows/scoreclean_testing.exe")) +
                " --yes --list",
            windows_folder.string());
        ASSERT_EQ(on_linux.exit_code, 0) << on_linux.err;
        ASSERT_EQ(on_windows.exit_code, 0) << on_windows.err;
        // Windows text has its line ends; otherwise the same list.
        std::string windows_text;
        for (char c : on_windows.out)
            if (c != '\r') windows_text += c;
        EXPECT_EQ(windows_text, on_linux.out);
        // Two empty outputs would be equal as well; a name from the default table proves that a
        // list was really printed.
        EXPECT_NE(on_windows.out.find("Newton"), std::string::npos);
        EXPECT_TRUE(file_bytes(windows_folder / "pfile.dat") == file_bytes(linux_folder / "pfile.dat"));
        // The second reset keeps the first table as pfile.dat~.
        EXPECT_EQ(fs::exists(windows_folder / "pfile.dat~"), run == 2);
        if (run == 2) {
            EXPECT_TRUE(file_bytes(windows_folder / "pfile.dat~") == file_bytes(linux_folder / "pfile.dat~"));
        }
    }
}

// Goes through the same removals in a folder for each edition, keeps what each printed, and
// compares the two at the end.
TEST(wine_play, scoreclean_remove_takes_one_entry_out_keeping_the_old_table_as_on_the_terminal) {
    REQUIRE_WINE();
    const std::string environment = "env -u DISPLAY WINEPREFIX=" + shell_quote(std::getenv("TUTOR_WINEPREFIX")) +
                                    " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= ";
    tmux_session folders;
    const fs::path linux_folder = fs::path(folders.folder()) / "linux",
                   windows_folder = fs::path(folders.folder()) / "windows";
    const auto run = [&](const fs::path& folder, const std::string& arguments) {
        // The folder decides the edition: the Linux folder gets the native program, any other the
        // one under wine. Input comes from /dev/null, so a question would meet the end of input
        // instead of waiting for a key.
        return folder == linux_folder
                   ? run_without_terminal(shell_quote(SCORECLEAN_BINARY) + " " + arguments + " </dev/null",
                                          folder.string())
                   : run_without_terminal(environment + "wine " +
                                              shell_quote(windows_program("platform/windows/scoreclean.exe")) + " " +
                                              arguments + " </dev/null",
                                          folder.string());
    };
    // Indexed by a comparison further down: false, 0, is the terminal's output and true, 1, the
    // one from Windows.
    std::string said[2];
    for (const fs::path& folder : {linux_folder, windows_folder}) {
        SCOPED_TRACE(folder.filename().string());
        fs::create_directories(folder);
        ASSERT_EQ(run(folder, "--yes").exit_code, 0);
        // Kept as the measure for everything below: refused commands must leave these bytes alone,
        // and the backups must hold them.
        const std::string before = file_bytes(folder / "pfile.dat");
        const command_result wrong = run(folder, "--remove 11");
        EXPECT_EQ(wrong.exit_code, 2);
        EXPECT_NE(wrong.err.find("option '--remove' takes an entry's place, 1 to 10"), std::string::npos) << wrong.err;
        EXPECT_EQ(run(folder, "--remove 3 --yes").exit_code, 2) << "the reset's --yes is no part of it";
        // Checked after both refusals, so neither the wrong place nor the wrong combination of
        // options has touched the table.
        EXPECT_EQ(file_bytes(folder / "pfile.dat"), before);

        const command_result removed = run(folder, "--remove 3 --list");
        ASSERT_EQ(removed.exit_code, 0) << removed.err;
        EXPECT_NE(removed.out.find("pfile.dat: entry 3 ("), std::string::npos) << removed.out;
        // The old table kept as a reset keeps it: beside the table, and dated.
        EXPECT_EQ(file_bytes(folder / "pfile.dat~"), before);
        int dated = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // The dated names go on with a digit after "pfile.dat.", so the plain "pfile.dat~" is
            // not counted here. The comparison adds 1 only for a copy that holds the old table
            // exactly.
            if (name.starts_with("pfile.dat.2") && name.ends_with("~")) dated += file_bytes(entry.path()) == before;
        }
        EXPECT_GE(dated, 1);
        const std::string after = file_bytes(folder / "pfile.dat");
        // A removal moves entries up but does not shorten the file, which keeps its ten places.
        ASSERT_EQ(after.size(), before.size());
        // The fourth entry is the third now, and the tenth place is empty.
        EXPECT_EQ(after.substr(2 * 258, 258), before.substr(3 * 258, 258));
        // This asks only that the last place has changed, not what an empty entry looks like.
        EXPECT_NE(after.substr(9 * 258, 258), before.substr(9 * 258, 258));
        std::string out;
        for (char c : removed.out)
            if (c != '\r') out += c;
        // The dated copy's name has the second it was made in.
        said[folder == windows_folder] =
            std::regex_replace(out, std::regex("pfile\\.dat\\.[0-9-]+~"), "pfile.dat.STAMP~");
    }
    EXPECT_NE(said[0].find("the old table is kept as pfile.dat.STAMP~"), std::string::npos) << said[0];
    // Together with the line above, this shows the message about the kept table for the Windows
    // edition too.
    EXPECT_EQ(said[1], said[0]) << "the same lines and list on both";
    EXPECT_EQ(file_bytes(windows_folder / "pfile.dat"), file_bytes(linux_folder / "pfile.dat"));
}

// Makes a table that can be told from the defaults, resets it away, and brings it back by
// answering the questions of --restore.
TEST(wine_play, scoreclean_restore_brings_back_the_table_a_reset_kept_as_on_the_terminal) {
    REQUIRE_WINE();
    const std::string environment = "env -u DISPLAY WINEPREFIX=" + shell_quote(std::getenv("TUTOR_WINEPREFIX")) +
                                    " WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe= ";
    tmux_session folders;
    const fs::path linux_folder = fs::path(folders.folder()) / "linux",
                   windows_folder = fs::path(folders.folder()) / "windows";
    const auto run = [&](const fs::path& folder, const std::string& arguments, const std::string& typed = "") {
        // With nothing typed the input is /dev/null; otherwise printf feeds the answers through a
        // pipe. The text serves as printf's format, so it must hold no percent sign or backslash.
        // The status that comes back is scoreclean's, the last command of the pipe.
        const std::string input = typed.empty() ? " </dev/null" : "";
        const std::string feed = typed.empty() ? "" : "printf " + shell_quote(typed) + " | ";
        return folder == linux_folder
                   ? run_without_terminal(feed + shell_quote(SCORECLEAN_BINARY) + " " + arguments + input,
                                          folder.string())
                   : run_without_terminal(feed + environment + "wine " +
                                              shell_quote(windows_program("platform/windows/scoreclean.exe")) + " " +
                                              arguments + input,
                                          folder.string());
    };
    for (const fs::path& folder : {linux_folder, windows_folder}) {
        SCOPED_TRACE(folder.filename().string());
        fs::create_directories(folder);
        EXPECT_EQ(run(folder, "--restore --yes").exit_code, 2) << "no backup yet";
        ASSERT_EQ(run(folder, "--yes").exit_code, 0);
        // A table of the class's own: its first name changed.
        std::string played = file_bytes(folder / "pfile.dat");
        const std::size_t newton = played.find("Newton");
        ASSERT_NE(newton, std::string::npos);
        // "Newton" becomes "Nxwton". One letter is replaced by another, so the length of the name
        // and the layout of the file stay as they were.
        played[newton + 1] = 'x';
        std::ofstream(folder / "pfile.dat", std::ios::binary | std::ios::trunc) << played;
        const command_result reset = run(folder, "--yes");
        ASSERT_EQ(reset.exit_code, 0) << reset.err;
        // Shows that the reset really replaced the table; without this, a restore that did nothing
        // could pass the comparison below.
        EXPECT_NE(file_bytes(folder / "pfile.dat"), played);
        // The dialogue: the first backup, yes.
        const command_result restored = run(folder, "--restore", "1\ny\n");
        EXPECT_EQ(restored.exit_code, 0) << restored.err;
        // The changed name in the list of backups proves that number 1 is the altered table and
        // not a copy of the defaults.
        EXPECT_NE(restored.out.find("1  Nxwton          900"), std::string::npos) << restored.out;
        EXPECT_NE(restored.out.find("pfile.dat: brought back from pfile.dat."), std::string::npos) << restored.out;
        EXPECT_EQ(file_bytes(folder / "pfile.dat"), played);
        // The table it replaced is a backup in turn, under a name of its own
        // (".<stamp>-2~" within the same second): two dated ones now.
        int dated = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("pfile.dat.2") && name.ends_with("~")) ++dated;
        }
        // The first reset found no table and kept none, the second kept the altered one, and the
        // restore kept the defaults it replaced: 0 + 1 + 1 = 2.
        EXPECT_EQ(dated, 2);
    }
}

// Plays a whole game to reach the menu that offers printing, then checks that a failed print shows
// its message and leads back to that menu.
TEST(wine_play, without_a_printer_printing_shows_the_red_box) {
    REQUIRE_WINE();
    // A prefix whose wine found no print server, so no printer at all.
    private_wine_prefix no_printer;
    ASSERT_TRUE(no_printer.made());
    wine_session w;
    w.use_prefix(no_printer);
    // CUPS_SERVER names a socket that does not exist, so a scheduler running on the machine cannot
    // supply a printer after all.
    ASSERT_TRUE(w.start_windows(windows_program("platform/windows/tutor_testing.exe"), "",
                                "CUPS_SERVER=" + shell_quote(w.folder() + "/no-such-socket")));
    ASSERT_TRUE(w.wait_for_text("press [Enter]", wine_start_timeout));
    start_a_game(w, "Ada");
    if (HasFatalFailure()) return;
    answer_fourteen_right(w);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(w.wait_for_text("You have solved all problems!"));
    w.send_keys({"Enter"});
    ASSERT_TRUE(w.wait_for_text("2   =  Print your score"));
    w.type("2");
    ASSERT_TRUE(w.wait_for_text("The printer does not work or is not", std::chrono::seconds(20))) << w.capture().text();
    auto box = w.wait_for_console(
        [](const console_picture& c) { return c.cells.contains("The printer does not work or is not"); });
    ASSERT_TRUE(box);
    // Background 4 is red. The cell is read from the console's buffer, once the text of the box is
    // known to be there.
    EXPECT_EQ(box->cells.at(20, 12).old_background(), 4);
    w.type("x");
    ASSERT_TRUE(w.wait_for_text("2   =  Print your score"));  // printing is still offered
    w.send_keys({"Escape"});
    ASSERT_TRUE(w.wait_for_text("Make a choise"));
    w.type("9");
    EXPECT_EQ(w.wait_for_exit(std::chrono::seconds(15)), 0);
}

// Three sessions, each in a block of its own so that it is gone before the next begins: the option
// against the variable, the variable alone, and an option that does not exist.
TEST(wine_play, scoreclean_writes_the_table_that_the_option_or_the_variable_names) {
    REQUIRE_WINE();
    const std::string linux_defaults = scoreclean_file();
    ASSERT_EQ(linux_defaults.size(), 2580u);
    {
        // The option wins over the variable; the folder's name has a blank.
        wine_session w;
        // The folder is made beside the session's own, not inside it, so a table written to the
        // wrong place can be told from one written to the right place.
        const fs::path shared = fs::path(w.folder()).parent_path() / "class 4b";
        fs::create_directory(shared);
        std::string folder;
        // Z: is the drive under which wine shows the root of the Unix file system, so a path only
        // needs it put in front. The option is quoted as a whole, which keeps the blank in "class
        // 4b" from splitting it into two arguments.
        ASSERT_TRUE(run_windows_scoreclean(shell_quote("--table=Z:" + (shared / "pfile.dat").string()),
                                           "TUTOR_TABLE=" + shell_quote("Z:" + (shared / "other.dat").string()), folder,
                                           w))
            << w.capture().text();
        EXPECT_TRUE(file_bytes(shared / "pfile.dat") == linux_defaults);
        EXPECT_FALSE(fs::exists(shared / "other.dat"));
        // The program's own folder, where the table goes when neither option nor variable names
        // one, must stay without it.
        EXPECT_FALSE(fs::exists(fs::path(folder) / "pfile.dat"));
    }
    {
        wine_session w;
        const fs::path shared = fs::path(w.folder()).parent_path() / "share";
        fs::create_directory(shared);
        std::string folder;
        ASSERT_TRUE(
            run_windows_scoreclean("", "TUTOR_TABLE=" + shell_quote("Z:" + (shared / "t.dat").string()), folder, w))
            << w.capture().text();
        EXPECT_TRUE(file_bytes(shared / "t.dat") == linux_defaults);
        // No temporary file stays beside it.
        int files = 0;
        // Counts regular files; the table is one, so a leftover beside it would make two.
        for (const auto& entry : fs::directory_iterator(shared)) files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1);
    }
    {
        // A wrong option: one line and the usage, as on the terminal; nothing drawn, status 2.
        wine_session w;
        ASSERT_TRUE(w.start_windows(windows_program("platform/windows/scoreclean_testing.exe"), "--tabel x"));
        // The longer timeout is used because the program ends without a prompt to wait for first,
        // so this wait includes the start of wine itself.
        EXPECT_EQ(w.wait_for_exit(wine_start_timeout), 2);
        EXPECT_TRUE(w.capture().contains("scoreclean: unknown option '--tabel'")) << w.capture().text();
        EXPECT_TRUE(w.capture().contains("Usage: scoreclean [OPTION]...")) << w.capture().text();
    }
}
