#include "platform/web/server_store.h"

#include <emscripten.h>

#include <cstdlib>

#include "game/high_score_file.h"
#include "kit/hex_text.h"

namespace web {

namespace {

EM_JS(int, page_has_server, (), { return globalThis.tutorServer ? 1 : 0; });
// Each answers a text (freed here): see server_store.js.
// Each answers a text (freed here): see server_store.js.
EM_ASYNC_JS(char*, server_read, (), { return allocateUTF8(await window.tutorServer.read()); });
EM_ASYNC_JS(char*, server_result, (const char* line),
            { return allocateUTF8(await window.tutorServer.result(UTF8ToString(line))); });
EM_JS(void, server_keep_table, (const char* hex), { window.tutorServer.keepTable(UTF8ToString(hex)); });
EM_JS(char*, server_cached, (), { return allocateUTF8(window.tutorServer.cached()); });

std::string taken(char* text) {
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

// "ok PLACE HEX": the server took the result; the table after it and the
// place the game got (0: none).
struct server_answer {
    enum { ok, offline, failed } state = failed;
    int place = 0;
    kit::table_bytes bytes;
    std::string reason;
};

server_answer answer_of(const std::string& text) {
    server_answer answer;
    if (text == "offline") {
        answer.state = server_answer::offline;
    } else if (text.rfind("ok ", 0) == 0) {
        const std::size_t blank = text.find(' ', 3);
        answer.state = server_answer::ok;
        answer.place = std::atoi(text.substr(3, blank - 3).c_str());
        answer.bytes = kit::bytes_of_hex(text.substr(blank + 1)).value_or(kit::table_bytes{});
        if (answer.bytes.size() != static_cast<std::size_t>(high_score_file_size)) answer.state = server_answer::failed;
    } else {
        answer.reason = text.substr(text.find(' ') + 1);
    }
    return answer;
}

// The last table seen, or the default one: what the game merges into while
// the server cannot be reached.
kit::table_bytes cached_table() {
    kit::table_bytes bytes = kit::bytes_of_hex(taken(server_cached())).value_or(kit::table_bytes{});
    if (bytes.size() != static_cast<std::size_t>(high_score_file_size))
        bytes = encode_high_score_table(default_high_score_table());
    return bytes;
}

kit::store_result failed(kit::file_outcome outcome, const std::string& reason) {
    return {outcome, kit::store_fault::other, reason};
}

}  // namespace

bool served_by_class_server() { return page_has_server() != 0; }

kit::store_result server_store::update(const change_fn& change, const kit::update_request& request) {
    const std::string& line = request.record_line;
    // A result goes to the server once, as its line (server_store.js gives
    // it its id and keeps it while the server is away); the server merges a
    // game into the class's table and answers with the table.
    const server_answer answer = answer_of(taken(line.empty() ? server_read() : server_result(line.c_str())));
    if (answer.state == server_answer::failed)
        return failed(line.empty() ? kit::file_outcome::read_failed : kit::file_outcome::write_failed, answer.reason);
    kit::table_bytes before = cached_table();
    if (answer.state == server_answer::ok) {
        // The table before this game got in: the game's merge shows the pupil the server's table.
        high_score_table entries;
        decode_high_score_table(answer.bytes, entries);
        before = remove_score_record(entries, answer.place) ? encode_high_score_table(entries) : answer.bytes;
    }
    const kit::found_table found{before, before.size()};
    kit::table_change decided = change(request.read_first ? std::optional(found) : std::nullopt);
    if (decided.verdict != kit::file_outcome::ok) return failed(decided.verdict, decided.reason);
    kit::store_result result;
    result.record_written = !line.empty();
    if (line.empty()) return result;
    result.table = decided.bytes ? kit::table_state::replaced : kit::table_state::as_before;
    // Away from the server, the pupil's game stays in the table shown here
    // until the server's own comes.
    if (answer.state == server_answer::offline && decided.bytes) server_keep_table(kit::hex_of(*decided.bytes).c_str());
    return result;
}

kit::store_result server_store::append_record(const std::string& line, const std::string& /*header*/) {
    // The server keeps its own header; a line it cannot take now is kept
    // in the browser and sent later.
    const server_answer answer = answer_of(taken(server_result(line.c_str())));
    kit::store_result result;
    result.record_written = answer.state != server_answer::failed;
    if (!result.record_written) result.record_failure = answer.reason;
    return result;
}

}  // namespace web
