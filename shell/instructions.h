// The instructions menu and its two books of pages.
#pragma once

void run_instructions_menu();
