// The random generator of the tutor's draws: a linear congruential step of
// 32 bits, the number below n taken from its high bits. Written once here,
// beneath the kit, so that the console's random() and whoever draws a
// game's problems again from its seed (the class server) draw the same.
#pragma once

#include <cstdint>

namespace kit {

// Advances `state` one step and gives a number 0 .. n-1 (0 when n <= 0).
constexpr int draw_below(std::uint32_t& state, int n) {
    state = state * 134775813u + 1u;
    if (n <= 0) return 0;
    return static_cast<int>((static_cast<std::uint64_t>(state) * static_cast<std::uint32_t>(n)) >> 32);
}

}  // namespace kit
