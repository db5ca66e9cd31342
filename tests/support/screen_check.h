// Reading the console model in tests: texts and colours at cells, and golden
// snapshots kept under tests/golden/ as two files, the characters (25 lines of
// 80 UTF-8 glyphs) and the colours (one two-digit hex attribute per cell).
//
// Regenerate goldens with UPDATE_GOLDEN=1 in the environment, then check each
// changed file cell by cell against the screen it should show before
// committing it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kit/console.h"

// The UTF-8 text of `length` cells from (column, row), absolute.
std::string text_at(int column, int row, int length);
// The whole row as UTF-8.
std::string row_text(int row);
// Attribute of a cell; its parts.
std::uint8_t attr_at(int column, int row);
inline int fg_at(int column, int row) { return attr_at(column, row) & 0x0F; }
inline int bg_at(int column, int row) { return (attr_at(column, row) >> 4) & 0x07; }
inline bool blink_at(int column, int row) { return attr_at(column, row) & 0x80; }
// Whether a UTF-8 text stands at (column, row).
bool text_is_at(std::string_view utf8, int column, int row);
// Whether every cell of the text at (column, row) has colours fg on bg.
bool colours_are(int column, int row, int length, int fg, int bg);

std::string snapshot_chars(const kit::console_model& model = kit::console.screen);
std::string snapshot_colours(const kit::console_model& model = kit::console.screen);

// Compares the model with tests/golden/<name>.chars and <name>.colours.
::testing::AssertionResult matches_golden(const std::string& name,
                                          const kit::console_model& model = kit::console.screen);
