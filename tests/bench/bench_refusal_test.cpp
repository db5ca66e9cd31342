// The benchmark's own checks: which program it runs, and that it refuses to
// print figures of a tutor that did not run through its script.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/program_path.h"

namespace {

namespace fs = std::filesystem;

struct bench_result {
    // Stays -1 unless the command exited normally, so a killed run matches no expected code.
    int exit_code = -1;
    std::string output;  // stdout and stderr
    double seconds = 0;
};

// Runs the benchmark through the shell from inside `folder`, so that relative paths such as
// bin/silent are found there. The folder is quoted but the arguments are not: "a b" reaches the
// program as two arguments.
bench_result run_bench(const std::string& arguments, const fs::path& folder) {
    const auto start = std::chrono::steady_clock::now();
    const std::string command = "cd '" + folder.string() + "' && '" TUTOR_BENCH_BINARY "' " + arguments + " 2>&1";
    bench_result r;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
    // Waits for the command to end, so the time taken below covers the whole run.
    const int status = pclose(pipe);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return r;
}

// Gives each test a folder with an empty bin. The process id in its name keeps test processes that
// run side by side apart.
class in_a_folder : public ::testing::Test {
   protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("bench-test-" + std::to_string(getpid()));
        fs::create_directories(folder / "bin");
    }
    void TearDown() override {
        // A test may have made the folder its working directory; leaving first keeps the process
        // from standing in a deleted one.
        fs::current_path(fs::temp_directory_path());
        fs::remove_all(folder);
    }
    // The temporary stream closes at the end of its statement, so the script is complete before
    // `mode` replaces its permissions. With the default mode it can be run, does nothing and exits
    // with 0.
    fs::path make_program(const std::string& name, fs::perms mode = fs::perms::owner_all) {
        const fs::path path = folder / "bin" / name;
        std::ofstream(path) << "#!/bin/sh\n";
        fs::permissions(path, mode);
        return path;
    }
    fs::path folder;
};

}  // namespace

TEST_F(in_a_folder, the_program_is_found_as_a_shell_finds_it_and_made_absolute) {
    const fs::path tutor = make_program("tutor");
    make_program("plain", fs::perms::owner_read | fs::perms::owner_write);
    // The relative paths below depend on this working directory.
    fs::current_path(folder);
    EXPECT_EQ(find_program("bin/tutor"), tutor.string());
    EXPECT_EQ(find_program("./bin/../bin/tutor"), tutor.string());
    EXPECT_EQ(find_program(tutor.string()), tutor.string());
    EXPECT_EQ(find_program("bin/plain"), std::nullopt);  // not executable
    EXPECT_EQ(find_program("bin"), std::nullopt);        // a folder
    EXPECT_EQ(find_program("bin/none"), std::nullopt);
    EXPECT_EQ(find_program(""), std::nullopt);
    // Without a slash, from PATH.
    const auto sh = find_program("sh");
    // Stops the test here if nothing was found, since the next line dereferences the result. Only
    // absoluteness is checked, because the place of sh differs between systems.
    ASSERT_TRUE(sh.has_value());
    EXPECT_TRUE(fs::path(*sh).is_absolute());
    EXPECT_EQ(find_program("tutor-not-in-path"), std::nullopt);
}

// Expects exit code 2 when no run can start, for a missing program or wrong arguments, and 1 when
// a started program misses a screen. The words "peak memory" stand for the printed figures and
// must be absent in each case.
TEST_F(in_a_folder, a_run_without_a_whole_session_fails_and_prints_no_figures) {
    struct refusal_case {
        std::string arguments;
        int exit_code;
        const char* says;
    };
    make_program("silent");  // starts, sends nothing and ends
    const refusal_case cases[] = {
        {"bin/none", 2, "bin/none: no such program"},
        {"bin/silent", 1, "missed a screen: step 1 waited for '[Enter]', and the tutor sent nothing"},
        {"/bin/cat", 1, "missed a screen: step 1 waited for '[Enter]'"},  // runs, but shows no title
        {"a b", 2, "usage:"},
    };
    // EXPECT lets the remaining cases run after a failure, and the streamed arguments tell which
    // case failed.
    for (const refusal_case& c : cases) {
        const bench_result r = run_bench(c.arguments, folder);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.arguments << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.arguments << "\n" << r.output;
        EXPECT_EQ(r.output.find("peak memory"), std::string::npos) << c.arguments;
        EXPECT_LT(r.seconds, 15) << c.arguments;  // it stops at the first missed screen
    }
}
