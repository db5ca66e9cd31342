// Steps and screens of the tutor shared by the end-to-end tests of this folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tmux_session.h"

struct placed_text {
    int column, row;
    const char* text;
};

inline const placed_text menu_texts[] = {
    {27, 7, "TALLIVERONSKA"}, {27, 10, "1 = Instructions"}, {27, 11, "2 = Theory"},    {27, 12, "3 = Practise"},
    {27, 13, "4 = Play"},     {27, 14, "9 = End"},          {27, 17, "Make a choise"},
};

// Every cell of `t` at its place (moved by `left`, `top`), yellow on blue.
inline void expect_yellow_on_blue(const screen_capture& s, const placed_text& t, int left = 0, int top = 0) {
    const std::string text = t.text;
    SCOPED_TRACE(text);
    const int length = static_cast<int>(text.size());
    EXPECT_EQ(s.text_at(t.column + left, t.row + top, length), text);
    for (int i = 0; i < length; ++i) {
        const captured_cell& c = s.at(t.column + left + i, t.row + top);
        EXPECT_EQ(c.old_foreground(), 14) << "column " << t.column + left + i;
        EXPECT_EQ(c.old_background(), 1) << "column " << t.column + left + i;
    }
}

inline void expect_menu(const screen_capture& s, int left = 0, int top = 0) {
    for (const placed_text& t : menu_texts) expect_yellow_on_blue(s, t, left, top);
    EXPECT_EQ(s.text_at(12 + left, 3 + top, 2), "\u2554\u2550");
    EXPECT_EQ(s.at(68 + left, 20 + top).glyph, "\u255d");
}

inline bool menu_shown(const screen_capture& s) { return s.contains("Make a choise"); }

// From the title (already started) through the welcome screen to the menu, sound off.
inline void title_to_menu(tmux_session& s) {
    ASSERT_TRUE(s.wait_for_text("press [Enter]")) << s.capture().text();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("Welcome in this program!")) << s.capture().text();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("Make a choise")) << s.capture().text();
}
