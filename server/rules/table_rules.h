// A class's table of the best players: the bytes of pfile.dat, as every
// edition keeps them, and beside each of the ten entries the account that
// played it (empty for the default entries and for tables from elsewhere).
//
// A pupil changes the table only by playing: the table a pupil's browser or
// tutor writes back must be the one it read with at most one player merged
// in by the game's own merge (merge_player), with a name and score the game
// can give. The teacher may remove an entry; resets are the store's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kit/hex_text.h"
#include "kit/store.h"
#include "record/score_table.h"

namespace server {

inline constexpr int highest_game_score = 980;  // 14 problems at 70 points
inline constexpr std::size_t longest_game_name = 23;

using entry_accounts = std::array<std::string, high_score_entries>;

struct class_table {
    kit::table_bytes bytes;  // always a whole table
    entry_accounts accounts{};
    std::int64_t version = 0;
};

class_table default_class_table();

// A player's name as the game's entry takes it (1 to 23 code page 437
// characters, none a control code) and a score it can give; empty when good.
std::string check_game_entry(const std::string& name_cp437, int score);

struct table_change {
    bool ok = false;
    bool changed = false;  // the table differs from the one read
    int place = -1;        // where the new entry went (0-9) when changed
    std::string reason;    // why not, one line
    entry_accounts accounts{};
};

// Checks a table written back by `account` over `current` (the table it was
// read as) and gives the accounts of the new table.
table_change check_pupil_write(const class_table& current, const kit::table_bytes& written, const std::string& account);

// Merges a finished game into the table (as the game does) and keeps the
// account beside it; false when the score is too low to get in.
bool merge_game(class_table& table, const std::string& name_cp437, int score, const std::string& account);

// Takes the entry at `place` (1-10) out; those below move up and the last
// place gets an empty entry with no points.
bool remove_entry(class_table& table, int place);

// Takes every entry of `account` out, as remove_entry does.
int remove_account_entries(class_table& table, const std::string& account);

using kit::bytes_of_hex;
using kit::hex_of;

}  // namespace server
