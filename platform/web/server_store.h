// The class's table on the class server, when the page comes from
// tutor-server: the client every edition shares (platform/common's
// server_table_store) over the browser's fetch, with the results that wait
// for the server kept in the page's folder in IndexedDB. The pupil signs in
// and out in the bar above the screen (server_store.js); each result is
// sent under the pupil signed in when it was made, and only under them.
// What is played while nobody is signed in goes to this browser's own
// record and to nobody's on the server.
//
// Only the served page links this (its weak counterpart in web_device.cpp
// says "none" in the single file, which no class server serves).
#pragma once

#include <cstddef>
#include <string>

#include "kit/store.h"
#include "platform/common/class_server_files.h"

namespace web {

class class_table : public kit::table_store {
   public:
    // Sends the results kept in this browser for the pupil signed in now
    // (after a sign-in, when the browser is back online, now and then).
    virtual void send_kept() = 0;
    // How many results this browser keeps for `pupil`.
    virtual std::size_t kept_for(const std::string& pupil) const = 0;
};

// The class's table of the page served by a class server; null for a page
// that came from elsewhere.
class_table* served_class_table();

// The pupil signed in in the bar now (none: an empty name) and their CSRF token.
class_server::saved_session session_now();

}  // namespace web
