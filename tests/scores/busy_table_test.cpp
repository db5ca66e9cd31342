// Another program holds the table's lock (a save that hangs, a teacher's
// editor, a stopped process): a change tries again on the device's steady
// clock, says after a second that the table is busy, gives up after fifteen
// with the table untouched, and goes on as soon as the lock is free.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "kit/screen_kit.h"
#include "scoreclean/scoreclean.h"
#include "tests/scores/scores_fixture.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

using busy_table = in_temp_folder;

store_result merge_first(std::uint16_t score, const std::function<void()>& on_busy) {
    return update_high_score_table(
        [&](high_score_table& t, bool) {
            t[0] = {score, "Held"};
            return true;
        },
        on_busy, "a game\n");
}

}  // namespace

// A pupil may stop their own tutor inside its save (SIGSTOP), where it holds
// the lock for ever: a classmate's save goes on at once, without a notice.
TEST_F(busy_table, a_lock_held_by_a_stopped_program_holds_up_nobody) {
    write_file(file_of(default_high_score_table()));
    lock_holder holder("pfile.dat");
    ASSERT_TRUE(holder.held());
    holder.stop();
    int notices = 0;
    const long start = dev.now_ms();
    const store_result result = merge_first(990, [&] { ++notices; });
    EXPECT_TRUE(result.ok()) << result.reason;
    EXPECT_LT(dev.now_ms() - start, table_busy_notice_ms);
    EXPECT_EQ(notices, 0);
    const std::string saved = file_bytes().value_or("");
    high_score_table table;
    ASSERT_TRUE(decode_high_score_table(table_bytes(saved.begin(), saved.end()), table));
    EXPECT_EQ(table[0].score, 990);
    EXPECT_NE(file_bytes("pfile.csv").value_or("").find("a game\n"), std::string::npos) << "the record line too";
}

TEST_F(busy_table, a_held_lock_is_waited_for_with_a_notice_after_a_second_and_given_up_after_fifteen) {
    const std::string old_bytes = file_of(default_high_score_table());
    write_file(old_bytes);
    lock_holder holder(high_score_file_name);
    ASSERT_TRUE(holder.held());

    std::vector<long> notices;  // virtual times of the busy notice
    const long start = dev.now_ms();
    const store_result result = merge_first(990, [&] { notices.push_back(dev.now_ms() - start); });
    const long waited = dev.now_ms() - start;

    EXPECT_EQ(result, file_outcome::busy);
    EXPECT_EQ(result.reason, busy_by_this_account()) << "the busy table names the account of its holder";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_GE(notices[0], table_busy_notice_ms);
    EXPECT_LT(notices[0], table_busy_notice_ms + table_busy_retry_ms);
    EXPECT_GE(waited, table_busy_limit_ms);
    EXPECT_LT(waited, table_busy_limit_ms + table_busy_retry_ms);
    EXPECT_EQ(file_bytes(), old_bytes);
    EXPECT_FALSE(std::filesystem::exists("pfile.csv")) << "a game given up leaves no record";

    holder.release();
    EXPECT_EQ(merge_first(990, {}), file_outcome::ok);
    EXPECT_EQ(file_bytes()->substr(0, 7), std::string("\xde\x03\x04Held", 7));
}

TEST_F(busy_table, a_short_wait_shows_no_notice) {
    write_file(file_of(default_high_score_table()));
    lock_holder holder(high_score_file_name);
    ASSERT_TRUE(holder.held());
    // The lock goes free after half a second of the device's clock.
    int notices = 0;
    struct releasing_device : store_test_device {
        lock_holder* holder = nullptr;
        void delay(int ms) override {
            store_test_device::delay(ms);
            if (now_ms() >= 500) holder->release();
        }
    } timed;
    timed.table = &posix;
    timed.holder = &holder;
    const store_result result = merge_first(990, [&] { ++notices; });
    EXPECT_EQ(result, file_outcome::ok);
    EXPECT_EQ(notices, 0);
    EXPECT_GE(timed.now_ms(), 500);
    EXPECT_LT(timed.now_ms(), 500 + table_busy_retry_ms);
}

TEST_F(busy_table, scoreclean_says_the_table_is_busy_under_its_question_and_gives_up_with_the_table_untouched) {
    const std::string old_bytes(2580, 'o');
    write_file(old_bytes);
    lock_holder holder(high_score_file_name);
    ASSERT_TRUE(holder.held());
    dev.type("y");
    try {
        scoreclean_main();
        ADD_FAILURE() << "scoreclean went on under a held lock";
    } catch (const program_end& end) {
        EXPECT_TRUE(end.run_time_error);
        EXPECT_EQ(end.code, error_access_denied);
        EXPECT_EQ(end.detail, "pfile.dat: cannot write: " + busy_by_this_account());
    }
    EXPECT_TRUE(text_is_at("The table is busy. Please wait.", 19, 17));
    EXPECT_TRUE(colours_are(19, 17, 31, 14, 1));
    EXPECT_TRUE(text_is_at("Are you sure to clean it? (Y/N)", 19, 14)) << "the question stays";
    EXPECT_GE(dev.now_ms(), table_busy_limit_ms);
    EXPECT_EQ(file_bytes(), old_bytes);
}
