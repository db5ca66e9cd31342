// A class's table of the best players: the bytes of pfile.dat, as every
// edition keeps them, and beside each of the ten entries the account that
// played it (empty for the default entries and for tables from elsewhere).
//
// A pupil changes the table only by playing: the server merges each
// finished game it is sent (its line checked first) with the game's own
// merge. The teacher may remove an entry; resets are the store's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "kit/hex_text.h"
#include "kit/store.h"
#include "record/score_table.h"

namespace server {

using entry_accounts = std::array<std::string, high_score_entries>;

struct class_table {
    kit::table_bytes bytes;  // always a whole table
    entry_accounts accounts{};
    std::int64_t version = 0;
};

class_table default_class_table();

// Merges a finished game into the table with the game's own merge and
// keeps the account beside it: the place it got (1-10), or 0 when the
// score is too low to get in (the table is then as it was).
int merge_game(class_table& table, const std::string& name_cp437, int score, const std::string& account);

// Takes the entry at `place` (1-10) out; those below move up and the last
// place gets an empty entry with no points.
bool remove_entry(class_table& table, int place);

// Takes every entry of `account` out, as remove_entry does.
int remove_account_entries(class_table& table, const std::string& account);

using kit::bytes_of_hex;
using kit::hex_of;

}  // namespace server
