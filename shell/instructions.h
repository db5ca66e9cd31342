// Main-menu key 1: a small menu of two books of two pages each, how the
// program works and information about it, paged with Page Down and Page Up.
#pragma once

enum class instruction_book { working, information };

// The submenu; returns to the main menu on Esc.
void run_instructions_menu();
// Shows page 1 of `book` and pages until Esc.
void browse_instruction_pages(instruction_book book);
