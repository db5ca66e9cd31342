// The theory's fixed screens as data: the seven pages, the menu, and the
// eleven quiz questions with their verdicts. Drawn by draw_screen_texts;
// positions are absolute screen cells.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kit/keys.h"
#include "kit/palette.h"
#include "kit/screen_table.h"

constexpr int theory_page_count = 7;

// The texts of page 1..7, the page number first; a number beyond either end
// gives the page at that end, as the keys do.
std::span<const kit::screen_text> theory_page_texts(int page);
// The keys a page accepts; they keep the page number within 1..7.
const kit::allowed_keys& theory_page_keys(int page);

// The theory menu's texts, drawn in its blue box (15, 6)-(65, 18).
extern const std::span<const kit::screen_text> theory_menu_texts;

// One quiz question: its rows in black (the last one "Make your choise"),
// the key of the right choice, and the verdict rows after choice 1 and after
// choice 2, already in their colours (blue for the right choice, red for the
// other). The verdict line stands on the row of "Make your choise". The
// question on one line (powers as 10^4), UTF-8, is the record's.
struct quiz_question {
    std::span<const kit::screen_text> rows;
    int right_choice;
    std::array<std::span<const kit::screen_text>, 2> verdict;
    std::string_view asked;
};

constexpr int quiz_question_count = 11;
extern const std::array<quiz_question, quiz_question_count> quiz_questions;
