// The class's table on the class server, for every edition (the terminal,
// Windows and the browser's page, each through its own link): a result is
// one fact, sent once as its record line with the id it was given when it
// was made. The server checks the line by the game's rules, stores it and,
// for a finished game, merges the player into the class's table itself, and
// answers with the table and the place the game got; this store shows the
// pupil that table. Nothing here reads, merges and writes the table.
//
// When the server cannot be reached (or the session has ended), the game
// goes on: the pupil sees their game merged into the last table seen, and
// the line is kept with its id and the pupil it was made under, and sent,
// one line at a time and only as that pupil, with the next answer the
// server gives or at the next start. What happened is told after the screen
// is closed (notice()).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/store.h"
#include "platform/common/class_server_files.h"
#include "platform/common/class_server_link.h"

namespace class_server {

// Where the results that wait for the server are kept: the state folder's
// file on the console editions, the browser's storage on the page.
class kept_store {
   public:
    virtual ~kept_store() = default;
    virtual kept_results kept() const = 0;
    virtual bool save_kept(const kept_results& kept) const = 0;
    // Where, in words, for a failure to keep.
    virtual std::string where() const = 0;
    // Where, in words, for the pupil's notice ("3 results kept here").
    virtual std::string here() const { return "here"; }
};

// The state folder's file.
class kept_in_files : public kept_store {
   public:
    explicit kept_in_files(const state_files& files) : files_(files) {}
    kept_results kept() const override { return files_.kept(); }
    bool save_kept(const kept_results& kept) const override { return files_.save_kept(kept); }
    std::string where() const override { return files_.folder().string(); }

   private:
    const state_files& files_;
};

// Whether a record line is a result the pupil hears of (a game, a run, a
// quiz): the lines of the problems answered go with them unannounced.
bool is_result(const std::string& text);
// How many results `kept` holds for `pupil`.
std::size_t results_kept_for(const kept_results& kept, const std::string& pupil);

class server_table_store : public kit::table_store {
   public:
    server_table_store(link& server, const kept_store& kept, saved_session session);

    // Another session from now on (the page's bar signs pupils in and out
    // while the program runs). With nobody signed in (no pupil), nothing is
    // asked of the server and nothing is kept: a result played then is
    // nobody's, and the table shown is the last one seen.
    void sign_in_as(saved_session session) { session_ = std::move(session); }

    std::string name() const override { return "the class table"; }
    // No lock (the server merges), no old copy (the server keeps the tables
    // a teacher resets), the record lines.
    kit::store_capabilities capabilities() const override { return {false, false, true}; }
    kit::store_result update(const change_fn& change, const kit::update_request& request = {}) override;
    kit::store_result append_record(const std::string& line, const std::string& header) override;

    // A game begins: the server issues it (its id and its problems' seed);
    // nothing when it cannot be asked, and the game is played away from it.
    std::optional<kit::issued_game> issue_game() override;

    // Sends the results kept for this pupil, line by line; how many the
    // server took (the lines of the problems answered sent with them, not
    // counted), or nothing when it was not reached. Each line is answered on
    // its own: one the server refuses is kept aside with its reason, never
    // sent again, and told once (refusals()). Those kept under another
    // pupil stay, never sent as this one's.
    std::optional<std::size_t> send_kept();
    // This pupil's results kept here to be sent (games, runs and quizzes;
    // their answers' lines are not counted, nor those kept aside).
    std::size_t kept_count() const;

    // The last refusal that lost a result ("the class server refused a
    // result: REASON"), or "".
    const std::string& last_refusal() const { return refusal_; }

    // One line for the pupil after the run ("" when there is nothing to
    // tell): results kept, or a refusal.
    std::string notice() const;
    // A line for each of this pupil's kept results that the server refused
    // and that the pupil has not been told of, each told once: after this
    // they are marked as told.
    std::vector<std::string> refusals();

   private:
    enum class reach { answered, unreachable, signed_out, refused };
    reach judge(const link_answer& answer, const std::string& doing);
    void keep(const record_line& line);
    // Sends one result; the server's answer when it took it.
    std::optional<result_answer> send_result(const record_line& line, reach& judged);

    link& server_;
    const kept_store& kept_;
    saved_session session_;
    std::optional<kit::table_bytes> last_seen_;
    std::string unreachable_reason_;  // the last time it was not reached: until when, and why
    std::string refusal_;             // the last refusal that lost a result
    std::string refused_reason_;      // the server's own reason of the last refusal
    std::size_t sent_ = 0;
};

}  // namespace class_server
