/*
 * Centres the 80x25 screen in a window, or lays out the notice for a window too small for it, from
 * the window's size alone.
 */
#include "platform/common/screen_window.h"

#include <algorithm>

#include "platform/common/screen_frame.h"

screen_place place_screen(int width, int height) {
    if (width < screen_frame::width || height < screen_frame::height) return {false, 0, 0};
    // Halves round down, so an odd spare cell goes right or below: width 101 leaves 21, 10 of them
    // on the left.
    return {true, (width - screen_frame::width) / 2, (height - screen_frame::height) / 2};
}

std::vector<notice_line> size_notice(int width, int height) {
    const std::string lines[] = {
        "This window is " + std::to_string(width) + " x " + std::to_string(height) + ".",
        "The tutor needs " + std::to_string(screen_frame::width) + " x " + std::to_string(screen_frame::height) + ".",
        "Please make it larger.",
    };
    constexpr int count = static_cast<int>(std::size(lines));
    std::vector<notice_line> notice;
    if (width <= 0) return notice;
    const int top = std::max(0, (height - count) / 2);
    for (int i = 0; i < count && top + i < height; ++i) {
        const std::string& text = lines[i];
        const int length = static_cast<int>(text.size());
        const int left = std::max(0, (width - length) / 2);
        // A line wider than the window starts at column 0 and keeps its first `width` characters:
        // at width 10, "This windo".
        notice.push_back({top + i, left, text.substr(0, static_cast<std::size_t>(width - left))});
    }
    return notice;
}
