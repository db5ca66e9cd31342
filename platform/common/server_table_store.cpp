/*
 * Changes the class table by reading it from the server, letting the caller's function merge into
 * it, and writing it back under the version that was read. Each answer goes through judge(), which
 * sorts it and notes the reason that notice() may later show. When the server gives no usable
 * answer, the change is made on the last table seen and the record line goes to a file on this
 * computer. send_kept() empties that file once the server answers again, from update() or after a
 * single record has gone through.
 */
#include "platform/common/server_table_store.h"

#include <algorithm>

#include "game/high_score_file.h"
#include "platform/common/class_server_answers.h"

namespace class_server {

namespace {

// Lines a request may carry (the server takes at most 200).
constexpr std::size_t lines_a_request = 200;

kit::store_result failed(kit::file_outcome outcome, const std::string& reason) {
    return {outcome, kit::store_fault::other, reason};
}

}  // namespace

// The link and the state files are held by reference and must outlive the store; the session is
// its own copy.
server_table_store::server_table_store(link& server, const state_files& files, saved_session session)
    : server_(server), files_(files), session_(std::move(session)) {}

server_table_store::reach server_table_store::judge(const link_answer& answer, const std::string& doing) {
    if (answer.status == 0) {
        unreachable_reason_ = "until the class server is back (" + answer.failure + ")";
        return reach::unreachable;
    }
    if (answer.status == 401) {
        unreachable_reason_ = "until you sign in again (your session has ended)";
        return reach::signed_out;
    }
    if (answer.status >= 500 || answer.status == 429) {
        unreachable_reason_ =
            "until the class server is back (" + answer_reason(answer.body, std::to_string(answer.status)) + ")";
        return reach::unreachable;
    }
    // 401 and 429 are dealt with above. 409 passes as answered, because update() takes it as a
    // sign to read and merge again.
    if (answer.status >= 400 && answer.status != 409) {
        refusal_ =
            "the class server refused " + doing + ": " + answer_reason(answer.body, std::to_string(answer.status));
        return reach::refused;
    }
    return reach::answered;
}

bool server_table_store::kept_are_mine(const kept_results& kept) const {
    return kept.pupil.empty() || kept.pupil == session_.pupil;
}

void server_table_store::keep(const record_line& line) {
    if (line.text.empty()) return;
    kept_results kept = files_.kept();
    // The owner is set only when the list starts; send_kept() and notice() check it, so that one
    // pupil's results are not sent or announced as another's.
    if (kept.lines.empty()) kept.pupil = session_.pupil;
    kept.lines.push_back(line);
    if (!files_.save_kept(kept))
        refusal_ = "a result could not be kept on this computer (" + files_.folder().string() + ")";
}

std::size_t server_table_store::kept_count() const { return files_.kept().lines.size(); }

std::optional<std::size_t> server_table_store::send_kept() {
    kept_results kept = files_.kept();
    if (kept.lines.empty()) return 0;
    if (!kept_are_mine(kept)) return std::nullopt;
    std::size_t sent = 0;
    // Goes in parts from the front: 450 lines leave as 200, 200 and 50.
    while (!kept.lines.empty()) {
        const std::size_t count = std::min(kept.lines.size(), lines_a_request);
        const std::vector<record_line> part(kept.lines.begin(), kept.lines.begin() + static_cast<long>(count));
        const link_answer answer =
            server_.send("POST", "/api/records", records_body(part, true), {session_.token, session_.csrf});
        const reach judged = judge(answer, "results kept on this computer");
        // The part just tried, and those after it, stay in the file for a later call.
        if (judged == reach::unreachable || judged == reach::signed_out) return std::nullopt;
        // Sent, or refused for good (the server will never take them): either way they go.
        kept.lines.erase(kept.lines.begin(), kept.lines.begin() + static_cast<long>(count));
        if (judged == reach::answered) sent += count;
        // Saved after each part, so that a stop further on does not bring back lines already dealt
        // with.
        files_.save_kept(kept);
    }
    sent_ += sent;
    return sent;
}

// Each attempt calls `change` afresh on the table just read, so it must bear being called more
// than once. Reading comes first even when the caller wants no table, since the write needs its
// version.
kit::store_result server_table_store::update(const change_fn& change, const kit::update_request& request) {
    // One id for the line, however often it is sent.
    const record_line line{request.record_line.empty() ? std::string() : new_line_id(), request.record_line};
    const credentials who{session_.token, session_.csrf};
    // A conflict means another pupil's game came first: read and merge again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const link_answer read = server_.send("GET", "/api/table", {}, who);
        const reach judged = judge(read, "to show the table");
        if (judged == reach::refused) return failed(kit::file_outcome::read_failed, refusal_);
        std::optional<table_answer> table;
        if (judged == reach::answered) {
            table = parse_table_answer(read.body);
            if (!table) return failed(kit::file_outcome::read_failed, "the class server's table is no table");
            last_seen_ = table->bytes;
        }
        const bool offline = !table;
        // With no server and no table seen in this run, the game starts from the default table.
        if (!last_seen_) last_seen_ = encode_high_score_table(default_high_score_table());
        const kit::found_table found{*last_seen_, last_seen_->size()};
        kit::table_change decided = change(request.read_first ? std::optional(found) : std::nullopt);
        if (decided.verdict != kit::file_outcome::ok) return failed(decided.verdict, decided.reason);
        kit::store_result result;
        result.record_written = !line.text.empty();
        result.table = decided.bytes ? kit::table_state::replaced : kit::table_state::as_before;
        if (offline) {
            // The pupil sees the table as their game left it; the server
            // merges the game from its line when it is back.
            if (decided.bytes) last_seen_ = decided.bytes;
            keep(line);
            return result;
        }
        // The server has just answered, so older results go first. If they change the table's
        // version, the write below gets 409 and the next attempt merges into the newer table. A
        // failure here does not stop this game's own write.
        send_kept();
        if (!decided.bytes) {
            // The table stays as it is, but the record line still has to go, on its own.
            if (!line.text.empty()) send_record(line, result);
            return result;
        }
        const link_answer written =
            server_.send("PUT", "/api/table", table_write_body(table->version, *decided.bytes, line), who);
        // Nothing is kept or remembered from this attempt; the loop starts again with the same
        // line id.
        if (written.status == 409) continue;
        const reach wrote = judge(written, "the table");
        if (wrote == reach::refused) return failed(kit::file_outcome::write_failed, refusal_);
        // Set even when the write did not get through, so that a later offline change builds on
        // this game's entries.
        last_seen_ = decided.bytes;
        if (wrote != reach::answered) keep(line);
        return result;
    }
    // Reached only after 100 conflicts in a row.
    return failed(kit::file_outcome::busy, "the class table stays busy");
}

kit::store_result server_table_store::append_record(const std::string& line, const std::string& /*header*/) {
    // The server keeps its own header.
    kit::store_result result;
    send_record({new_line_id(), line}, result);
    return result;
}

void server_table_store::send_record(const record_line& line, kit::store_result& result) {
    // Stays true when the line is only kept on this computer; a refusal alone turns it to false
    // and gives the reason.
    result.record_written = true;
    const link_answer answer =
        server_.send("POST", "/api/records", records_body({line}, false), {session_.token, session_.csrf});
    const reach judged = judge(answer, "a result");
    if (judged == reach::answered) {
        send_kept();
    } else if (judged == reach::refused) {
        result.record_written = false;
        result.record_failure = refusal_;
    } else {
        keep(line);
    }
}

// Results still waiting come before a refusal. The reason is empty when they were kept in an
// earlier run and this one met no failure, hence the general wording. Another pupil's kept results
// are not mentioned.
std::string server_table_store::notice() const {
    const kept_results kept = files_.kept();
    if (!kept.lines.empty() && kept_are_mine(kept)) {
        const std::size_t count = kept.lines.size();
        return std::to_string(count) + (count == 1 ? " result" : " results") + " kept here " +
               (unreachable_reason_.empty() ? "until the class server is back" : unreachable_reason_);
    }
    return refusal_;
}

}  // namespace class_server
