// The maker's own lines, shown on the main menu and the information pages.
#pragma once

#include <string_view>

// Years and the maker's name; at most 38 characters (the main menu's row 5).
inline constexpr std::string_view maker_notice = "(c) 2026 the authors of Talliveronska";
