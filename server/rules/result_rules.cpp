/*
 * Judges one row against the signed-in pupil's context: date and owner for a row of any kind, then
 * time limit and score for games alone, returning the first reason found or an empty string.
 */
#include "server/rules/result_rules.h"

#include <algorithm>

#include "game/game_check.h"
#include "game/game_rules.h"
#include "kit/cp437.h"

namespace server {

std::string table_name_of(const record_row& row) { return kit::cp437(row.name); }

std::string check_result(const record_row& row, const result_context& context) {
    // String order is time order here as long as both sides are zero-padded YYYY-MM-DD HH:MM:SS; a
    // line dated exactly at the limit passes.
    if (row.date + " " + row.time > context.latest) return "the line is dated later than the server's clock allows";
    if (!row.account.empty() && row.account != context.account &&
        std::find(context.class_pupils.begin(), context.class_pupils.end(), row.account) != context.class_pupils.end())
        return "the line is another pupil's";
    if (row.kind != "game") return {};
    if (row.seconds > longest_game_seconds) return "a game ends before three hours";
    if (row.ended == "finished")
        if (std::string reason = check_fastest_game(row.seconds); !reason.empty()) return reason;
    if (row.ended == "finished" && row.score != score_for(row.right, row.seconds))
        return "the score is not what " + std::to_string(row.right) + " right answers in " +
               std::to_string(row.seconds) + " seconds give (" + std::to_string(score_for(row.right, row.seconds)) +
               ")";
    return {};
}

}  // namespace server
