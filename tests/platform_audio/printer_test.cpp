// The printer through CUPS itself, against a scheduler of the test's own.
#include "platform/terminal/printer.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/terminal/real_device.h"
#include "private_cupsd.h"

namespace {

// The probe goes out when a job is started, so each captured sheet begins with these three bytes
// and the expected texts do too.
const std::string probe = " \r\n";

// The score sheet of a perfect game, line by line, as the game sends it.
std::vector<std::string> score_sheet_lines() {
    const std::string stars80(80, '*');
    // The name is split after each \xa4 because a hex escape takes in every hex digit that
    // follows, and the next letter, a, is one. The octal \244 used further down ends after three
    // digits and needs no split.
    const std::vector<std::string> lines{
        stars80 + "*",
        stars80 + "*",
        std::string(21, '*') + " TALLIVERONSKA " + std::string(45, '*'),
        stars80,
        stars80,
        "***",
        "***  Of 14 problems  Mar\xa4"
        "a Pe\xa4"
        "a has solved correctly 14",
        "***",
        "***  Your score is 1234",
        "***",
        stars80,
        stars80,
        stars80,
        stars80,
        stars80,
        "\x01*** 5-3-2026     10:5",
    };
    std::vector<std::string> sent;
    for (const std::string& line : lines) sent.push_back(line + "\r\n");
    return sent;
}

// The printer functions take no handle, so a job left open by a failed assertion would reach into
// the next test. TearDown gives it up while the scheduler, a member, is still alive.
class printer_on_private_cupsd : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(cupsd.running()) << cupsd.why_not(); }
    void TearDown() override { printer_end_job(false); }
    private_cupsd cupsd;
};

TEST_F(printer_on_private_cupsd, the_whole_score_sheet_arrives_byte_for_byte_after_the_probe) {
    ASSERT_TRUE(cupsd.add_queue("desk", "capture"));
    ASSERT_TRUE(cupsd.make_default("desk"));

    ASSERT_TRUE(printer_start_job(probe));
    std::string expected = probe;
    for (const std::string& line : score_sheet_lines()) {
        ASSERT_TRUE(printer_send(line));
        expected += line;
    }
    ASSERT_TRUE(printer_end_job(true));

    // The capture is read without waiting, so this also holds printer_end_job(true) to returning
    // only once the backend has written everything.
    EXPECT_EQ(cupsd.captured("desk"), expected);
    // Finished jobs count too: the probe and the sixteen lines must have gone out as one job, not
    // one each.
    EXPECT_EQ(jobs_on_server(), 1);
}

TEST_F(printer_on_private_cupsd, the_device_sends_the_game_s_code_page_437_sheet_as_utf8_text) {
    ASSERT_TRUE(cupsd.add_queue("desk", "capture"));
    ASSERT_TRUE(cupsd.make_default("desk"));

    real_device machine;
    ASSERT_TRUE(machine.printer_open(probe));
    std::string expected = probe;
    // Each line is a copy: it is sent as the game wrote it, then edited into what must arrive. The
    // name is 10 bytes in code page 437 and 12 in UTF-8.
    for (std::string line : score_sheet_lines()) {
        ASSERT_TRUE(machine.printer_write(line));
        // The name in UTF-8, and the date's line without the old printer's control byte.
        if (const auto at = line.find("Mar\244a Pe\244a"); at != std::string::npos) line.replace(at, 10, "Marña Peña");
        if (line[0] == '\x01') line.erase(0, 1);
        expected += line;
    }
    ASSERT_TRUE(machine.printer_close(true));

    const std::string sheet = cupsd.captured("desk");
    EXPECT_EQ(sheet, expected);
    EXPECT_NE(sheet.find("***  Of 14 problems  Marña Peña has solved correctly 14\r\n"), std::string::npos);
    // The line break in front shows that no byte is left before the asterisks.
    EXPECT_NE(sheet.find("\r\n*** 5-3-2026     10:5\r\n"), std::string::npos);
}

TEST(printer_not_ready, fails_the_probe_and_gets_no_job) {
    struct case_ {
        const char* what;
        // The queue already exists when this runs. The first case changes nothing, since a queue
        // that nobody made the default is the condition itself.
        bool (*make_unready)(private_cupsd&);
    };
    const case_ cases[] = {
        {"no default destination", [](private_cupsd&) { return true; }},
        {"stopped", [](private_cupsd& c) { return c.make_default("desk") && c.stop_queue("desk"); }},
        {"not accepting jobs", [](private_cupsd& c) { return c.make_default("desk") && c.reject_jobs("desk"); }},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scheduler for each case keeps a default or a stopped queue from carrying over into
        // the next.
        private_cupsd own;
        ASSERT_TRUE(own.running()) << own.why_not();
        ASSERT_TRUE(own.add_queue("desk", "capture"));
        ASSERT_TRUE(c.make_unready(own));

        EXPECT_FALSE(printer_start_job(probe));
        // After a failed start, sending and ending must report failure as well, and no job may be
        // created on the way.
        EXPECT_FALSE(printer_send(score_sheet_lines()[0]));
        EXPECT_FALSE(printer_end_job(true));
        EXPECT_EQ(jobs_on_server(), 0);
        EXPECT_EQ(own.captured("desk"), "");
    }
}

TEST(printer_without_cupsd, no_scheduler_to_reach_fails_the_probe) {
    // Nothing listens on this path. The setting outlives the test, but each private_cupsd sets its
    // own server again.
    cupsSetServer((std::filesystem::temp_directory_path() / "no-scheduler-here.sock").c_str());
    EXPECT_FALSE(printer_start_job(probe));
    EXPECT_FALSE(printer_end_job(true));
}

TEST_F(printer_on_private_cupsd, a_failing_backend_fails_the_job_and_leaves_nothing_queued) {
    // By CUPS's rules stop-printer keeps a failed job queued for a retry, while abort-job drops
    // it. The outcome must be the same for both.
    for (const char* policy : {"stop-printer", "abort-job"}) {
        SCOPED_TRACE(policy);
        const std::string name = std::string("off-") + policy;
        ASSERT_TRUE(cupsd.add_queue(name, "failing", policy));
        ASSERT_TRUE(cupsd.make_default(name));

        ASSERT_TRUE(printer_start_job(probe));
        for (const std::string& line : score_sheet_lines()) ASSERT_TRUE(printer_send(line));
        // The queue is idle and accepting, so the start and the sends succeed; the backend's
        // failure can only show here.
        EXPECT_FALSE(printer_end_job(true));

        // Nothing of it may come out later, once the printer is back.
        cups_job_t* jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
        cupsFreeJobs(n, jobs);
        // cupsGetJobs2 gives -1 when the query fails, so a lost connection does not pass for an
        // empty queue.
        EXPECT_EQ(n, 0);
    }
}

TEST_F(printer_on_private_cupsd, a_job_given_up_by_the_game_is_cancelled_and_nothing_prints) {
    ASSERT_TRUE(cupsd.add_queue("desk", "capture"));
    ASSERT_TRUE(cupsd.make_default("desk"));

    ASSERT_TRUE(printer_start_job(probe));
    ASSERT_TRUE(printer_send(score_sheet_lines()[0]));
    // The result tells whether the sheet was printed, so giving a job up yields false.
    EXPECT_FALSE(printer_end_job(false));

    // Missing output cannot be waited for, so a late job gets half a second to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(cupsd.captured("desk"), "");
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "desk", 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(n, jobs);
    EXPECT_EQ(n, 0);
}

TEST_F(printer_on_private_cupsd, a_scheduler_lost_in_the_middle_of_the_sheet_is_reported) {
    ASSERT_TRUE(cupsd.add_queue("desk", "capture"));
    ASSERT_TRUE(cupsd.make_default("desk"));
    const auto lines = score_sheet_lines();

    ASSERT_TRUE(printer_start_job(probe));
    for (std::size_t i = 0; i < 8; ++i) ASSERT_TRUE(printer_send(lines[i]));
    cupsd.stop();
    bool went_out = true;
    for (std::size_t i = 8; i < lines.size() && went_out; ++i) went_out = printer_send(lines[i]);
    // The job is ended first and the flag tested second; the other way round, a failed send would
    // skip printer_end_job and leave the job open.
    went_out = printer_end_job(went_out) && went_out;

    EXPECT_FALSE(went_out);
    EXPECT_EQ(cupsd.captured("desk"), "");
}

}  // namespace
