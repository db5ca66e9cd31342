/*
 * Changes a class's table by decoding its bytes, altering the entries and encoding them again,
 * while moving the account array by the same places so that accounts[k] stays beside entry k.
 */
#include "server/rules/table_rules.h"

namespace server {

class_table default_class_table() {
    class_table table;
    table.bytes = encode_high_score_table(default_high_score_table());
    return table;
}

int merge_game(class_table& table, const std::string& name_cp437, int score, const std::string& account) {
    high_score_table entries;
    decode_high_score_table(table.bytes, entries);
    high_score_table merged = entries;
    if (!merge_player(merged, name_cp437, static_cast<std::uint16_t>(score))) return 0;
    // The first entry that differs is the new one; the accounts below it move down.
    std::size_t place = 0;
    // A new third entry leaves indexes 0 and 1 equal, so place stops at 2, the accounts from there
    // move down and 3 is returned.
    while (place + 1 < entries.size() && encode_score_record(entries[place]) == encode_score_record(merged[place]))
        ++place;
    for (std::size_t k = table.accounts.size() - 1; k > place; --k) table.accounts[k] = table.accounts[k - 1];
    table.accounts[place] = account;
    table.bytes = encode_high_score_table(merged);
    return static_cast<int>(place) + 1;
}

bool remove_entry(class_table& table, int place) {
    high_score_table entries;
    decode_high_score_table(table.bytes, entries);
    if (!remove_score_record(entries, place)) return false;  // as scoreclean --remove takes one out
    for (auto k = static_cast<std::size_t>(place - 1); k + 1 < table.accounts.size(); ++k)
        table.accounts[k] = table.accounts[k + 1];
    table.accounts.back().clear();
    table.bytes = encode_high_score_table(entries);
    return true;
}

int remove_account_entries(class_table& table, const std::string& account) {
    int removed = 0;
    // From the bottom up, because remove_entry moves lower entries up: from the top, with the
    // account at 3 and 4, removing 3 would put the other there unseen.
    for (int place = high_score_entries; place >= 1; --place)
        if (table.accounts[static_cast<std::size_t>(place - 1)] == account && !account.empty()) {
            remove_entry(table, place);
            ++removed;
        }
    return removed;
}

}  // namespace server
