// The quiz in the record: a line a question answered (the question, the
// choice typed, right or wrong), and one line when it ends, finished when
// all eleven questions were answered, left (with the answers given) when Esc
// ended it before.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kit/activity_record.h"
#include "tests/support/fake_device.h"
#include "theory/theory.h"

using namespace kit;

// Plays whole quizzes through scripted keys, then reads back the text the memory store kept: first
// the line of each answered question, then the closing line with the totals.
TEST(quiz_record, the_quiz_leaves_one_line_with_the_right_answers_out_of_those_answered) {
    struct quiz_case {
        const char* what;
        // A digit and Enter for each question, so the choice for question k, counted from 0,
        // stands at index 2 * k.
        std::string keys;  // the last one ends the quiz
        int right, asked;
        bool left;
    };
    const std::string all_right = "1\r2\r2\r2\r1\r2\r2\r2\r1\r2\r1\r";
    for (const auto& c : {
             // The closing screen waits for a key; without the x the read would throw
             // keys_exhausted.
             quiz_case{"all eleven right, then a key at the closing screen", all_right + "x", 11, 11, false},
             quiz_case{"every answer 1", "1\r1\r1\r1\r1\r1\r1\r1\r1\r1\r1\rx", 4, 11, false},
             quiz_case{"Esc at the third question", "1\r1\r\x1b", 1, 2, true},
             quiz_case{"Esc at the first question", "\x1b", 0, 0, true},
             quiz_case{"Esc after the last verdict", all_right.substr(0, all_right.size() - 1) + "\x1b", 11, 11, false},
         }) {
        // A new device for each case starts with no record, so the header comes first and no lines
        // carry over.
        fake_device dev;
        dev.account = "bo";
        dev.type(c.keys);
        run_theory_quiz();
        ASSERT_TRUE(dev.memory.record) << c.what;
        const std::string& record = *dev.memory.record;
        ASSERT_EQ(record.substr(0, std::string(activity_record_header).size()), activity_record_header);
        const std::string lines = record.substr(std::string(activity_record_header).size());
        ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), c.asked + 1) << c.what << ": an answer a question";
        // Each question answered, in its order, then the quiz.
        const std::vector<record::parsed_line> read_all = record::parse_text(lines);
        for (int k = 0; k < c.asked; ++k) {
            const record::parsed_line& given = read_all[static_cast<std::size_t>(k)];
            ASSERT_EQ(given.reason, "") << c.what;
            EXPECT_EQ(given.line.kind, "quiz answer");
            EXPECT_EQ(given.line.asked, k + 1);
            EXPECT_EQ(given.line.answer, std::string(1, c.keys[static_cast<std::size_t>(2 * k)])) << c.what;
            EXPECT_EQ(given.line.right, c.keys[static_cast<std::size_t>(2 * k)] == all_right[2 * k] ? 1 : 0);
            EXPECT_EQ(given.line.account, "bo");
        }
        if (c.asked > 0) {
            // With nothing answered, entry 0 is the quiz's own line.
            EXPECT_EQ(read_all[0].line.problem, "The power 10^4 means");
        }
        if (c.asked == 11) {
            EXPECT_EQ(read_all[2].line.problem, "10^\u00bd means") << "UTF-8 in the record";
        }
        // The search starts before the final newline, so it finds the end of the line before: in
        // "a\nb\n" it finds index 1 and the last line starts at 2. A lone line has no such newline
        // and starts at 0.
        const std::string line = lines.substr(
            lines.rfind('\n', lines.size() - 2) == std::string::npos ? 0 : lines.rfind('\n', lines.size() - 2) + 1);
        const record::parsed_line read = record::parse_line(line);
        ASSERT_EQ(read.reason, "") << line;
        const record::row& a = read.line;
        EXPECT_EQ(a.kind, "quiz") << c.what;
        EXPECT_EQ(a.item, 0);
        EXPECT_NE(line.find(",,"), std::string::npos) << "a quiz has no points: " << line;
        EXPECT_EQ(a.right, c.right) << c.what;
        EXPECT_EQ(a.asked, c.asked) << c.what;
        EXPECT_EQ(a.is_left(), c.left) << c.what;
        EXPECT_EQ(a.account, "bo");
    }
}
