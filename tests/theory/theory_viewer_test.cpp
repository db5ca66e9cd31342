// The page viewer and the theory menu: the seven pages as drawn, the page
// keys that keep the page within 1..7, and the way back with Esc.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/console.h"
#include "kit/keys.h"
#include "kit/screen_kit.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"
#include "theory/theory.h"

using namespace kit;

namespace {

// The page number the viewer shows, 0 when none stands at (70, 2).
int page_on_screen() {
    // Tries each number in turn, so a page outside 1..7 also gives 0.
    for (int page = 1; page <= 7; ++page)
        if (text_is_at("-" + std::to_string(page) + "-", 70, 2)) return page;
    return 0;
}

// Counts refused keys by their tone, 500 Hz for 20 ms. It can only count with sound on, since a
// refusal plays nothing otherwise.
int refusal_tones(const fake_device& dev) {
    int n = 0;
    for (const auto& t : dev.played())
        if (t.hz == 500 && t.length_ms == 20) ++n;
    return n;
}

// A key as typed: an extended key by its scan code, or a character.
struct typed {
    // The flag matters because the same number can mean two keys: 72 is Up as a scan code and H as
    // a character.
    bool extended;
    std::uint8_t code;
};
// These scan codes are also the character codes of I, Q, H and P, which is why the cases below
// type those capitals too.
constexpr typed page_up{true, 73}, page_down{true, 81}, up{true, 72}, down{true, 80};
constexpr typed chr(char c) { return {false, static_cast<std::uint8_t>(c)}; }

void type_all(fake_device& dev, const std::vector<typed>& keys) {
    for (auto k : keys) k.extended ? dev.type_extended(k.code) : dev.type_key(k.code);
}

}  // namespace

// With no keys typed, the viewer draws its page and throws keys_exhausted at its first read. That
// leaves the finished page on the screen to be examined; most tests here stop the viewer or the
// menu this way.
TEST(theory_viewer, pages_match_their_goldens) {
    for (int page = 1; page <= 7; ++page) {
        fake_device dev;
        EXPECT_THROW(browse_theory(page), keys_exhausted);
        EXPECT_TRUE(matches_golden("theory_page_" + std::to_string(page))) << "page " << page;
        EXPECT_TRUE(console.screen.cursor_hidden());
    }
}

// The window spans columns 4 to 76, 73 cells, which leaves 3 blue columns on its left and 4 on its
// right. Row 25 lies below it and holds the footer.
TEST(theory_viewer, pages_stand_black_on_cyan_in_the_framed_window_under_the_footer) {
    fake_device dev;
    EXPECT_THROW(browse_theory(2), keys_exhausted);
    EXPECT_TRUE(text_is_at("[Esc] back      [Page Up] last page         [Page Down] next page", 5, 25));
    EXPECT_TRUE(colours_are(1, 25, 80, 14, 1));
    EXPECT_TRUE(text_is_at("╔", 4, 1));
    EXPECT_TRUE(text_is_at("╝", 76, 24));
    EXPECT_TRUE(colours_are(4, 1, 73, 0, 3));
    EXPECT_TRUE(colours_are(1, 1, 3, 14, 1));  // left of the window stays blue
    EXPECT_TRUE(colours_are(77, 1, 4, 14, 1));
    EXPECT_TRUE(colours_are(70, 2, 3, 8, 3));  // page number in dark grey
    // Row 4: "For example:" in blue over the start of the black row.
    EXPECT_TRUE(text_is_at("For example:   10  = 10.10.10 = 1000 ;", 9, 4));
    // "For example:" fills 12 cells, columns 9 to 20, so the black part starts at 21 and its 47
    // cells end at column 67.
    EXPECT_TRUE(colours_are(9, 4, 12, 1, 3));
    EXPECT_TRUE(colours_are(21, 4, 47, 0, 3));
    EXPECT_EQ(read_screen_char(18, 16), 239);  // the ∩ of "zero∩s"
}

// Compares the raw codes in the cells, so these checks don't depend on the conversion that
// text_is_at makes.
TEST(theory_viewer, special_characters_are_their_code_page_437_codes) {
    {
        fake_device dev;
        EXPECT_THROW(browse_theory(6), keys_exhausted);
        EXPECT_EQ(read_screen_char(17, 7), 171);  // ½
    }
    fake_device dev;
    EXPECT_THROW(browse_theory(7), keys_exhausted);
    // A small drawn box: corners 218 and 191 on row 11, 192 and 217 on row 14, in columns 9 and
    // 15, with the upright 179 between them on the left.
    EXPECT_EQ(read_screen_char(9, 11), 218);
    EXPECT_EQ(read_screen_char(15, 11), 191);
    EXPECT_EQ(read_screen_char(9, 12), 179);
    EXPECT_EQ(read_screen_char(9, 14), 192);
    EXPECT_EQ(read_screen_char(15, 14), 217);
    EXPECT_TRUE(text_is_at("---- last page  ----", 27, 23));
    EXPECT_TRUE(colours_are(27, 23, 20, 8, 3));
}

TEST(theory_viewer, page_keys_turn_pages_within_one_to_seven) {
    struct page_case {
        const char* what;
        int first_page;
        std::vector<typed> keys;
        int page_after;
        int refusals;
    };
    const std::vector<page_case> cases = {
        {"Page Up on page 1 is refused", 1, {page_up}, 1, 1},
        {"Up on page 1 is refused", 1, {up}, 1, 1},
        {"Page Down and Down on page 7 are refused", 7, {page_down, down}, 7, 2},
        {"six Page Downs reach page 7", 1, {page_down, page_down, page_down, page_down, page_down, page_down}, 7, 0},
        {"Down goes on, Up and Page Up go back", 1, {down, down, down, up, page_up}, 2, 0},
        {"from page 3, Page Up twice reaches page 1", 3, {page_up, page_up}, 1, 0},
        {"from page 3, Page Down four times reaches page 7", 3, {page_down, page_down, page_down, page_down}, 7, 0},
        {"capital Q and P turn on, capital I turns back", 1, {chr('Q'), chr('P'), chr('Q'), chr('I')}, 3, 0},
        {"a typed H is the help letter and is refused", 3, {chr('H'), chr('h')}, 3, 2},
        {"other keys are refused", 4, {chr('1'), chr('\r'), chr(' ')}, 4, 3},
    };
    // The page is read only after the keys have run out, so it is where the whole sequence ended.
    // Counting the refusals as well shows that no key was dropped without a tone.
    for (const auto& c : cases) {
        fake_device dev;
        type_all(dev, c.keys);
        EXPECT_THROW(browse_theory(c.first_page), keys_exhausted) << c.what;
        EXPECT_EQ(page_on_screen(), c.page_after) << c.what;
        EXPECT_EQ(refusal_tones(dev), c.refusals) << c.what;
    }
}

TEST(theory_viewer, refused_keys_are_silent_with_sound_off) {
    fake_device dev;
    console.sound_on = false;
    dev.type_extended(73);
    // The throw shows that the refused key was read and the viewer went on to wait for another.
    EXPECT_THROW(browse_theory(1), keys_exhausted);
    EXPECT_TRUE(dev.played().empty());
}

TEST(theory_viewer, esc_ends_the_viewer_without_setting_the_escape_flag) {
    fake_device dev;
    dev.type_extended(81);
    dev.type_key(27);
    // Esc makes the call return, so no exception is expected here. The last page stays drawn: 4,
    // then one Page Down, gives 5.
    browse_theory(4);
    EXPECT_EQ(page_on_screen(), 5);
    EXPECT_FALSE(console.escape_pressed);
    EXPECT_EQ(dev.keys_left(), 0u);
}

// show_theory_page draws one page and returns the code of the first key that page accepts, leaving
// the turning to its caller. Keys that lead nowhere are passed over: on page 1, Page Up then Down
// returns 80. The code alone comes back, so a typed P and the Down key both give 80.
TEST(theory_viewer, show_theory_page_returns_the_key_of_its_set_in_a_window_the_caller_set_up) {
    struct key_case {
        int page;
        std::vector<typed> keys;
        std::uint8_t returned;
    };
    // clang-format off
    const std::vector<key_case> cases = {
        {1, {page_down}, 81}, {1, {page_up, down}, 80}, {1, {chr(27)}, 27},
        {4, {up}, 72},        {4, {page_up}, 73},       {4, {chr('P')}, 80},
        {7, {down, up}, 72},  {7, {page_down, chr('I')}, 73},
    };
    // clang-format on
    for (const auto& c : cases) {
        fake_device dev;
        // As an exercise's help does it: its own screen, then the viewer window.
        window(1, 1, 80, 25);
        // Yellow on blue, attribute 0x1E, must fill the whole screen before the smaller window is
        // set, because clear_window works within the current window.
        text_background(1);
        text_color(14);
        clear_window();
        window(4, 1, 76, 24);
        text_background(3);
        text_color(0);
        type_all(dev, c.keys);
        EXPECT_EQ(show_theory_page(c.page), c.returned) << "page " << c.page;
        // Still the page asked for, even when the key returned is one that would turn it.
        EXPECT_EQ(page_on_screen(), c.page);
        EXPECT_TRUE(text_is_at("╔", 4, 1));
        EXPECT_TRUE(colours_are(4, 1, 73, 0, 3));
        // Row 25 is outside the caller's window, so it must keep the colours set above.
        EXPECT_TRUE(colours_are(1, 25, 80, 14, 1));
    }
}

TEST(theory_viewer, the_frame_stays_black_after_the_last_page) {
    // Page 7 ends in dark grey; going back must not paint the next page's frame grey.
    fake_device dev;
    // Up, which leads from page 7 back to page 6.
    dev.type_extended(72);
    EXPECT_THROW(browse_theory(7), keys_exhausted);
    EXPECT_EQ(page_on_screen(), 6);
    EXPECT_TRUE(colours_are(4, 1, 73, 0, 3));
    // The bottom edge is checked as well as the top, so a colour left over from page 7 would show
    // in either.
    EXPECT_TRUE(colours_are(4, 24, 73, 0, 3));
}

// The box runs from column 15 to 65, 51 cells, and from row 6 to 18. The typed 3 is no choice of
// the menu and must cost exactly one refusal tone.
TEST(theory_menu, draws_its_box_on_the_starfield_and_refuses_other_keys) {
    fake_device dev;
    dev.type("3");
    EXPECT_THROW(run_theory_menu(), keys_exhausted);
    EXPECT_TRUE(text_is_at("Choose:", 24, 8));
    EXPECT_TRUE(text_is_at("1   = Study the theory", 24, 11));
    EXPECT_TRUE(text_is_at("2   = Practise the theory", 24, 13));
    EXPECT_TRUE(text_is_at("[Esc] = Back to the main menu", 22, 15));
    EXPECT_TRUE(text_is_at("╔", 15, 6));
    EXPECT_TRUE(text_is_at("╝", 65, 18));
    EXPECT_TRUE(colours_are(15, 6, 51, 14, 1));
    EXPECT_TRUE(colours_are(15, 18, 51, 14, 1));
    EXPECT_EQ(bg_at(14, 6), 0);  // the starfield around the box
    EXPECT_EQ(refusal_tones(dev), 1);
    EXPECT_TRUE(console.screen.cursor_hidden());
}

TEST(theory_menu, study_opens_page_one_and_esc_comes_back_to_the_menu) {
    {
        fake_device dev;
        dev.type("1");
        EXPECT_THROW(run_theory_menu(), keys_exhausted);
        EXPECT_EQ(page_on_screen(), 1);
    }
    // Here the keys run out at the menu's read, not the viewer's: Page Down goes to page 2, Esc
    // returns from the pages and the menu is drawn again.
    fake_device again;
    again.type("1");
    again.type_extended(81);
    again.type_key(27);  // leaves the pages
    EXPECT_THROW(run_theory_menu(), keys_exhausted);
    EXPECT_TRUE(text_is_at("Choose:", 24, 8));
}

// One Esc leaves only one level. The first ends the quiz and the menu waits again, which the throw
// shows; it takes a second one for run_theory_menu to return.
TEST(theory_menu, esc_in_the_quiz_shows_the_menu_again_and_esc_there_leaves) {
    {
        fake_device dev;
        dev.type("2");
        dev.type_key(27);  // at the first question: ends the quiz
        EXPECT_THROW(run_theory_menu(), keys_exhausted);
        EXPECT_TRUE(text_is_at("Choose:", 24, 8));
        EXPECT_FALSE(console.escape_pressed);  // the menu's read cleared it
    }
    fake_device dev2;
    dev2.type("2");
    dev2.type_key(27);
    dev2.type_key(27);  // at the menu: back to the main menu
    run_theory_menu();
    EXPECT_FALSE(console.escape_pressed);
    // Both Esc keys were used, one by the quiz and one by the menu.
    EXPECT_EQ(dev2.keys_left(), 0u);
}
