// The class's table on the class server, for the terminal and Windows
// editions (the browser's page has its own, in platform/web): read with its
// version, changed by the game's own merge, and written only if still
// unchanged, else read and merged again, so that no entry is lost when a
// class finishes its games at once. Every record line goes to the server,
// which takes the signed-in pupil as its account.
//
// When the server cannot be reached (or the session has ended), the game
// goes on: the change is made on the last table seen, and the line is kept
// in the pupil's state folder and sent with the next answer the server
// gives, or at the next start (the server then merges the games itself).
// What happened is told after the screen is closed (notice()).
#pragma once

#include <optional>
#include <string>

#include "kit/store.h"
#include "platform/common/class_server_files.h"
#include "platform/common/class_server_link.h"

namespace class_server {

class server_table_store : public kit::table_store {
   public:
    server_table_store(link& server, const state_files& files, saved_session session);

    std::string name() const override { return "the class table"; }
    // No lock (the version stands for it), no old copy (the server keeps the
    // tables a teacher resets), the record lines.
    kit::store_capabilities capabilities() const override { return {false, false, true}; }
    kit::store_result update(const change_fn& change, const kit::update_request& request = {}) override;
    kit::store_result append_record(const std::string& line, const std::string& header) override;

    // Sends the results kept for this pupil (those kept while nobody was
    // signed in too); how many went, or nothing when the server was not
    // reached or refused them.
    std::optional<std::size_t> send_kept();
    std::size_t kept_count() const;

    // One line for the pupil after the run ("" when there is nothing to
    // tell): results kept, or a refusal.
    std::string notice() const;

   private:
    enum class reach { answered, unreachable, signed_out, refused };
    reach judge(const link_answer& answer, const std::string& doing);
    void keep(const record_line& line);
    void send_record(const record_line& line, kit::store_result& result);
    // The kept lines are the signed-in pupil's (or nobody's).
    bool kept_are_mine(const kept_results& kept) const;

    link& server_;
    const state_files& files_;
    saved_session session_;
    std::optional<kit::table_bytes> last_seen_;
    std::string unreachable_reason_;  // the last time it was not reached: until when, and why
    std::string refusal_;             // the last refusal that lost a result
    std::size_t sent_ = 0;
};

}  // namespace class_server
