#include "server/rules/table_rules.h"

namespace server {

class_table default_class_table() {
    class_table table;
    table.bytes = encode_high_score_table(default_high_score_table());
    return table;
}

std::string check_game_entry(const std::string& name_cp437, int score) {
    if (score < 0 || score > highest_game_score) return "a score is 0 to 980 points";
    if (name_cp437.empty()) return "the player has no name";
    if (name_cp437.size() > longest_game_name) return "a player's name has at most 23 characters";
    for (const char c : name_cp437)
        if (static_cast<unsigned char>(c) < 32) return "a player's name has a control character";
    return {};
}

table_change check_pupil_write(const class_table& current, const kit::table_bytes& written,
                               const std::string& account) {
    table_change change;
    change.accounts = current.accounts;
    if (written.size() != static_cast<std::size_t>(high_score_file_size)) {
        change.reason = "a table has 2580 bytes";
        return change;
    }
    if (written == current.bytes) {
        change.ok = true;
        return change;
    }
    high_score_table before, after;
    decode_high_score_table(current.bytes, before);
    decode_high_score_table(written, after);
    std::size_t place = 0;
    while (place < before.size() && encode_score_record(before[place]) == encode_score_record(after[place])) ++place;
    const score_record& entry = after[place];
    if (std::string reason = check_game_entry(entry.name, entry.score); !reason.empty()) {
        change.reason = reason;
        return change;
    }
    high_score_table merged = before;
    if (!merge_player(merged, entry.name, entry.score) || encode_high_score_table(merged) != written) {
        change.reason = "the table differs from the one read by more than one game";
        return change;
    }
    for (std::size_t k = change.accounts.size() - 1; k > place; --k) change.accounts[k] = change.accounts[k - 1];
    change.accounts[place] = account;
    change.place = static_cast<int>(place);
    change.ok = true;
    change.changed = true;
    return change;
}

bool merge_game(class_table& table, const std::string& name_cp437, int score, const std::string& account) {
    high_score_table entries;
    decode_high_score_table(table.bytes, entries);
    high_score_table merged = entries;
    if (!merge_player(merged, name_cp437, static_cast<std::uint16_t>(score))) return false;
    kit::table_bytes bytes = encode_high_score_table(merged);
    table_change change = check_pupil_write(table, bytes, account);
    table.bytes = std::move(bytes);
    table.accounts = change.accounts;
    return true;
}

bool remove_entry(class_table& table, int place) {
    if (place < 1 || place > high_score_entries) return false;
    high_score_table entries;
    decode_high_score_table(table.bytes, entries);
    remove_score_record(entries, place);  // as scoreclean --remove takes one out
    for (auto k = static_cast<std::size_t>(place - 1); k + 1 < table.accounts.size(); ++k)
        table.accounts[k] = table.accounts[k + 1];
    table.accounts.back().clear();
    table.bytes = encode_high_score_table(entries);
    return true;
}

int remove_account_entries(class_table& table, const std::string& account) {
    int removed = 0;
    for (int place = high_score_entries; place >= 1; --place)
        if (table.accounts[static_cast<std::size_t>(place - 1)] == account && !account.empty()) {
            remove_entry(table, place);
            ++removed;
        }
    return removed;
}

}  // namespace server
