// The tutor's spine in a real terminal: title, welcome screen, main menu,
// refused and hidden keys, the joke screen, and the ways out.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tutor_steps.h"

namespace {

const placed_text welcome_texts[] = {
    {22, 7, "Welcome in this program!"},
    {22, 9, "In a nice way you will learn how"},
    {22, 10, "to calculate with powers of ten."},
    {22, 11, "And if you want, you can even"},
    {22, 12, "obtain a high score."},
    {22, 14, "To turn on the sound, press  S ."},
    {22, 16, "Otherwise, press  [Enter] ."},
};

// Starts the tutor and goes past the title to the welcome screen.
void start_at_welcome(tmux_session& s) {
    ASSERT_TRUE(s.start(TUTOR_BINARY));
    ASSERT_TRUE(s.wait_for_text("press [Enter]")) << s.capture().text();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("Welcome in this program!")) << s.capture().text();
}

bool is_menu(const screen_capture& s) { return s.text_at(27, 17, 13) == "Make a choise"; }

}  // namespace

TEST(spine, welcome_menu_refusal_joke_and_end) {
    tmux_session s;
    start_at_welcome(s);
    screen_capture welcome = s.wait_for_stable();
    for (const placed_text& t : welcome_texts) expect_yellow_on_blue(welcome, t);
    // The double frame of the box stands in the box's colours.
    EXPECT_EQ(welcome.text_at(12, 3, 2), "\u2554\u2550");
    EXPECT_EQ(welcome.at(70, 21).glyph, "\u255d");
    EXPECT_EQ(welcome.at(12, 3).old_foreground(), 14);
    EXPECT_EQ(welcome.at(12, 3).old_background(), 1);

    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("Make a choise")) << s.capture().text();
    screen_capture menu = s.wait_for_stable();
    expect_menu(menu);
    EXPECT_EQ(menu.at(15, 23).glyph, "\u2554");
    // Outside the panels: only blank, dots and full stops, blue on black.
    for (int column = 1; column <= 80; ++column) {
        const captured_cell& c = menu.at(column, 1);
        SCOPED_TRACE(column);
        EXPECT_TRUE(c.glyph == " " || c.glyph == "\u00b7" || c.glyph == ".");
        EXPECT_EQ(c.old_background(), 0);
        if (c.glyph != " ") {
            EXPECT_EQ(c.old_foreground(), 1);
        }
    }

    // 6 and Esc are refused or ignored: the menu stays as it was.
    const std::string before = menu.text();
    s.type("6");
    s.send_keys({"Escape"});
    EXPECT_EQ(s.wait_for_stable().text(), before);

    // 5 shows the joke box: white on blue at (30,11)-(60,14) inside the coloured rectangles.
    s.type("5");
    ASSERT_TRUE(s.wait_until([](const screen_capture& c) {
        return !is_menu(c) && c.at(30, 11).old_background() == 1 && c.at(60, 14).old_background() == 1;
    })) << s.capture().text();
    screen_capture joke = s.capture();
    EXPECT_EQ(joke.at(34, 12).old_foreground(), 15);
    ASSERT_TRUE(s.wait_until(is_menu)) << s.capture().text();

    // The joke shows once a run: a second 5 leaves the menu in place.
    s.type("5");
    EXPECT_TRUE(is_menu(s.wait_for_stable(std::chrono::milliseconds(500))));

    s.type("9");
    std::optional<int> code = s.wait_for_exit();
    ASSERT_TRUE(code.has_value()) << s.capture().text();
    EXPECT_EQ(*code, 0);
    EXPECT_TRUE(s.tty_is_sane()) << s.tty_state();
}

TEST(spine, every_ending_signal_at_the_menu_gives_back_the_tty_as_it_was_and_the_main_screen) {
    const int signals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
                           SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPIPE};
    for (int signal_number : signals) {
        SCOPED_TRACE(strsignal(signal_number));
        tmux_session s;
        // The tty as the shell had it, just before the tutor starts.
        const std::string before = s.folder() + "/../stty.before";
        ASSERT_TRUE(s.start("sh -c " + shell_quote("stty -a >" + shell_quote(before) + "; exec " + TUTOR_BINARY)));
        title_to_menu(s);
        if (HasFatalFailure()) return;
        EXPECT_EQ(s.tmux("display-message -p -t e2e '#{alternate_on}'"), "1\n");
        ASSERT_TRUE(s.send_signal(signal_number));
        std::optional<int> code = s.wait_for_exit();
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, 128 + signal_number);
        std::ifstream saved(before);
        const std::string tty_before((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        EXPECT_FALSE(tty_before.empty());
        EXPECT_EQ(s.tty_state(), tty_before);
        EXPECT_TRUE(s.tty_is_sane()) << s.tty_state();
        EXPECT_EQ(s.tmux("display-message -p -t e2e '#{alternate_on}'"), "0\n") << "back on the main screen";
    }
}

// What a Latin-1 terminal sends for a-umlaut, and other bytes that are no
// UTF-8, at the menu: each is one refused key, and the key after it acts at
// once (2 opens the theory, Esc goes back), 9 at the end too.
TEST(spine, bytes_that_are_no_utf8_at_the_menu_are_refused_and_the_next_key_acts_at_once) {
    tmux_session s;
    ASSERT_TRUE(s.start(TUTOR_BINARY));
    title_to_menu(s);
    if (HasFatalFailure()) return;
    for (const char* hex : {"e4", "80", "c0 af", "e0 80 af", "f0 80 80 af", "ed a0 80", "f4 90 80 80"}) {
        SCOPED_TRACE(hex);
        s.tmux(std::string("send-keys -t e2e -H ") + hex + " 32");  // then 2
        ASSERT_TRUE(s.wait_until([](const screen_capture& c) { return !menu_shown(c); }, std::chrono::seconds(2)))
            << s.capture().text();
        s.tmux(std::string("send-keys -t e2e -H ") + hex + " 1b");  // then Esc
        ASSERT_TRUE(s.wait_until(menu_shown, std::chrono::seconds(2))) << s.capture().text();
    }
    s.tmux("send-keys -t e2e -H e4 39");  // then 9
    EXPECT_EQ(s.wait_for_exit(std::chrono::seconds(2)), 0);
    EXPECT_TRUE(s.tty_is_sane()) << s.tty_state();
}
