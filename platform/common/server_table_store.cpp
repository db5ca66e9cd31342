/*
 * Sends record lines to the class server and works out from its answers the table the pupil sees.
 * Both update() and append_record() go through send_result(), where judge() sorts the answer and
 * so decides whether a line is done with, kept for later or refused. Once the server has taken a
 * new line, send_kept() sends the older ones after it. The last table seen is shared by these
 * paths and stands in when no answer comes. The reasons judge() stores outlast the call, because
 * notice() and refusals() need them later.
 */
#include "platform/common/server_table_store.h"

#include "game/high_score_file.h"
#include "platform/common/class_server_answers.h"
#include "record/record_line.h"

namespace class_server {

namespace {

kit::store_result failed(kit::file_outcome outcome, const std::string& reason) {
    return {outcome, kit::store_fault::other, reason};
}

// The server's table as it was before the game at `place` (1-10) got in:
// the game's own merge of the player into it gives the server's table
// again, so that the pupil sees what the class's table now holds.
kit::table_bytes table_before(const kit::table_bytes& after, int place) {
    high_score_table entries;
    decode_high_score_table(after, entries);
    // When remove_score_record() returns false, the table is passed on as the server sent it.
    return remove_score_record(entries, place) ? encode_high_score_table(entries) : after;
}

}  // namespace

bool is_result(const std::string& text) { return !record::parse_line(text).line.is_answer(); }

std::size_t results_kept_for(const kept_results& kept, const std::string& pupil) {
    std::size_t count = 0;
    // With two games, five answer lines and one refused game kept for the pupil, the count is 2 if
    // the refused one is a third game: neither answers nor refused lines add to it.
    for (const record_line& line : kept.lines)
        count += line.pupil == pupil && line.refused.empty() && is_result(line.text);
    return count;
}

// The link and the kept store are held by reference, so both must outlive this object; the session
// is its own copy.
server_table_store::server_table_store(link& server, const kept_store& kept, saved_session session)
    : server_(server), kept_(kept), session_(std::move(session)) {}

// Sorts an answer by whether sending the same line again could help. The order of the tests
// matters: 401 and 429 must be caught before the general test for 400 and above, or a line that
// only has to wait would count as refused for good. So 503 and 429 give unreachable, 401 gives
// signed_out and 422 gives refused.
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
    if (answer.status >= 400) {
        refused_reason_ = answer_reason(answer.body, std::to_string(answer.status));
        refusal_ = "the class server refused " + doing + ": " + refused_reason_;
        return reach::refused;
    }
    return reach::answered;
}

// The line is stamped with the pupil signed in now, since send_kept() later sends it only under
// that name. The whole list is read, extended and saved back. A failed save is told through
// refusal_.
void server_table_store::keep(const record_line& line) {
    if (line.text.empty() || session_.pupil.empty()) return;
    kept_results kept = kept_.kept();
    record_line mine = line;
    mine.pupil = session_.pupil;
    kept.lines.push_back(std::move(mine));
    if (!kept_.save_kept(kept)) refusal_ = "a result could not be kept on this computer (" + kept_.where() + ")";
}

std::size_t server_table_store::kept_count() const { return results_kept_for(kept_.kept(), session_.pupil); }

std::optional<kit::issued_game> server_table_store::issue_game() {
    // This answer does not go through judge(), so a game that could not be issued leaves the
    // reasons for notice() as they were.
    const link_answer answer = server_.send("POST", "/api/games", "{}", {session_.token, session_.csrf});
    if (answer.status != 200) return std::nullopt;
    return parse_game_answer(answer.body);
}

std::optional<result_answer> server_table_store::send_result(const record_line& line, reach& judged) {
    if (session_.pupil.empty()) {
        judged = reach::signed_out;
        return std::nullopt;
    }
    const link_answer answer = server_.send("POST", "/api/results", result_body(line), {session_.token, session_.csrf});
    judged = judge(answer, "a result");
    if (judged != reach::answered) return std::nullopt;
    std::optional<result_answer> taken = parse_result_answer(answer.body);
    // Taken, perhaps, but not answered as the server answers: sent again
    // later under its id, it is stored once.
    if (!taken) {
        unreachable_reason_ = "until the class server answers as it should";
        judged = reach::unreachable;
        return std::nullopt;
    }
    // Every result taken refreshes the last table seen, those sent by send_kept() included.
    last_seen_ = taken->table.bytes;
    return taken;
}

std::optional<std::size_t> server_table_store::send_kept() {
    kept_results kept = kept_.kept();
    std::size_t sent = 0;
    for (auto at = kept.lines.begin(); at != kept.lines.end();) {
        // Another pupil's results wait for them; those refused stay aside.
        if (at->pupil != session_.pupil || !at->refused.empty()) {
            ++at;
            continue;
        }
        reach judged = reach::answered;
        // judge() overwrites refusal_, which is meant for results that are lost. A kept line stays
        // in the store when refused, so the earlier text is put back below.
        const std::string refusal_before = refusal_;
        const bool taken = send_result(*at, judged).has_value();
        // The remaining lines would meet the same obstacle, so the loop stops. Lines already dealt
        // with were saved in their own round, and this one stays as it was.
        if (judged == reach::unreachable || judged == reach::signed_out) {
            sent_ += sent;
            return std::nullopt;
        }
        if (judged == reach::refused) {
            // Refused for good (the server will never take it): kept aside with
            // the server's reason, the lines after it sent on; told by refusals().
            at->refused = refused_reason_;
            refusal_ = refusal_before;
            ++at;
        } else {
            // Here the server has taken the line. A game with three answer lines adds 1 to the
            // count, though all four are erased.
            sent += taken && is_result(at->text);
            at = kept.lines.erase(at);
        }
        // Saved after each line and not once at the end, so that a program stopped midway does not
        // start over with lines already settled.
        kept_.save_kept(kept);
    }
    sent_ += sent;
    return sent;
}

// The line is sent or kept first, and only then does `change` run, on the table as it stood before
// this game. A refused line ends the update before `change` is called.
kit::store_result server_table_store::update(const change_fn& change, const kit::update_request& request) {
    // One id for the line, made here once, however often it is sent.
    const record_line line{new_line_id(), request.record_line, session_.pupil, request.game_id, request.game_answers};
    kit::table_bytes before;
    bool answered = false;
    if (line.text.empty()) {
        // Only a result changes the class's table: without one the table is read and shown.
        if (!session_.pupil.empty()) {
            const link_answer read = server_.send("GET", "/api/table", {}, {session_.token, session_.csrf});
            // A read that fails leaves the last table seen in place, and that older one is shown.
            if (judge(read, "to show the table") == reach::answered)
                if (std::optional<table_answer> table = parse_table_answer(read.body)) last_seen_ = table->bytes;
        }
    } else {
        reach judged = reach::answered;
        const std::optional<result_answer> taken = send_result(line, judged);
        if (judged == reach::refused) return failed(kit::file_outcome::write_failed, refusal_);
        answered = taken.has_value();
        if (taken) {
            before = table_before(taken->table.bytes, taken->place);
            // The new line goes ahead of the older ones, as its answer shows that the server can
            // be reached. Tables that come back here update last_seen_ but not `before`, which
            // belongs to this game's place.
            send_kept();
        } else {
            keep(line);
        }
    }
    if (!answered) before = last_seen_.value_or(encode_high_score_table(default_high_score_table()));
    const kit::found_table found{before, before.size()};
    kit::table_change decided = change(request.read_first ? std::optional(found) : std::nullopt);
    // The line has been dealt with by now; a verdict other than ok does not take it back.
    if (decided.verdict != kit::file_outcome::ok) return failed(decided.verdict, decided.reason);
    kit::store_result result;
    // True for a line kept for later as well as for one the server took.
    result.record_written = !line.text.empty();
    if (line.text.empty()) return result;
    result.table = decided.bytes ? kit::table_state::replaced : kit::table_state::as_before;
    // Away from the server, the pupil's game stays in the table they see
    // until the server's own comes.
    if (!answered && decided.bytes) last_seen_ = decided.bytes;
    return result;
}

kit::store_result server_table_store::append_record(const std::string& text, const std::string& /*header*/) {
    // The server keeps its own header.
    kit::store_result result;
    result.record_written = true;
    const record_line line{new_line_id(), text, session_.pupil};
    reach judged = reach::answered;
    // No table is merged here, but last_seen_ still moves on with the answer.
    if (send_result(line, judged)) {
        send_kept();
    } else if (judged == reach::refused) {
        result.record_written = false;
        result.record_failure = refusal_;
    } else {
        keep(line);
    }
    return result;
}

std::vector<std::string> server_table_store::refusals() {
    kept_results kept = kept_.kept();
    std::vector<std::string> told;
    for (record_line& line : kept.lines) {
        if (line.pupil != session_.pupil || line.refused.empty() || line.told) continue;
        const record::parsed_line parsed = record::parse_line(line.text);
        // The lines of the problems answered go with their result, told as one.
        if (parsed.ok() && parsed.line.is_answer()) {
            line.told = true;
            continue;
        }
        // Only the first five characters of the time are shown, so 09:41:07 is told as 09:41.
        const std::string what =
            !parsed.ok() ? "a result"
            : parsed.line.kind == "game"
                ? "the game of " + parsed.line.date + " " + parsed.line.time.substr(0, 5)
                : "the " + parsed.line.kind + " of " + parsed.line.date + " " + parsed.line.time.substr(0, 5);
        told.push_back("the class server refused " + what + " kept here: " + line.refused + " (it stays in " +
                       kept_.where() + ", not sent again)");
        line.told = true;
    }
    // Marks on answer lines alone are not saved; they are simply skipped again at the next call.
    if (!told.empty()) kept_.save_kept(kept);
    return told;
}

// Waiting results come before a refusal, which is told only when none wait. The reason is empty
// when nothing has been tried in this run, hence the general wording, as in "1 result kept here
// until the class server is back".
std::string server_table_store::notice() const {
    if (const std::size_t count = kept_count())
        return std::to_string(count) + (count == 1 ? " result" : " results") + " kept " + kept_.here() + " " +
               (unreachable_reason_.empty() ? "until the class server is back" : unreachable_reason_);
    return refusal_;
}

}  // namespace class_server
