// The class's table on the class server, when the page comes from
// tutor-server (platform/web/server_store.js signs the pupil in): read with
// its version, changed by the game's own merge, and written only if still
// unchanged, else read and merged again. Every record line goes to the
// server. When the server cannot be reached, the game goes on: the change is
// made on the last table seen, and kept with its line in the browser until
// the server is back (it then merges the games itself).
#pragma once

#include <string>

#include "kit/store.h"

namespace web {

// Whether the page was served by the class server.
bool served_by_class_server();

class server_store : public kit::table_store {
   public:
    std::string name() const override { return "the class table"; }
    // No lock (the version stands for it, and a conflict is read again), no
    // old copy (the server keeps reset tables itself), and the record lines.
    kit::store_capabilities capabilities() const override { return {false, false, true}; }
    kit::store_result update(const change_fn& change, const kit::update_request& request = {}) override;
    kit::store_result append_record(const std::string& line, const std::string& header) override;
};

}  // namespace web
