// The four instruction pages as data: absolute cells on the cyan page box
// (3, 2)-(75, 24), in blue, black and dark grey.
#pragma once

#include <span>

#include "kit/screen_table.h"
#include "shell/instructions.h"

// Page 1 or 2 of a book.
std::span<const kit::screen_text> instruction_page(instruction_book book, int page);
