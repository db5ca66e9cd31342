// The game entry: introduction and name, fourteen problems in a random
// order (two of every exercise), then the score, the table and the menu.
#include "game/game.h"

#include "game/game_internal.h"
#include "kit/activity_record.h"
#include "kit/console.h"
#include "kit/keys.h"

using namespace kit;

namespace {

// A game left with Esc after its first problem was shown: a line in the
// record (left, with what was answered and no score), nothing in the table.
void note_game_left(const game_session& game) {
    activity_record record;
    record.kind = activity_kind::game;
    record.name = game.player_name;
    record.right = game.right_answers;
    record.asked = game.answered;
    record.seconds = static_cast<long>(ms_since_start(game.start) / 1000);
    record.left = true;
    note_activity(record);
}

void finish_game(game_session& game) {
    const int shown_score = game.running_score;
    time_played played;
    game.final_score = static_cast<std::int16_t>(compute_game_score(game, played));
    game.seconds_played = 3600L * played.hours + 60L * played.minutes + played.seconds;
    show_time_played(played, shown_score, game.right_answers);
    high_score_table table{};
    if (!store_game_result(game, table)) return;
    run_post_game_menu(game, table);
}

}  // namespace

void play_for_high_score(std::int16_t& game_right_answers, std::int16_t& game_score) {
    if (console.escape_pressed) return;
    randomize();
    game_session game{game_right_answers, game_score};
    show_game_intro(game);
    if (console.escape_pressed) return;

    // With a class server the server issues the game: its problems come
    // from the server's seed, which it draws again to check the answers.
    game.issued = current_device().store().issue_game();
    if (game.issued) console.random_seed = game.issued->seed;

    draw_game_screen();
    read_start_time(game);
    game.right_answers = 0;
    kinds_given given{};
    for (int i = 1; i <= problems_per_game && !console.escape_pressed; ++i)
        run_game_problem(game, next_game_problem(console.random_seed, given), i);
    if (console.escape_pressed) return note_game_left(game);
    finish_game(game);
}
