// The terminal layer through a small probe program: what each key the
// terminal sends arrives as, every glyph and colour, and the ways out.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "kit/cp437.h"
#include "tmux_session.h"

using namespace kit;

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string key_log(const screen_capture& s) {
    std::string log;
    for (int row = 3; row <= 12; ++row) log += s.row_text(row);
    while (!log.empty() && log.back() == ' ') log.pop_back();
    return log;
}

// Starts the probe and sends `keys` one by one, each after the last one's code shows.
void start_probe(tmux_session& s, const std::string& environment = {}) {
    ASSERT_TRUE(s.start(TERM_PROBE_BINARY, environment));
    ASSERT_TRUE(s.wait_for_text("probe ready")) << s.capture().text();
}

}  // namespace

TEST(probe, every_key_arrives_in_the_old_keyboards_codes) {
    struct key_case {
        std::vector<std::string> tmux_keys;  // one key; "-H ..." sends raw bytes
        const char* logged;
    };
    const key_case cases[] = {
        {{"Up"}, "0:72"},
        {{"Down"}, "0:80"},
        {{"Left"}, "0:75"},
        {{"Right"}, "0:77"},
        {{"Home"}, "0:71"},
        {{"End"}, "0:79"},
        {{"PPage"}, "0:73"},
        {{"NPage"}, "0:81"},
        {{"IC"}, "0:82"},
        {{"DC"}, "0:83"},
        {{"F1"}, "0:59"},
        {{"F10"}, "0:68"},
        {{"Enter"}, "13"},
        {{"C-j"}, "13"},
        {{"KPEnter"}, "13"},
        {{"BSpace"}, "8"},
        {{"C-h"}, "8"},
        {{"Escape"}, "27"},
        {{"a"}, "97"},
        {{"H"}, "72"},
        {{"."}, "46"},
        {{"\u00f1"}, "164"},
        {{"\u00bd"}, "171"},
        {{"C-s"}, "19"},
        {{"C-q"}, "17"},
        {{"-H", "1b", "5b", "31", "7e"}, "0:71"},  // ESC [ 1 ~
        {{"-H", "1b", "5b", "34", "7e"}, "0:79"},  // ESC [ 4 ~
        {{"-H", "1b", "4f", "48"}, "0:71"},        // ESC O H
        {{"-H", "1b", "4f", "46"}, "0:79"},        // ESC O F
        {{"-H", "1b", "5b", "46"}, "0:79"},        // ESC [ F
        {{"-H", "1b", "4f", "4d"}, "13"},          // ESC O M, the keypad's Enter
    };
    for (const char* term : {"tmux-256color", "xterm"}) {
        SCOPED_TRACE(term);
        tmux_session s;
        start_probe(s, std::string("TERM=") + term);
        std::string expected;
        for (const key_case& c : cases) {
            SCOPED_TRACE(c.logged);
            std::string arguments = "send-keys -t e2e";
            for (const auto& k : c.tmux_keys) arguments += " " + (k == "-H" ? k : shell_quote(k));
            s.tmux(arguments);
            expected += std::string(c.logged) + " ";
            const std::string want = expected.substr(0, expected.size() - 1);
            ASSERT_TRUE(
                s.wait_until([&](const screen_capture& c) { return key_log(c) == want; }, std::chrono::seconds(2)))
                << "log: " << key_log(s.capture());
        }
        s.send_keys({"C-d"});
        EXPECT_EQ(s.wait_for_exit(), 0);
    }
}

// Bytes that are no UTF-8 are one key without a code ("0 "), and the key
// after them arrives at once: sent together with them, or after a pause.
TEST(probe, bytes_that_are_no_utf8_are_one_key_and_the_next_key_comes_at_once) {
    struct form {
        const char* what;
        const char* hex;  // for send-keys -H
    };
    const form forms[] = {
        {"a Latin-1 a-umlaut", "e4"},
        {"a lone continuation byte", "80"},
        {"an overlong form in two bytes", "c0 af"},
        {"an overlong form in three bytes", "e0 80 af"},
        {"an overlong form in four bytes", "f0 80 80 af"},
        {"a surrogate", "ed a0 80"},
        {"beyond U+10FFFF", "f4 90 80 80"},
        {"a byte that leads nothing", "ff"},
        {"a sequence cut short", "e2 82"},
    };
    struct then_key {
        const char* hex;  // sent right after the bytes
        const char* logged;
    };
    const then_key after[] = {{"41", "65"}, {"1b", "27"}, {"0d", "13"}, {"39", "57"}, {"1b 4f 41", "0:72"}};
    tmux_session s;
    start_probe(s);
    if (HasFatalFailure()) return;
    std::string expected;
    auto expect_log = [&](const std::string& more) {
        expected += more + " ";
        const std::string want = expected.substr(0, expected.size() - 1);
        ASSERT_TRUE(s.wait_until([&](const screen_capture& c) { return key_log(c) == want; }, std::chrono::seconds(2)))
            << "log: " << key_log(s.capture());
    };
    for (const form& f : forms) {
        SCOPED_TRACE(f.what);
        for (const then_key& k : after) {
            SCOPED_TRACE(k.hex);
            s.tmux(std::string("send-keys -t e2e -H ") + f.hex + " " + k.hex);
            expect_log(std::string("0 ") + k.logged);
            if (HasFatalFailure()) return;
        }
        // Alone, the bytes are a key of their own; the next key is one too.
        s.tmux(std::string("send-keys -t e2e -H ") + f.hex);
        expect_log("0");
        if (HasFatalFailure()) return;
        s.type("a");
        expect_log("97");
        if (HasFatalFailure()) return;
    }
    s.send_keys({"C-d"});
    EXPECT_EQ(s.wait_for_exit(), 0);
}

TEST(probe, the_keypad_in_application_mode_gives_its_digits_and_signs_never_an_escape) {
    // tmux sends ESC O and a letter for each keypad key while the tutor has
    // the keypad in application mode. xterm's terminfo names the corners and
    // the centre, which stay the keys they stand for.
    struct keypad_case {
        const char* tmux_key;
        const char* in_tmux;
        const char* in_xterm;
    };
    const keypad_case cases[] = {
        {"KP0", "48", "48"}, {"KP1", "49", "0:79"}, {"KP2", "50", "50"}, {"KP5", "53", "0:76"},
        {"KP8", "56", "56"}, {"KP9", "57", "0:73"}, {"KP.", "46", "46"}, {"KP+", "43", "43"},
        {"KP-", "45", "45"}, {"KP*", "42", "42"},   {"KP/", "47", "47"}, {"KPEnter", "13", "13"},
    };
    for (const bool xterm : {false, true}) {
        SCOPED_TRACE(xterm ? "xterm" : "tmux-256color");
        tmux_session s;
        start_probe(s, xterm ? "TERM=xterm" : "TERM=tmux-256color");
        std::string expected;
        for (const keypad_case& c : cases) {
            SCOPED_TRACE(c.tmux_key);
            s.send_keys({c.tmux_key});
            expected += std::string(xterm ? c.in_xterm : c.in_tmux) + " ";
            const std::string want = expected.substr(0, expected.size() - 1);
            ASSERT_TRUE(
                s.wait_until([&](const screen_capture& c) { return key_log(c) == want; }, std::chrono::seconds(2)))
                << "log: " << key_log(s.capture());
        }
        s.send_keys({"C-d"});
        EXPECT_EQ(s.wait_for_exit(), 0);
    }
}

TEST(probe, every_glyph_and_colour_shows_as_the_console_model_holds_it) {
    for (const char* term : {"tmux-256color", "xterm", "linux"}) {
        SCOPED_TRACE(term);
        tmux_session s;
        start_probe(s, std::string("TERM=") + term);
        const screen_capture screen = s.capture();
        for (int code = 0; code < 256; ++code) {
            std::string glyph;
            append_utf8(glyph, code == 0 ? U' ' : cp437_to_unicode(static_cast<std::uint8_t>(code)));
            EXPECT_EQ(screen.at(1 + code % 64, 13 + code / 64).glyph, glyph) << "code " << code;
            const captured_cell& x = screen.at(1 + code % 64, 17 + code / 64);
            SCOPED_TRACE(testing::Message() << "attribute " << code);
            EXPECT_EQ(x.glyph, "X");
            EXPECT_EQ(x.old_foreground(), code & 15);
            EXPECT_EQ(x.old_background(), (code >> 4) & 7);
            EXPECT_EQ(x.blink, code >= 128);
        }
        EXPECT_EQ(screen.at(80, 25).glyph, "Z");  // the terminal's bottom-right cell
        s.send_keys({"C-d"});
        EXPECT_EQ(s.wait_for_exit(), 0);
    }
}

TEST(probe, arrows_still_arrive_as_arrows_after_suspend_and_fg) {
    tmux_session s;
    ASSERT_TRUE(s.start_shell());
    ASSERT_TRUE(s.wait_for_text("$"));
    s.type(TERM_PROBE_BINARY);
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("probe ready"));
    s.send_keys({"Up"});
    ASSERT_TRUE(s.wait_until([](const screen_capture& c) { return key_log(c) == "0:72"; }));
    s.send_keys({"C-z"});
    ASSERT_TRUE(s.wait_for_text("Stopped")) << s.capture().text();
    s.type("fg");
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("probe ready")) << s.capture().text();
    s.send_keys({"Up", "Left"});
    EXPECT_TRUE(s.wait_until([](const screen_capture& c) { return key_log(c) == "0:72 0:72 0:75"; }))
        << key_log(s.capture());
    s.send_keys({"C-d"});
}

TEST(probe, the_cursor_is_hidden_and_shown_as_the_model_says_and_back_on_exit) {
    tmux_session s;
    start_probe(s);
    auto cursor = [&] { return s.tmux("display-message -p -t e2e '#{cursor_flag} #{cursor_x} #{cursor_y}'"); };
    EXPECT_EQ(cursor().substr(0, 1), "0");
    s.send_keys({"C-t"});
    ASSERT_TRUE(s.wait_until([&](const screen_capture&) { return cursor() == "1 0 20\n"; })) << cursor();
    s.send_keys({"C-d"});
    EXPECT_EQ(s.wait_for_exit(), 0);
    EXPECT_EQ(cursor().substr(0, 1), "1");
}

TEST(probe, ways_out_restore_the_terminal_and_report_on_stderr) {
    struct way_out {
        const char* key;
        int code;
        const char* stderr_text;
    };
    for (const way_out& w :
         {way_out{"C-d", 0, ""}, way_out{"C-x", 3, ""},
          way_out{"C-e", 2, "term_probe: run-time error 2: pfile.dat: No such file or directory\n"}}) {
        SCOPED_TRACE(w.key);
        tmux_session s;
        ASSERT_TRUE(s.start(std::string(TERM_PROBE_BINARY) + " 2>err.txt"));
        ASSERT_TRUE(s.wait_for_text("probe ready"));
        s.send_keys({w.key});
        EXPECT_EQ(s.wait_for_exit(), w.code);
        EXPECT_TRUE(s.tty_is_sane()) << s.tty_state();
        EXPECT_EQ(read_file(s.folder() + "/err.txt"), w.stderr_text);
        // The report comes after the restore: the screen is the shell's again.
        EXPECT_FALSE(s.capture().contains("probe ready"));
    }
}

// A fault of the program's own returns from the handler that gave the
// terminal back, happens again and meets the handler it had before: the
// system's (the shell sees 128 + SIGSEGV) or the address sanitizer's report.
TEST(probe, a_fault_gives_the_terminal_back_and_meets_the_handler_it_had_before) {
    tmux_session s;
    ASSERT_TRUE(s.start(std::string(TERM_PROBE_BINARY) + " 2>err.txt"));
    ASSERT_TRUE(s.wait_for_text("probe ready"));
    s.send_keys({"C-f"});
    const std::optional<int> code = s.wait_for_exit();
    ASSERT_TRUE(code.has_value());
    EXPECT_TRUE(s.tty_is_sane()) << s.tty_state();
    EXPECT_FALSE(s.capture().contains("probe ready"));
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_NE(*code, 0);
    EXPECT_NE(read_file(s.folder() + "/err.txt").find("AddressSanitizer: SEGV"), std::string::npos);
#else
    EXPECT_EQ(*code, 128 + SIGSEGV);
#endif
}
