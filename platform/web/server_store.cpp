#include "platform/web/server_store.h"

#include <emscripten.h>

#include <cstdlib>

#include "game/high_score_file.h"
#include "kit/hex_text.h"

namespace web {

namespace {

EM_JS(int, page_has_server, (), { return globalThis.tutorServer ? 1 : 0; });
// Each answers a text (freed here): see server_store.js.
EM_ASYNC_JS(char*, server_read, (), { return allocateUTF8(await window.tutorServer.read()); });
EM_ASYNC_JS(char*, server_write, (const char* version, const char* hex, const char* line), {
    return allocateUTF8(await window.tutorServer.write(UTF8ToString(version), UTF8ToString(hex), UTF8ToString(line)));
});
EM_ASYNC_JS(void, server_record, (const char* line), { await window.tutorServer.record(UTF8ToString(line)); });
EM_JS(void, server_keep, (const char* hex, const char* line),
      { window.tutorServer.keep(UTF8ToString(hex), UTF8ToString(line)); });
EM_JS(char*, server_cached, (), { return allocateUTF8(window.tutorServer.cached()); });

std::string taken(char* text) {
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

struct server_table {
    enum { ok, offline, failed } state = failed;
    std::string version;
    kit::table_bytes bytes;
    std::string reason;
};

server_table read_server_table() {
    const std::string answer = taken(server_read());
    server_table table;
    if (answer == "offline") {
        table.state = server_table::offline;
    } else if (answer.rfind("ok ", 0) == 0) {
        const std::size_t blank = answer.find(' ', 3);
        table.state = server_table::ok;
        table.version = answer.substr(3, blank - 3);
        table.bytes = kit::bytes_of_hex(answer.substr(blank + 1)).value_or(kit::table_bytes{});
    } else {
        table.reason = answer.substr(answer.find(' ') + 1);
    }
    return table;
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
    // A conflict means another pupil's game came first: read and merge again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        server_table table = read_server_table();
        if (table.state == server_table::failed) return failed(kit::file_outcome::read_failed, table.reason);
        const bool offline = table.state == server_table::offline;
        kit::table_bytes bytes = offline ? cached_table() : table.bytes;
        const kit::found_table found{bytes, bytes.size()};
        kit::table_change decided = change(request.read_first ? std::optional(found) : std::nullopt);
        if (decided.verdict != kit::file_outcome::ok) return failed(decided.verdict, decided.reason);
        kit::store_result result;
        result.record_written = !line.empty();
        if (offline) {
            // Kept in the browser: the table as the game left it for the
            // pupil to see, the line for the server to merge when it is back.
            server_keep(decided.bytes ? kit::hex_of(*decided.bytes).c_str() : "", line.c_str());
            result.table = decided.bytes ? kit::table_state::replaced : kit::table_state::as_before;
            return result;
        }
        if (!decided.bytes) {
            if (!line.empty()) server_record(line.c_str());
            return result;
        }
        const std::string answer =
            taken(server_write(table.version.c_str(), kit::hex_of(*decided.bytes).c_str(), line.c_str()));
        if (answer == "conflict") continue;
        if (answer == "ok" || answer == "offline") {
            if (answer == "offline") server_keep(kit::hex_of(*decided.bytes).c_str(), line.c_str());
            result.table = kit::table_state::replaced;
            return result;
        }
        return failed(kit::file_outcome::write_failed, answer.substr(answer.find(' ') + 1));
    }
    return failed(kit::file_outcome::busy, "the class table stays busy");
}

kit::store_result server_store::append_record(const std::string& line, const std::string& /*header*/) {
    // The server keeps its own header; a line it cannot take now is kept
    // in the browser and sent later.
    server_record(line.c_str());
    kit::store_result result;
    result.record_written = true;
    return result;
}

}  // namespace web
