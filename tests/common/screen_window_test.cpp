// The screen in a window of any size: where the 80x25 screen stands in a
// larger window, and the notice a smaller one shows instead.
#include "platform/common/screen_window.h"

#include <gtest/gtest.h>

namespace {

TEST(place_screen, centres_the_screen_in_a_window_at_least_80x25_and_refuses_a_smaller_one) {
    struct place_case {
        int columns, rows;
        screen_place place;
    };
    const place_case cases[] = {
        {80, 25, {true, 0, 0}},   {81, 26, {true, 0, 0}},   {82, 27, {true, 1, 1}},      {100, 30, {true, 10, 2}},
        {120, 30, {true, 20, 2}}, {80, 50, {true, 0, 12}},  {300, 100, {true, 110, 37}}, {79, 25, {false, 0, 0}},
        {80, 24, {false, 0, 0}},  {200, 24, {false, 0, 0}}, {79, 100, {false, 0, 0}},    {0, 0, {false, 0, 0}},
    };
    for (const place_case& c : cases) EXPECT_EQ(place_screen(c.columns, c.rows), c.place) << c.columns << "x" << c.rows;
}

TEST(size_notice, names_the_window_s_size_centred_and_cut_to_the_window) {
    struct notice_case {
        int columns, rows;
        std::vector<notice_line> lines;
    };
    const notice_case cases[] = {
        {80,
         24,
         {{10, 28, "This window is 80 x 24."},
          {11, 28, "The tutor needs 80 x 25."},
          {12, 29, "Please make it larger."}}},
        {79,
         25,
         {{11, 28, "This window is 79 x 25."},
          {12, 27, "The tutor needs 80 x 25."},
          {13, 28, "Please make it larger."}}},
        {120,
         20,
         {{8, 48, "This window is 120 x 20."},
          {9, 48, "The tutor needs 80 x 25."},
          {10, 49, "Please make it larger."}}},
        // Narrower than a line: it starts in the first column and ends with the window.
        {20, 4, {{0, 0, "This window is 20 x "}, {1, 0, "The tutor needs 80 x"}, {2, 0, "Please make it large"}}},
        // Fewer rows than lines: the lines that fit, from the top.
        {40, 2, {{0, 9, "This window is 40 x 2."}, {1, 8, "The tutor needs 80 x 25."}}},
        {5, 1, {{0, 0, "This "}}},
        {0, 0, {}},
    };
    for (const notice_case& c : cases) EXPECT_EQ(size_notice(c.columns, c.rows), c.lines) << c.columns << "x" << c.rows;
}

}  // namespace
