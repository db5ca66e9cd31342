// A run of the tutor on a class server, as both console editions start
// it: before the full-screen program, on the plain console as a login
// does, the pupil signs in with their name and code (the code not shown),
// unless the session kept from an earlier run still holds; the results
// kept from a run without the server are sent; then the program runs on
// the class's table, and what could not be sent is told in one line after
// it. --sign-out ends the session on the server and forgets it here.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "kit/server_option.h"
#include "kit/store.h"
#include "platform/common/class_server_files.h"
#include "platform/common/class_server_link.h"

namespace class_server {

// The plain console before and after the screen.
class plain_console {
   public:
    virtual ~plain_console() = default;
    // One line for the pupil (its line end added).
    virtual void say(const std::string& line) = 0;
    // Asks with `prompt` and reads one line, shown as typed or not; nothing
    // at the end of the input.
    virtual std::optional<std::string> ask(const std::string& prompt, bool shown) = 0;
    // Whether a session kept from an earlier run is said, with who is signed
    // in, and the pupil asked whether to sign out first: where one account
    // is every pupil's (the PCs of a Windows classroom), the next pupil may
    // not be the one signed in.
    virtual bool asks_who_plays() const { return false; }
};

// Exit codes of the run besides the program's own.
inline constexpr int exit_not_signed_in = 1;
// The state folder is not the pupil's own and closed to others (the
// run-time error "access denied").
inline constexpr int exit_state_folder_refused = 5;

// Refuses a state folder that is not the pupil's own (its reason on the
// console), signs in (or takes the kept session), sends the kept results, runs
// `program` on the class's table and gives its exit code; with --sign-out
// signs out instead. `program_name` starts the lines that tell a problem.
int run_on_class_server(const kit::server_command_line& line, link& server, plain_console& console,
                        const state_files& files, const char* program_name,
                        const std::function<int(kit::table_store&)>& program);

}  // namespace class_server
