// The theory's tables: every text stays on the screen, inside the box it is
// drawn in, and in code page 437; the quiz's verdicts agree with its answers.
#include "theory/theory_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kit/cp437.h"

using namespace kit;

namespace {

struct area {
    int x1, y1, x2, y2;
};

// Every text lies inside `inside` (and so on the 80x25 screen), is drawn in
// one of `colours`, and has a code page 437 code for each of its characters.
void expect_texts_inside(std::span<const screen_text> texts, area inside, std::initializer_list<int> colours,
                         const std::string& where) {
    for (const auto& t : texts) {
        const int last_column = t.column + text_cells(t.text) - 1;
        SCOPED_TRACE(where + ": \"" + std::string(t.text) + "\"");
        EXPECT_GE(t.row, 1);
        EXPECT_LE(t.row, 25);
        EXPECT_LE(last_column, 80);
        EXPECT_GE(t.column, inside.x1);
        EXPECT_LE(last_column, inside.x2);
        EXPECT_GE(t.row, inside.y1);
        EXPECT_LE(t.row, inside.y2);
        EXPECT_NE(std::find(colours.begin(), colours.end(), t.colour), colours.end());
        const std::string bytes = cp437(t.text);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '?'), std::count(t.text.begin(), t.text.end(), '?'))
            << "a character without a code page 437 code";
    }
}

}  // namespace

TEST(theory_tables, every_page_text_fits_inside_the_viewer_frame) {
    for (int page = 1; page <= theory_page_count; ++page)
        expect_texts_inside(theory_page_texts(page), {5, 2, 75, 23}, {black, blue, dark_grey},
                            "page " + std::to_string(page));
}

TEST(theory_tables, a_page_number_beyond_either_end_gives_the_page_at_that_end) {
    EXPECT_EQ(theory_page_texts(0).data(), theory_page_texts(1).data());
    EXPECT_EQ(theory_page_texts(-3).data(), theory_page_texts(1).data());
    EXPECT_EQ(theory_page_texts(8).data(), theory_page_texts(theory_page_count).data());
    EXPECT_EQ(theory_page_texts(8).front().text, "-7-");
}

TEST(theory_tables, every_question_and_verdict_fits_inside_the_content_window) {
    // The content window is (4, 3)-(71, 21); the score panel owns columns 51
    // and on from row 19, and no text may reach the window's last column.
    for (int q = 0; q < quiz_question_count; ++q) {
        const auto& question = quiz_questions[q];
        const std::string name = "question " + std::to_string(q + 1);
        expect_texts_inside(question.rows, {4, 3, 70, 21}, {black}, name);
        for (int choice = 1; choice <= 2; ++choice) {
            const int colour = choice == question.right_choice ? blue : red;
            expect_texts_inside(question.verdict[choice - 1], {4, 3, 70, 21}, {colour},
                                name + " after " + std::to_string(choice));
            for (const auto& t : question.verdict[choice - 1]) {
                if (t.row >= 19) {
                    EXPECT_LT(t.column + text_cells(t.text) - 1, 51) << name;
                }
            }
        }
    }
}

TEST(theory_tables, each_verdict_line_covers_make_your_choise_and_names_the_choice) {
    for (int q = 0; q < quiz_question_count; ++q) {
        const auto& question = quiz_questions[q];
        SCOPED_TRACE("question " + std::to_string(q + 1));
        ASSERT_TRUE(question.right_choice == 1 || question.right_choice == 2);
        const screen_text& prompt = question.rows.back();
        EXPECT_EQ(prompt.text, "Make your choise");
        for (int choice = 1; choice <= 2; ++choice) {
            const screen_text& verdict = question.verdict[choice - 1].front();
            EXPECT_EQ(verdict.row, prompt.row);
            EXPECT_EQ(verdict.column, prompt.column);
            EXPECT_GE(text_cells(verdict.text), text_cells(prompt.text));
            EXPECT_EQ(verdict.text.substr(6, 3), " " + std::to_string(choice) + " ") << verdict.text;
            // Every explanation row lies below the verdict line.
            for (const auto& t : question.verdict[choice - 1].subspan(1)) EXPECT_GT(t.row, prompt.row);
        }
    }
}

TEST(theory_tables, the_menu_texts_lie_inside_its_box) {
    expect_texts_inside(theory_menu_texts, {16, 7, 64, 17}, {yellow}, "menu");
}
