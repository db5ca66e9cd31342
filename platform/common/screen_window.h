// The 80x25 screen in a window of any size, as the terminal and the Windows
// console show it: centred on black in a larger window; in a smaller one a
// short notice in its place, until the window is big enough again.
#pragma once

#include <string>
#include <vector>

// Where the screen stands in a window of `width` x `height` cells.
struct screen_place {
    bool fits = true;       // whether the whole screen fits in the window
    int left = 0, top = 0;  // the screen's first column and row in the window, from 0
    bool operator==(const screen_place&) const = default;
};
screen_place place_screen(int width, int height);

// One line of the notice: its place in the window, from 0, and its text,
// cut where the window ends.
struct notice_line {
    int row = 0, column = 0;
    std::string text;
    bool operator==(const notice_line&) const = default;
};
// The notice a window too small for the screen shows, each line centred;
// the lines below the window's last row are left out.
std::vector<notice_line> size_notice(int width, int height);
