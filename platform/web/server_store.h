// The class's table on the class server, when the page comes from
// tutor-server (platform/web/server_store.js signs the pupil in): a result
// is sent once as its record line; the server merges a game into the
// class's table and answers with the table, which the pupil is shown. When
// the server cannot be reached, the game goes on: the pupil sees their game
// in the last table seen, and the line is kept in the browser under the
// pupil signed in, and sent when the server is back, only as that pupil.
#pragma once

#include <string>

#include "kit/store.h"

namespace web {

// Whether the page was served by the class server.
bool served_by_class_server();

class server_store : public kit::table_store {
   public:
    std::string name() const override { return "the class table"; }
    // No lock (the server merges), no old copy (the server keeps reset
    // tables itself), and the record lines.
    kit::store_capabilities capabilities() const override { return {false, false, true}; }
    kit::store_result update(const change_fn& change, const kit::update_request& request = {}) override;
    kit::store_result append_record(const std::string& line, const std::string& header) override;
};

}  // namespace web
