// The record of the practice runs: every run, finished or left with Esc,
// leaves one line beside the table with the exercise, the right answers, the
// problems answered, the helps asked, the seconds and the pupil's account;
// writing it changes nothing on the screen and waits for nothing.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "kit/activity_record.h"
#include "kit/console.h"
#include "tests/exercises/exercise_driver.h"
#include "tests/support/fake_device.h"

using namespace kit;

namespace {

// The record's lines after its header: the runs' (`answers` false) or the answers'.
std::vector<std::string> record_lines(const fake_device& dev, bool answers = false) {
    std::vector<std::string> lines;
    if (!dev.memory.record) return lines;
    std::istringstream in(*dev.memory.record);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line + "\n", activity_record_header);
    while (std::getline(in, line))
        if ((line.find(",answer,") != std::string::npos) == answers) lines.push_back(line);
    return lines;
}

record::row parsed(const std::string& line) {
    const record::parsed_line a = record::parse_line(line);
    EXPECT_EQ(a.reason, "") << line;
    return a.line;
}

}  // namespace

TEST(run_record, a_finished_run_gives_its_exercise_right_answers_asked_helps_seconds_and_account) {
    fake_device dev;
    dev.account = "ada";
    dev.set_clock({2026, 12, 25, 5, 9, 30, 0, 0});
    const auto expected = next_expected_answers(7, 4);
    dev.type("h\x1b", 20'000);  // help once, twenty seconds in
    dev.type(expected[0] + "\r\r");
    dev.type(wrong_answer(7, expected[1]) + "\r\r" + expected[2] + "\r\r" + expected[3] + "\r\r");
    dev.type("n");
    std::int16_t score = 0;
    ASSERT_FALSE(run_until_keys_run_out(7, score));
    const auto lines = record_lines(dev);
    ASSERT_EQ(lines.size(), 1u);
    // Twenty seconds, three right boxes of 160 ms and one wrong box of a second.
    EXPECT_EQ(lines[0], "2026-12-25,09:30:21,\"\",3,,21,exercise,7,4,1,\"ada\",finished");
}

TEST(run_record, a_run_left_with_esc_is_recorded_as_left_with_what_was_answered) {
    struct left_case {
        const char* answered;  // r right, w wrong, before Esc at the next field
        int right, asked;
    };
    for (const left_case c : {left_case{"", 0, 0}, {"rw", 1, 2}, {"rrr", 3, 3}}) {
        fake_device dev;
        answer_questions(dev, 7, c.answered);
        dev.type("\x1b");
        std::int16_t score = 0;
        ASSERT_FALSE(run_until_keys_run_out(7, score));
        const auto lines = record_lines(dev);
        ASSERT_EQ(lines.size(), 1u) << c.answered;
        const record::row a = parsed(lines[0]);
        EXPECT_EQ(a.kind, "exercise");
        EXPECT_EQ(a.item, 7);
        EXPECT_EQ(a.right, c.right) << c.answered;
        EXPECT_EQ(a.asked, c.asked) << c.answered;
        EXPECT_TRUE(a.is_left()) << c.answered;
        EXPECT_EQ(a.account, "pupil");
    }
}

TEST(run_record, each_run_of_again_is_a_line_of_its_own_with_its_own_exercise_number) {
    for (const int exercise : {1, 3, 6}) {
        fake_device dev;
        answer_questions(dev, exercise, std::string(static_cast<std::size_t>(questions_per_run[exercise]), 'r'));
        dev.type("y");
        answer_questions(dev, exercise, "w");
        dev.type("\x1b");
        std::int16_t score = 0;
        ASSERT_FALSE(run_until_keys_run_out(exercise, score));
        const auto lines = record_lines(dev);
        ASSERT_EQ(lines.size(), 2u) << exercise;
        const record::row first = parsed(lines[0]), second = parsed(lines[1]);
        EXPECT_EQ(first.item, exercise);
        EXPECT_EQ(first.right, questions_per_run[exercise]);
        EXPECT_EQ(first.asked, questions_per_run[exercise]);
        EXPECT_FALSE(first.is_left());
        EXPECT_EQ(second.item, exercise);
        EXPECT_EQ(second.right, 0);
        EXPECT_EQ(second.asked, 1);
        EXPECT_TRUE(second.is_left());
    }
}

TEST(run_record, writing_the_record_changes_nothing_the_pupil_sees_or_hears) {
    // The same run with a store that keeps no record, and with one that keeps it.
    auto run = [](bool recorded) {
        fake_device dev;
        if (!recorded) dev.memory.record_failure = "No space left on device";
        answer_questions(dev, 7, "rwrr");
        dev.type("n");
        std::int16_t score = 0;
        run_until_keys_run_out(7, score);
        EXPECT_EQ(dev.memory.record.has_value(), recorded);
        std::string screen;
        for (const screen_cell& cell : dev.last_frame.cells)
            screen += {static_cast<char>(cell.ch), static_cast<char>(cell.attr)};
        return std::make_tuple(dev.now_ms(), dev.presents, tones_of(dev), screen);
    };
    EXPECT_EQ(run(true), run(false));
}

TEST(run_record, each_answer_leaves_a_line_with_its_problem_answer_verdict_time_and_helps) {
    fake_device dev;
    dev.account = "ada";
    dev.set_clock({2026, 12, 25, 5, 9, 30, 0, 0});
    const auto expected = next_expected_answers(7, 4);
    dev.type("h\x1b", 20'000);  // help once, twenty seconds in, at the first problem
    dev.type(expected[0] + "\r\r");
    dev.type(wrong_answer(7, expected[1]) + "\r\r\x1b");  // wrong, then Esc at the third
    std::int16_t score = 0;
    ASSERT_FALSE(run_until_keys_run_out(7, score));
    const auto answers = record_lines(dev, true);
    ASSERT_EQ(answers.size(), 2u) << "the problem left with Esc has no answer";
    const record::row first = parsed(answers[0]), second = parsed(answers[1]);
    EXPECT_EQ(first.kind, "answer");
    EXPECT_EQ(first.item, 7);
    EXPECT_EQ(first.asked, 1);
    EXPECT_EQ(first.right, 1);
    EXPECT_EQ(first.ended, "right");
    EXPECT_EQ(first.helps, 1);
    EXPECT_EQ(first.seconds, 20);
    EXPECT_EQ(first.answer, expected[0]);
    EXPECT_EQ(first.account, "ada");
    EXPECT_EQ(first.problem.substr(0, 4), "(10^") << first.problem;
    EXPECT_EQ(second.asked, 2);
    EXPECT_EQ(second.right, 0);
    EXPECT_EQ(second.ended, "wrong");
    EXPECT_EQ(second.helps, 0);
    EXPECT_EQ(second.answer, wrong_answer(7, expected[1]));
    // The run's own line follows them, as before.
    const auto runs = record_lines(dev);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(parsed(runs[0]).asked, 2);
}
