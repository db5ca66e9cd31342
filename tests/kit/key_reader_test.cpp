// The restricted key reader: allowed sets, the plain and extended reading
// modes, the translations, Esc inside and outside the set, and the tones.
#include <gtest/gtest.h>

#include <vector>

#include "kit/console.h"
#include "kit/keys.h"
#include "tests/support/fake_device.h"

using namespace kit;

namespace {

// Selects the function under test: choice runs read_choice, text runs read_text_char and ringing
// runs read_choice_ringing.
enum class reader { choice, text, ringing };

struct stroke {
    std::uint8_t code;
    // Looked at only when code is 0; for an ordinary key it is ignored.
    std::uint8_t scan = 0;  // an extended key when code is 0
};
constexpr stroke ext(std::uint8_t scan) { return {0, scan}; }
// Queued like an extended key, but with scan code 0. A reader has to treat the pair as one refused
// key, not as two.
constexpr stroke no_code{0, 0};  // bytes from the terminal that are no character

const allowed_keys printable = key_range(32, 126);

// clang-format off
struct reader_case {
    const char* what;
    reader how;
    allowed_keys keys;
    bool sound;
    std::vector<stroke> typed;
    // The value is left open after Esc, so a caller has to look at the flag and not at the
    // returned byte.
    int result;          // -1: Esc ended the read (the result is only checked to be outside the set)
    bool flag;          // escape_pressed (or the reset utility's own flag) afterwards
    int refusal_tones;   // 500 Hz for 20 ms
    // Nonzero only in rows for the ringing reader; the other two refuse a key with the tone.
    int bells;           // console beeps
    std::size_t left;    // keys still unread
};
// clang-format on

}  // namespace

// Each row queues its keys, makes one read and compares everything the read leaves behind. In the
// first row '3' is refused with one tone, then '1' is returned and no key is left. Translation
// comes before the check against the set: a full stop turns into a comma, so read_choice refuses
// it even where the set holds a full stop.
TEST(key_reader, table_of_sets_modes_translations_and_tones) {
    const allowed_keys esc_1_2{key_escape, '1', '2'};
    // The scan codes of these keys are also letters: Page Down is 81, which is 'Q', and Page Up is
    // 73, which is 'I'. That is why the typed capitals are accepted for them.
    const allowed_keys pages{key_escape, key_page_up, key_page_down};
    const allowed_keys up_only{key_escape, key_up};
    // Up is 72, the code of 'H', but a typed H becomes 'a' first and is therefore refused with
    // this set.
    const allowed_keys letters_a_1{'a', '1'};
    // Holds the comma but not the full stop, so a typed full stop can be accepted only through its
    // translation.
    const allowed_keys digits_comma = key_range('0', '9').add(',');

    // clang-format off
    const reader_case cases[] = {
        {"refused key sounds, reader keeps waiting", reader::choice, esc_1_2, 1, {{'3'}, {'1'}}, '1', 0, 1, 0, 0},
        {"refused key silent with sound off", reader::choice, esc_1_2, 0, {{'3'}, {'2'}}, '2', 0, 0, 0, 0},
        {"Esc in the set comes back as 27", reader::choice, esc_1_2, 1, {{27}, {'1'}}, 27, 0, 0, 0, 1},
        {"Esc outside the set sets the flag at once", reader::choice, letters_a_1, 1, {{27}, {'1'}}, -1, 1, 0, 0, 1},
        {"text reader: Esc outside the set too", reader::text, printable, 1, {{27}}, -1, 1, 0, 0, 0},
        {"full stop comes as a comma", reader::choice, digits_comma, 1, {{'.'}}, ',', 0, 0, 0, 0},
        {"full stop never returned", reader::choice, allowed_keys{'.', '1'}, 1, {{'.'}, {'1'}}, '1', 0, 1, 0, 0},
        {"text reader: full stop as comma", reader::text, digits_comma, 1, {{'.'}}, ',', 0, 0, 0, 0},
        {"h comes as a", reader::choice, letters_a_1, 1, {{'h'}}, 'a', 0, 0, 0, 0},
        {"H comes as a", reader::choice, letters_a_1, 1, {{'H'}}, 'a', 0, 0, 0, 0},
        {"text reader keeps h", reader::text, printable, 1, {{'h'}}, 'h', 0, 0, 0, 0},
        {"text reader keeps H", reader::text, printable, 1, {{'H'}}, 'H', 0, 0, 0, 0},
        {"typed I is Page Up", reader::choice, pages, 1, {{'I'}}, key_page_up, 0, 0, 0, 0},
        {"typed Q is Page Down", reader::choice, pages, 1, {{'Q'}}, key_page_down, 0, 0, 0, 0},
        {"Page Down key", reader::choice, pages, 1, {ext(81)}, key_page_down, 0, 0, 0, 0},
        {"plain mode: Up is a refused 0, then a", reader::choice, letters_a_1, 1, {ext(72)}, 'a', 0, 1, 0, 0},
        {"extended mode: Up is 72", reader::choice, up_only, 1, {ext(72)}, key_up, 0, 0, 0, 0},
        {"extended mode: typed H is a, refused", reader::choice, up_only, 1, {{'H'}, ext(72)}, key_up, 0, 1, 0, 0},
        {"printable set: Left comes as K", reader::text, printable, 1, {ext(75)}, 'K', 0, 0, 0, 0},
        {"extended mode: Esc key stays Esc", reader::choice, pages, 1, {{27}}, 27, 0, 0, 0, 0},
        {"reset reader rings the bell, no tone", reader::ringing, allowed_keys{'j', 'n'}, 1, {{'x'}, {'n'}}, 'n', 0, 0, 1, 0},
        {"reset reader translates nothing", reader::ringing, allowed_keys{'.', 'h'}, 1, {{'.'}, {'h'}}, '.', 0, 0, 0, 1},
        {"reset reader sets its flag on Esc", reader::ringing, allowed_keys{'j', 'n'}, 1, {{27}}, -1, 1, 0, 0, 0},
        {"a key without a code is one refused key", reader::choice, esc_1_2, 1, {no_code, {'1'}, {'2'}}, '1', 0, 1, 0, 1},
        {"extended mode: the key after it is a key", reader::choice, pages, 1, {no_code, ext(81)}, key_page_down, 0, 1, 0, 0},
        {"extended mode: typed Q after it", reader::choice, pages, 1, {no_code, {'Q'}}, key_page_down, 0, 1, 0, 0},
        {"text reader: one refused key too", reader::text, printable, 1, {no_code, no_code, {'x'}}, 'x', 0, 2, 0, 0},
        {"reset reader: one bell for it", reader::ringing, allowed_keys{'j', 'n'}, 1, {no_code, {'n'}}, 'n', 0, 0, 1, 0},
    };
    // clang-format on

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake_device dev;
        console.sound_on = c.sound;
        // Starting from true makes a read that leaves an old flag standing fail in the rows that
        // expect 0.
        console.escape_pressed = true;  // every read clears it first
        for (const auto& s : c.typed) {
            if (s.code == 0)
                dev.type_extended(s.scan);
            else
                dev.type_key(s.code);
        }
        // Starts false because the ringing reader does not clear the flag it is given.
        bool ringing_flag = false;
        std::uint8_t got = 0;
        switch (c.how) {
            case reader::choice:
                got = read_choice(c.keys);
                break;
            case reader::text:
                got = read_text_char(c.keys);
                break;
            case reader::ringing:
                got = read_choice_ringing(c.keys, ringing_flag);
                break;
        }
        // The ringing reader reports Esc through its own argument, so console.escape_pressed says
        // nothing about those rows.
        const bool flag = c.how == reader::ringing ? ringing_flag : console.escape_pressed;
        EXPECT_EQ(flag, c.flag);
        if (c.result < 0)
            EXPECT_FALSE(c.keys.contains(got));
        else
            EXPECT_EQ(got, c.result);
        // Every tone played must be the refusal tone, so a stray sound of another pitch or length
        // fails even if the count is right.
        int refusals = 0;
        for (const auto& t : dev.played()) {
            EXPECT_EQ(t.hz, 500);
            EXPECT_EQ(t.length_ms, 20);
            ++refusals;
        }
        EXPECT_EQ(refusals, c.refusal_tones);
        EXPECT_EQ(dev.beeps, c.bells);
        // Shows that a read stops at the key that ends it: with Esc and then '1' typed, the '1'
        // must still be waiting.
        EXPECT_EQ(dev.keys_left(), c.left);
    }
}

// The reader only ever sets the flag. A caller that reuses the variable has to clear it before the
// next read, or an earlier Esc will seem to have been pressed again.
TEST(key_reader, reset_reader_leaves_its_flag_set_across_reads) {
    fake_device dev;
    bool flag = true;
    dev.type("j");
    EXPECT_EQ(read_choice_ringing(allowed_keys{'j', 'n'}, flag), 'j');
    EXPECT_TRUE(flag);
}
