// The harness every edition runs its programs in: how each way out of a
// program comes back, and that the device is installed only while it runs.
#include "platform/common/run_program.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "kit/console.h"
#include "tests/support/fake_device.h"

namespace {

// Runs small programs through run_program on a fake device and compares the exit code and report
// line that come back. Each table row pairs a lambda without captures, held as a plain function
// pointer, with the outcome its way of ending must give. A second test looks at the installed
// device from inside the running program.
struct ending_case {
    const char* what;
    void (*program)();
    int code;
    const char* report;
};

TEST(run_program, gives_each_way_out_as_an_exit_code_and_a_report_line) {
    const ending_case cases[] = {
        {"the program returns", [] {}, 0, ""},
        {"end_program", [] { kit::end_program(3); }, 3, ""},
        {"a run-time error", [] { kit::run_time_error(101, "disk full"); }, 101, "run-time error 101: disk full"},
        {"a run-time error without a detail", [] { kit::run_time_error(2); }, 2, "run-time error 2"},
        {"the machine went away", [] { throw machine_lost{"the terminal closed"}; }, 1, "the terminal closed"},
        {"anything else", [] { throw std::runtime_error("no room"); }, 1, "internal error: no room"},
        {"a key read when the script has none", [] { kit::read_key(); }, 1,
         "internal error: the scripted keys ran out"},
    };
    for (const ending_case& c : cases) {
        fake_device device;
        // With no device installed beforehand, the null check after the run shows that run_program
        // leaves none behind, even when the program ended by an exception.
        kit::set_device(nullptr);
        const program_outcome outcome = run_program(device, c.program);
        EXPECT_EQ(outcome.code, c.code) << c.what;
        EXPECT_EQ(outcome.report, c.report) << c.what;
        EXPECT_EQ(kit::console.dev, nullptr) << c.what;
    }
}

TEST(run_program, installs_the_device_while_the_program_runs) {
    fake_device device;
    kit::device* seen = nullptr;
    run_program(device, [&] { seen = &kit::current_device(); });
    EXPECT_EQ(seen, &device);
}

}  // namespace
