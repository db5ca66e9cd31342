// Both programs' command lines as a user types them, in a terminal and
// without one: the help and the version, and a wrong option that ends the
// program before it draws or opens pfile.dat.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps each byte as stored. A file that cannot be opened gives an empty string, which
// then fails the comparison with own_table.
std::string bytes_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A table that is not the default one, so that a reset would show.
const std::string own_table(2580, 'x');

}  // namespace

TEST(command_line_e2e, scoreclean_help_in_a_terminal_answers_and_leaves_the_table) {
    tmux_session s;
    // The temporary stream closes at the end of this statement, so the whole table is on disk
    // before the program starts.
    std::ofstream(fs::path(s.folder()) / "pfile.dat", std::ios::binary) << own_table;
    ASSERT_TRUE(s.start(std::string(SCORECLEAN_BINARY) + " --help"));
    ASSERT_TRUE(s.wait_for_text("Usage: scoreclean [OPTION]...")) << s.capture().text();
    // Had the program gone on to ask for confirmation, this key would answer it, and the table
    // check below would show the reset.
    s.type("Y");
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_TRUE(s.capture().contains("pfile.dat in the current folder"));
    EXPECT_FALSE(s.capture().contains("Are you sure"));
    EXPECT_EQ(bytes_of(fs::path(s.folder()) / "pfile.dat"), own_table);
    EXPECT_TRUE(s.tty_is_sane());
}

TEST(command_line_e2e, a_wrong_option_in_a_terminal_ends_with_2_before_any_screen) {
    // Each program gets a new session, so a pfile.dat found afterwards in its folder could not be
    // left over from the other one.
    for (const std::string program : {TUTOR_BINARY, SCORECLEAN_BINARY}) {
        tmux_session s;
        ASSERT_TRUE(s.start(program + " --sound=off"));
        EXPECT_EQ(s.wait_for_exit(), 2) << program;
        const screen_capture screen = s.capture();
        // The message names the option without its value: --sound=off is reported as '--sound'.
        EXPECT_TRUE(screen.contains(": unknown option '--sound'")) << screen.text();
        EXPECT_TRUE(screen.contains("Usage: ")) << screen.text();
        EXPECT_FALSE(screen.contains("═")) << screen.text();  // no frame was drawn
        EXPECT_FALSE(fs::exists(fs::path(s.folder()) / "pfile.dat")) << program;
    }
}

TEST(command_line_e2e, without_a_terminal_the_answers_go_to_their_streams) {
    // The two texts are expected beginnings of standard output and standard error; an empty one
    // means the stream must stay empty.
    struct run_case {
        std::string command;
        int exit_code;
        const char* out_starts;
        const char* err_starts;
    };
    // Quoting keeps a path with spaces as one word once the options are appended.
    const std::string tutor = shell_quote(TUTOR_BINARY), scoreclean = shell_quote(SCORECLEAN_BINARY);
    // Help and version exit with 0 and write to standard output; a wrong option or argument exits
    // with 2, and scoreclean without a terminal with 1, both writing to standard error.
    // TUTOR_BUILT_VERSION has to be a string literal, as it is joined to its neighbours at compile
    // time.
    const run_case cases[] = {
        {tutor + " --help", 0, "Usage: tutor [OPTION]...\n", ""},
        {tutor + " --version", 0, "tutor (Talliveronska) " TUTOR_BUILT_VERSION "\n", ""},
        {scoreclean + " -h", 0, "Usage: scoreclean [OPTION]...\n", ""},
        {scoreclean + " --version", 0, "scoreclean (Talliveronska) " TUTOR_BUILT_VERSION "\n", ""},
        {tutor + " extra", 2, "", "tutor: unexpected argument 'extra'\nUsage: tutor [OPTION]...\n"},
        {scoreclean + " -y", 2, "", "scoreclean: unknown option '-y'\nUsage: scoreclean [OPTION]...\n"},
        {scoreclean, 1, "", "scoreclean: standard input and output must be a terminal\n"},
    };
    // The process id keeps test processes running at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("command-line-e2e-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "pfile.dat", std::ios::binary) << own_table;
    for (const run_case& c : cases) {
        const command_result got = run_without_terminal(c.command, folder.string());
        EXPECT_EQ(got.exit_code, c.exit_code) << c.command << "\n" << got.err;
        EXPECT_TRUE(got.out.starts_with(c.out_starts)) << c.command << "\n" << got.out;
        EXPECT_TRUE(got.err.starts_with(c.err_starts)) << c.command << "\n" << got.err;
        // Any text starts with "", so the prefix checks above would accept stray output; emptiness
        // needs its own comparison.
        if (!*c.out_starts) {
            EXPECT_EQ(got.out, "") << c.command;
        }
        if (!*c.err_starts) {
            EXPECT_EQ(got.err, "") << c.command;
        }
    }
    // One check after all the runs is enough, since they share the folder and a change by any of
    // them would remain. It covers the plain scoreclean run too, which must refuse before touching
    // the table.
    EXPECT_EQ(bytes_of(folder / "pfile.dat"), own_table);
    fs::remove_all(folder);
}
