// What the tutor keeps of a class server between runs, in the pupil's own
// state folder (given by the edition: $XDG_STATE_HOME/talliveronska or
// ~/.local/state/talliveronska, %LOCALAPPDATA%\Talliveronska), which only
// the pupil's account may enter: for each class on each server the
// session (its token, CSRF token and the pupil's name) and the results
// that could not be sent yet. A folder another account could write in (a
// classmate's line planted there would go as this pupil's) is refused, and
// a file in it that is not the pupil's own is read as nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/server_option.h"
#include "platform/common/class_server_answers.h"

namespace class_server {

struct saved_session {
    std::string token;
    std::string csrf;
    std::string pupil;
};

// Results kept while the server could not be reached: their record lines
// with their ids, each ending in a line end, and each with the pupil signed
// in when it was made.
struct kept_results {
    std::vector<record_line> lines;
};

// The files' texts, as pure functions (what cannot be read is nothing, or
// no lines).
std::string session_text(const saved_session& session);
std::optional<saved_session> parse_session_text(const std::string& text);
std::string kept_text(const kept_results& kept);
kept_results parse_kept_text(const std::string& text);

// "4b@tutor.school.example_443": the class and the server in a file name.
std::string state_name(const kit::server_address& address, const std::string& class_name);

class state_files {
   public:
    state_files(std::filesystem::path folder, const kit::server_address& address, const std::string& class_name);

    // Makes the folder where it is missing, for the owner alone, and says
    // why it cannot be used: empty when it is the account's own and no other
    // account may write in it (one that others could only read or enter is
    // closed to them first).
    std::string folder_problem() const;

    std::optional<saved_session> session() const;
    // Writes it (the folder made first, for the owner alone); false when
    // that failed.
    bool save_session(const saved_session& session) const;
    void forget_session() const;

    kept_results kept() const;
    bool save_kept(const kept_results& kept) const;

    const std::filesystem::path& folder() const { return folder_; }

   private:
    bool write(const std::filesystem::path& path, const std::string& text) const;
    std::filesystem::path folder_, session_path_, kept_path_;
};

}  // namespace class_server
