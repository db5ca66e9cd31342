/*
 * Takes a pupil from the plain console to a program running on the class's table.
 * run_on_class_server checks the state folder first, then signs out if asked, or looks for a
 * session: kept_session tries the one on disk, and ask_and_sign_in asks for name and code when
 * that gives none. The session goes into a server_table_store, which sends kept results and is
 * then handed to the program. A server that is away does not stop a pupil with a kept session, but
 * a new sign-in needs it.
 */
#include "platform/common/class_sign_in.h"

#include "platform/common/class_server_answers.h"
#include "platform/common/server_table_store.h"

namespace class_server {

namespace {

constexpr int sign_in_tries = 3;

std::string results(std::size_t count) { return std::to_string(count) + (count == 1 ? " result" : " results"); }

// A session with `reached` false means it was taken from disk unconfirmed, because the server was
// away; the run then goes on without sending kept results first.
struct signed_in {
    std::optional<saved_session> session;
    bool reached = false;  // the server answered
};

// The kept session when the server still knows it (or cannot be asked now).
signed_in kept_session(const kit::server_command_line& line, link& server, const state_files& files,
                       std::string& unreachable) {
    signed_in found;
    found.session = files.session();
    if (!found.session) return found;
    const link_answer answer = server.send("GET", "/api/session", {}, {found.session->token, {}});
    // A server error counts as being away, since it says nothing about the session: after a 503
    // the file stays and the pupil can play, while after a 401 the code below deletes it. Only
    // this branch fills `unreachable`.
    if (answer.status == 0 || answer.status >= 500) {
        unreachable = answer.status == 0 ? answer.failure : answer_reason(answer.body, std::to_string(answer.status));
        return found;
    }
    found.reached = true;
    const std::optional<pupil_answer> pupil = answer.status == 200 ? parse_pupil_answer(answer.body) : std::nullopt;
    // A session for another class is dropped as well, even when the server accepts its token, or
    // results would be sent under the wrong class.
    if (!pupil || pupil->class_name != line.class_name) {
        files.forget_session();
        found.session.reset();
        return found;
    }
    // The server's present values replace those from the file, so the store made from this session
    // uses the CSRF token just given.
    found.session->csrf = pupil->csrf;
    found.session->pupil = pupil->pupil;
    return found;
}

std::optional<saved_session> ask_and_sign_in(const kit::server_command_line& line, link& server, plain_console& console,
                                             const char* program_name) {
    const std::string tell = std::string(program_name) + ": ";
    // The names are fetched before anything is asked, so a missing server or class ends the
    // sign-in before the pupil types a code.
    const link_answer list = server.send("GET", "/api/classes/" + line.class_name + "/pupils", {}, {});
    if (list.status == 0) {
        console.say(tell + "the class server at " + line.url + " cannot be reached (" + list.failure + ")");
        return std::nullopt;
    }
    if (list.status != 200) {
        console.say(tell + "class " + line.class_title + " on " + line.url + ": " +
                    answer_reason(list.body, "HTTP " + std::to_string(list.status)));
        return std::nullopt;
    }
    const std::vector<std::string> names = parse_pupil_names(list.body);
    console.say("Class " + line.class_title + " on " + line.url + ": sign in with your name and your code.");
    // A name not on the roster uses up one of the three tries too, though nothing is sent for it.
    // The end of the input at either question gives up at once instead of looping.
    for (int attempt = 0; attempt < sign_in_tries; ++attempt) {
        const std::optional<std::string> typed = console.ask("Name: ", true);
        if (!typed) return std::nullopt;
        const std::string name = roster_name(names, *typed);
        if (name.empty()) {
            console.say("There is no pupil of that name in class " + line.class_title + ".");
            continue;
        }
        const std::optional<std::string> code = console.ask("Code: ", false);
        if (!code) return std::nullopt;
        const link_answer answer =
            server.send("POST", "/api/classes/" + line.class_name + "/signin", sign_in_body(name, *code), {});
        if (answer.status == 0) {
            console.say(tell + "the class server cannot be reached (" + answer.failure + ")");
            return std::nullopt;
        }
        const std::optional<pupil_answer> pupil = answer.status == 200 ? parse_pupil_answer(answer.body) : std::nullopt;
        const std::string token = session_token_of(answer.set_cookie);
        // Both parts are needed: the body gives the pupil and the CSRF token, the cookie gives the
        // session token. A 200 lacking either is told as a failed try.
        if (pupil && !token.empty()) {
            console.say("Signed in as " + pupil->pupil + ".");
            return saved_session{token, pupil->csrf, pupil->pupil};
        }
        const std::string reason = answer_reason(answer.body, "HTTP " + std::to_string(answer.status));
        // The server's reason becomes a sentence: "wrong code" is shown as "Wrong code.", as 'w'
        // (119) less 32 is 'W' (87). Bytes outside a to z stay as they are, so a first letter in
        // UTF-8 is not broken.
        console.say(
            std::string(1, static_cast<char>(reason[0] >= 'a' && reason[0] <= 'z' ? reason[0] - 32 : reason[0])) +
            reason.substr(1) + ".");
        // 429 is HTTP's "too many requests", so the tries still left are not used.
        if (answer.status == 429) return std::nullopt;
    }
    return std::nullopt;
}

int sign_out(const kit::server_command_line& line, link& server, plain_console& console, const state_files& files,
             const char* program_name) {
    const std::string tell = std::string(program_name) + ": ";
    // Read from the files and not passed in, so --sign-out and the question at the start of a run
    // share this path. With no session there is nothing to end, and that counts as success.
    const std::optional<saved_session> session = files.session();
    if (!session) {
        console.say(tell + "nobody is signed in to class " + line.class_title + " on " + line.url + " here");
        return 0;
    }
    // What is still kept goes first, if it can.
    const kept_in_files kept_here(files);
    // The order matters: sending the kept results needs the session, so it comes before the
    // sign-out request that ends it. The session is forgotten here whatever the server answers, so
    // the next pupil on this computer does not go on as this one.
    server_table_store store(server, kept_here, *session);
    store.send_kept();
    for (const std::string& refused : store.refusals()) console.say(tell + refused);
    const link_answer answer = server.send("POST", "/api/signout", {}, {session->token, session->csrf});
    files.forget_session();
    if (const std::size_t kept = store.kept_count())
        console.say(tell + results(kept) + " of " + session->pupil +
                    " could not be sent and stay on this computer; they go when " + session->pupil + " signs in again");
    if (answer.status == 0)
        console.say(tell + "the class server cannot be reached (" + answer.failure +
                    "): signed out on this computer only");
    else
        console.say(session->pupil + " is signed out of class " + line.class_title + ".");
    return 0;
}

}  // namespace

int run_on_class_server(const kit::server_command_line& line, link& server, plain_console& console,
                        const state_files& files, const char* program_name,
                        const std::function<int(kit::table_store&)>& program) {
    const std::string tell = std::string(program_name) + ": ";
    // Checked before any file in the folder is read or written, for --sign-out as well.
    if (const std::string problem = files.folder_problem(); !problem.empty()) {
        console.say(tell + problem);
        return exit_state_folder_refused;
    }
    if (line.sign_out) return sign_out(line, server, console, files, program_name);
    std::string unreachable;
    signed_in found = kept_session(line, server, files, unreachable);
    if (found.session && console.asks_who_plays()) {
        const std::string pupil = found.session->pupil.empty() ? "a pupil" : found.session->pupil;
        console.say("Signed in to class " + line.class_title + " on " + line.url + " as " + pupil + ".");
        const std::optional<std::string> answer =
            console.ask("Press Enter to play as " + pupil + ", or S and Enter to sign out: ", true);
        // Only S's with blanks or tabs around them sign out: "s" or " S " does, while "Sam" holds
        // other letters and plays on. Enter alone and the end of the input also keep the session.
        if (answer && answer->find_first_of("Ss") != std::string::npos &&
            answer->find_first_not_of(" \tSs") == std::string::npos) {
            sign_out(line, server, console, files, program_name);
            // Emptied so that the block below asks the next pupil to sign in, within the same run.
            found = {};
        }
    }
    if (!found.session) {
        found.session = ask_and_sign_in(line, server, console, program_name);
        if (!found.session) return exit_not_signed_in;
        found.reached = true;
        // A failed save is told but does not stop the run, as the session in memory is enough for
        // it.
        if (!files.save_session(*found.session))
            console.say(tell + "the session cannot be kept in " + files.folder().string() +
                        ": you will be asked again next time");
    }
    const kept_in_files kept_here(files);
    server_table_store store(server, kept_here, *found.session);
    // Reached only with a kept session, as a new sign-in sets `reached`; so `unreachable` holds
    // the reason here.
    if (!found.reached) {
        console.say(tell + "the class server is away (" + unreachable + "): results are kept until it is back");
    } else if (store.kept_count() > 0) {
        // With the server: in the class's record, a game in its table too if
        // it belongs there (a run or a quiz has no table).
        if (const std::optional<std::size_t> sent = store.send_kept(); sent && *sent > 0)
            console.say(tell + results(*sent) + " kept on this computer " + (*sent == 1 ? "is" : "are") +
                        " with the class server now");
    }
    // Before the screen opens, and after it closes: each refusal told once.
    for (const std::string& refused : store.refusals()) console.say(tell + refused);
    const int code = program(store);
    for (const std::string& refused : store.refusals()) console.say(tell + refused);
    // Asked after the program has ended, so that it covers what happened during the run.
    if (const std::string notice = store.notice(); !notice.empty()) console.say(tell + notice);
    return code;
}

}  // namespace class_server
