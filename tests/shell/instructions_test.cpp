// The instructions submenu and its two books of two pages.
#include "shell/instructions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/console.h"
#include "kit/keys.h"
#include "kit/screen_table.h"
#include "shell/instruction_pages.h"
#include "tests/support/fake_device.h"
#include "tests/support/screen_check.h"

using namespace kit;

namespace {

// One scripted key press. A code other than 0 is a typed character, so {'Q'} needs no scan value;
// code 0 marks an extended key, which the scan value then identifies.
struct stroke {
    std::uint8_t code;
    std::uint8_t scan = 0;
};
constexpr stroke ext(std::uint8_t scan) { return {0, scan}; }

// Queues the keys in the order given, so a case can mix typed characters and extended keys. A
// stroke with code 0 can't stand for a typed character here.
void type_all(fake_device& dev, const std::vector<stroke>& keys) {
    for (const auto& k : keys) {
        if (k.code == 0)
            dev.type_extended(k.scan);
        else
            dev.type_key(k.code);
    }
}

// Runs the viewer until Esc or until it waits for a key that was never typed.
bool browse_returned(instruction_book book) {
    try {
        browse_instruction_pages(book);
        return true;
    } catch (const keys_exhausted&) {
        // The exception leaves the page on the screen, so the caller can still compare it after
        // this returns false.
        return false;
    }
}

// Reads the page number from the marker in row 3, which stands one column further left in the
// working book. The result is 0 when neither marker is there.
int page_shown(instruction_book book) {
    const int column = book == instruction_book::working ? 69 : 70;
    if (text_is_at("-1-", column, 3)) return 1;
    if (text_is_at("-2-", column, 3)) return 2;
    return 0;
}

// Counts every tone played and checks that each is the refusal tone, so any other sound fails the
// test instead of passing as a refusal.
int refusal_tones(const fake_device& dev) {
    int n = 0;
    for (const auto& t : dev.played()) {
        EXPECT_EQ(t.hz, 500);
        EXPECT_EQ(t.length_ms, 20);
        ++n;
    }
    return n;
}

}  // namespace

TEST(instruction_pages, each_page_matches_its_golden) {
    struct page_case {
        instruction_book book;
        std::vector<stroke> keys;
        const char* golden;
    };
    const page_case cases[] = {
        {instruction_book::working, {}, "shell_working_page_1"},
        {instruction_book::working, {ext(key_page_down)}, "shell_working_page_2"},
        {instruction_book::information, {}, "shell_information_page_1"},
        {instruction_book::information, {ext(key_page_down)}, "shell_information_page_2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        fake_device dev;
        type_all(dev, c.keys);
        // No script here holds an Esc, so the viewer has to run out of keys with the wanted page
        // still shown.
        EXPECT_FALSE(browse_returned(c.book));
        EXPECT_TRUE(matches_golden(c.golden));
        EXPECT_TRUE(console.screen.cursor_hidden());
    }
}

TEST(instruction_pages, page_keys_turn_within_the_two_pages) {
    // clang-format off
    struct key_case {
        const char* what;
        instruction_book book;
        std::vector<stroke> keys;
        int page;      // page on screen afterwards (0: the viewer returned)
        int refusals;
    };
    using enum instruction_book;
    // The capitals work by number: Q is 81, P 80 and I 73, which are also the PC scan codes of
    // Page Down, Down and Page Up. H is 72, the scan code of Up, yet typed it is refused. In the
    // third case the first Page Down turns to page 2 and the second is refused, hence page 2 and
    // one refusal.
    const key_case cases[] = {
        {"Page Up refused on page 1", working, {ext(key_page_up)}, 1, 1},
        {"Up refused on page 1", information, {ext(key_up)}, 1, 1},
        {"Page Down refused on page 2", working, {ext(key_page_down), ext(key_page_down)}, 2, 1},
        {"Down turns to page 2", information, {ext(key_down)}, 2, 0},
        {"Up turns back to page 1", working, {ext(key_page_down), ext(key_up)}, 1, 0},
        {"Page Up turns back to page 1", information, {ext(key_down), ext(key_page_up)}, 1, 0},
        {"capital Q turns to page 2", working, {{'Q'}}, 2, 0},
        {"capital P turns to page 2", information, {{'P'}}, 2, 0},
        {"capital I turns back to page 1", working, {{'Q'}, {'I'}}, 1, 0},
        {"typed H is refused on page 2", working, {{'Q'}, {'H'}}, 2, 1},
        {"letters and Enter refused", information, {{'x'}, {13}, {'1'}}, 1, 3},
        {"Esc on page 1 returns", working, {{27}}, 0, 0},
        {"Esc on page 2 returns", information, {{'Q'}, {27}}, 0, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake_device dev;
        type_all(dev, c.keys);
        const bool returned = browse_returned(c.book);
        EXPECT_EQ(returned, c.page == 0);
        // After Esc no page is expected, so what is left on the screen goes unchecked.
        if (!returned) {
            EXPECT_EQ(page_shown(c.book), c.page);
        }
        EXPECT_EQ(refusal_tones(dev), c.refusals);
        // This holds for the Esc cases too: the viewer must not hand the flag on to its caller.
        EXPECT_FALSE(console.escape_pressed);
    }
}

TEST(instructions_menu, offers_the_two_books_and_two_esc_lead_back) {
    fake_device dev;
    dev.type("3");  // refused
    try {
        run_instructions_menu();
        // Reached only if the menu returns; running out of keys skips it and leaves the submenu
        // drawn for the checks below.
        FAIL() << "the menu returned without Esc";
    } catch (const keys_exhausted&) {
    }
    EXPECT_TRUE(text_is_at("Choose:", 24, 8));
    EXPECT_TRUE(text_is_at("1   = Working of the program", 24, 11));
    EXPECT_TRUE(text_is_at("2   = Information", 24, 13));
    EXPECT_TRUE(text_is_at("[Esc] = Back to the main menu", 22, 15));
    EXPECT_TRUE(colours_are(22, 15, 29, 14, 1));
    EXPECT_TRUE(text_is_at("╔", 15, 6));
    EXPECT_TRUE(text_is_at("╝", 65, 18));
    EXPECT_EQ(refusal_tones(dev), 1);

    // 1, a page turn, Esc back to the submenu, 2, Esc, Esc back to the main menu.
    fake_device again;
    again.type("1");
    again.type_extended(key_page_down);
    // An octal escape takes at most three digits, so this is Esc, the character 2, Esc, Esc.
    again.type("\0332\033\033");
    // No try block here: a menu that wanted one more key would throw and fail the test.
    run_instructions_menu();
    // Catches a return that comes too early: had the first Esc left the submenu as well, three
    // keys would remain.
    EXPECT_EQ(again.keys_left(), 0u);
    EXPECT_FALSE(console.escape_pressed);
    EXPECT_TRUE(text_is_at("Choose:", 24, 8));
}

TEST(instruction_pages, every_text_fits_inside_the_page_frame) {
    using enum instruction_book;
    for (auto book : {working, information})
        for (int page : {1, 2})
            for (const auto& t : instruction_page(book, page)) {
                SCOPED_TRACE(std::string(t.text));
                EXPECT_GE(t.column, 4);
                // The last cell is column + cells - 1, so a text starting in column 4 may fill 71
                // cells, up to column 74.
                EXPECT_LE(t.column + text_cells(t.text) - 1, 74);
                EXPECT_GE(t.row, 3);
                EXPECT_LE(t.row, 23);
            }
}
