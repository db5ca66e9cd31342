// Steps of a game in the real tutor under tmux, shared by the end-to-end
// tests that play one: the file scoreclean makes, the way to the game, and a
// pupil who reads each problem off the screen and types its right answer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "game/game_check.h"
#include "tests/game/game_solver.h"
#include "tmux_session.h"

inline std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The game window (16, 5)-(64, 17) as the pupil reads it.
inline game_solver::cell_reader game_window_of(const screen_capture& screen) {
    return [screen](int x, int y, int length) { return screen.text_at(15 + x, 4 + y, length); };
}

inline bool asks_for_an_answer(const screen_capture& screen) {
    return screen.text_at(20, 20, 33) == "  Please answer and press [Enter]" &&
           game_solver::exercise_on_screen(game_window_of(screen)) != 0;
}

// The bytes of pfile.dat as scoreclean writes it (empty when it failed).
inline std::string scoreclean_file() {
    tmux_session reset;
    if (!reset.start(SCORECLEAN_BINARY) || !reset.wait_for_text("(Y/N)")) return {};
    reset.type("y");
    if (!reset.wait_for_text("Press a key")) return {};
    reset.type("x");
    if (reset.wait_for_exit() != 0) return {};
    return file_bytes(std::filesystem::path(reset.folder()) / "pfile.dat");
}

// From the title (started) through the welcome screen and key 4 to the first
// problem, with the name `name`.
inline void start_a_game(tmux_session& tutor, const std::string& name) {
    ASSERT_TRUE(tutor.wait_for_text("press [Enter]"));
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("Otherwise, press"));
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("Make a choise"));
    tutor.type("4");
    ASSERT_TRUE(tutor.wait_for_text("A lot of luck!"));
    tutor.send_keys({"Enter"});
    ASSERT_TRUE(tutor.wait_for_text("What is your name?"));
    tutor.type(name);
    tutor.send_keys({"Enter"});
}

// Answers the fourteen problems right, one after another; `at_right_box`
// looks at each open Right! pop-up (problem 1..14) before Enter closes it.
inline void answer_fourteen_right(tmux_session& tutor,
                                  const std::function<void(int, const screen_capture&)>& at_right_box = {}) {
    for (int problem = 1; problem <= 14; ++problem) {
        ASSERT_TRUE(tutor.wait_until(asks_for_an_answer)) << "problem " << problem << "\n" << tutor.capture().text();
        const std::string answer = game_solver::answer_keys(game_window_of(tutor.capture()), false);
        // Field by field; kinds 7 and 8 have two.
        std::string field;
        for (char c : answer) {
            if (c != '\r') {
                field += c;
                continue;
            }
            tutor.type(field);
            tutor.send_keys({"Enter"});
            field.clear();
        }
        ASSERT_TRUE(tutor.wait_for_text("Right!")) << "problem " << problem << "\n" << tutor.capture().text();
        if (at_right_box) at_right_box(problem, tutor.capture());
        tutor.send_keys({"Enter"});
        ASSERT_TRUE(tutor.wait_until([](const screen_capture& s) { return !s.contains("Right!"); }));
    }
}

// The same at no more than a pupil's pace, for a game a class server issued:
// the server takes no game played faster than fourteen problems can be read
// and answered, so the last box waits until that much time has passed.
inline void answer_fourteen_right_as_a_pupil(tmux_session& tutor) {
    std::chrono::steady_clock::time_point first{};
    answer_fourteen_right(tutor, [&](int problem, const screen_capture&) {
        if (problem == 1) first = std::chrono::steady_clock::now();
        if (problem == 14) std::this_thread::sleep_until(first + std::chrono::seconds(fastest_game_seconds + 1));
    });
}
