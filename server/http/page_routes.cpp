// The pages: the browser edition's page for a class (with the server's
// sign-in and store script put in before its own), and the teacher's pages,
// drawn here as HTML with the report's grid and an SVG chart. Their script
// (teacher.js) and the page's (server_store.js) are built into the server.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "kit/cp437.h"
#include "server/http/respond.h"
#include "server/http/server_app.h"
#include "server/http/server_scripts.h"
#include "server/rules/class_rules.h"
#include "server/rules/progress.h"
#include "server/rules/report.h"

namespace server {

namespace {

// Gives a file's whole content, or an empty text when it cannot be opened, so a missing file and
// an empty one look alike; class_page and class_page_program answer both as "not installed".
// Binary mode keeps the bytes as they are, which tutor.wasm needs: on Windows, text mode would
// change line ends.
std::string read_whole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Put into the head of each page by page(), so a sheet needs no request of its own. For the
// printed codes, break-inside keeps a card from being cut between two sheets of paper, min-width
// and overflow-wrap let a long address wrap inside its third of the width, and the print rule
// takes away the menu and whatever is marked noprint. The class names must stay the same as those
// in the markup, such as codes, charts and num.
const char* const page_style = R"css(
body { font: 15px/1.45 sans-serif; margin: 1.5em auto; max-width: 60em; padding: 0 1em; color: #222; }
h1 { font-size: 1.5em; } h2 { font-size: 1.15em; margin-top: 1.6em; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; } th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; }
td.num { text-align: right; }
#message { color: #a00; min-height: 1.4em; } textarea { width: 100%; min-height: 8em; }
button, input, textarea { font: inherit; } nav a { margin-right: 1em; }
.codes { display: grid; grid-template-columns: repeat(3, 1fr); gap: 0.6em; }
.codes div { border: 1px dashed #888; padding: 0.8em; break-inside: avoid; min-width: 0; overflow-wrap: anywhere; }
.levels td { text-align: center; font-size: 0.9em; } .levels td.mastered { background: #1b7a34; color: #fff; }
.levels td.secure { background: #b7e4b0; } .levels td.practising { background: #f6e7a1; }
.levels td.not-started { color: #555; } .levels td small { display: block; font-size: 0.8em; }
.stuck li { margin-bottom: 0.3em; } .charts { display: flex; flex-wrap: wrap; gap: 1em; }
.charts figure { margin: 0; } .charts figcaption { font-weight: bold; font-size: 0.9em; }
.codes .url { font-family: monospace; font-size: 1.05em; } details { display: inline-block; }
.codes b { display: block; font-size: 1.1em; } .codes code { font-size: 1.6em; letter-spacing: 0.12em; }
@media print { nav, .noprint { display: none; } body { margin: 0; max-width: none; } }
)css";

// Wraps a body in the frame shared by the teacher's pages and the "no such class" page. The title
// and the token are escaped here, so callers hand them over raw; the body goes in as HTML, so
// callers must escape the names inside it themselves. The token stands in a meta tag where the
// script can read it, and is empty when there is no session. With defer, the script runs once the
// whole body has been parsed and can find its forms.
std::string page(const std::string& title, const std::string& csrf, const std::string& body) {
    return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<meta name=\"csrf\" content=\"" +
           html_escaped(csrf) + "\"><title>" + html_escaped(title) + "</title><style>" + page_style +
           "</style><script src=\"/teacher.js\" defer></script></head><body>\n" + body +
           "<p id=\"message\" role=\"status\"></p>\n</body></html>\n";
}

// Sends HTML with the headers these pages share. The pages can hold sign-in codes and a session's
// token, so no-store tells browsers and proxies to keep no copy.
void send_page(response_t response, const std::string& html) {
    response.set_header("Cache-Control", "no-store");
    // With default-src 'self' the browser runs scripts from this server's files and ignores inline
    // ones, so an onclick attribute would do nothing. That is why the buttons and forms carry
    // data- attributes for teacher.js to act on. Inline style is allowed because page() writes the
    // style sheet into the head.
    response.set_header(
        "Content-Security-Policy",
        "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; frame-ancestors 'none'");
    // Says the same as frame-ancestors 'none' above, for browsers that know just the older header:
    // no other page may show this one in a frame.
    response.set_header("X-Frame-Options", "DENY");
    response.set_content(html, "text/html; charset=utf-8");
}

// The token is empty because no session exists yet. The form has an id and no data-api, unlike
// those made by form(), so the script must know it by that id.
std::string sign_in_page() {
    return page("Teacher: sign in", "",
                "<main><h1>Talliveronska: the teacher's pages</h1>\n"
                "<form id=\"signin\"><p><label for=\"signin-name\">Your name</label><br>"
                "<input id=\"signin-name\" name=\"name\" autocomplete=\"username\" required autofocus></p>"
                "<p><label for=\"signin-password\">Password</label><br><input id=\"signin-password\" "
                "type=\"password\" name=\"password\" autocomplete=\"current-password\" required></p>"
                "<p><button>Sign in</button></p></form>\n"
                "<p>The first teacher is made on the server with <code>tutor-server --init</code>, by the name "
                "<code>admin</code> unless another was given; the administrator adds the others.</p></main>\n");
}

// The navigation of every signed-in page.
std::string nav(const teacher_row& teacher) {
    // The link to /account is named by what that page will show: teacher_account_page adds the
    // list of teachers for an administrator alone. Signing out is a link to "#" marked
    // data-signout, so it depends on the script.
    return "<nav aria-label=\"The teacher's pages\"><a href=\"/teacher\">Classes</a><a href=\"/account\">" +
           std::string(teacher.administrator ? "Passwords and teachers" : "Your password") +
           "</a><a href=\"#\" data-signout role=\"button\">Sign out</a> <span>Signed in as " +
           html_escaped(teacher.name) + "</span></nav>\n";
}

// A form the page's script sends as JSON to `api`, then reloads or goes on.
std::string form(const std::string& id, const std::string& api, const std::string& fields, const std::string& button,
                 const std::string& extra = "") {
    // Just `api` is escaped here. The id, the fields, the button's text and `extra` go in as HTML,
    // so a name within them must be escaped beforehand, as the rename form does. `extra` holds
    // further attributes and must begin with a space, such as " data-then=...", or it would run
    // into the attribute before it. An empty id leaves the attribute out, which suits forms
    // repeated in table rows.
    return "<form data-api=\"" + html_escaped(api) + "\"" + (id.empty() ? "" : " id=\"" + id + "\"") + extra + ">" +
           fields + " <button>" + button + "</button></form>";
}

// The label is tied to its input by the id, so ids must differ within a page; rows of a table
// build theirs from the row's number, such as rename-12 for pupil 12. `input` is the rest of the
// tag's attributes as HTML, and the label is HTML too, so names in either come escaped.
std::string field(const std::string& id, const std::string& label, const std::string& input) {
    return "<label for=\"" + id + "\">" + label + "</label> <input id=\"" + id + "\" " + input + ">";
}

// Texts put one after another, into `out` or as a new one.
void add(std::string& out, std::initializer_list<std::string_view> parts) {
    // The parts are views, not copies. A temporary such as std::to_string(one.id) lives until the
    // end of the caller's full expression, so it may be passed, but a part must not be kept
    // longer. Nor may a part point into `out` itself, since appending can move its text.
    for (const std::string_view part : parts) out += part;
}
std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    add(out, parts);
    return out;
}

// The class's grid, each name leading to the pupil's page.
std::string levels_table(const std::vector<record_row>& rows, const std::vector<std::string>& roster,
                         const std::vector<pupil_row>& pupils, const std::string& class_name) {
    // Links are kept by name, because the grid knows pupils by the names in the roster. Were two
    // pupils of one name given, the later link would replace the earlier. With an empty `pupils`,
    // as on a pupil's own page, the map stays empty and no links are handed on.
    std::map<std::string, std::string> links;
    for (const pupil_row& one : pupils)
        links[one.name] = join({"/teacher/", class_name, "/pupils/", std::to_string(one.id)});
    return class_grid_html(class_levels(rows, roster), build_report(rows, roster), links);
}

// Both outcomes carry the id "stuck", so the script finds the place whether or not anyone is
// listed. The sentence for an empty list speaks of a whole class; the page for one pupil tests for
// that case first and words it differently.
std::string stuck_list(const std::vector<stuck_pupil>& stuck) {
    if (stuck.empty()) return "<p id=\"stuck\">No one seems stuck in the last two weeks.</p>\n";
    std::string html = "<ul class=\"stuck\" id=\"stuck\">\n";
    for (const stuck_pupil& pupil : stuck) {
        html += "<li><strong>" + html_escaped(pupil.account) + "</strong>: ";
        // The separator goes before each reason but the first, so two reasons read "a; b" and one
        // stands alone with no trailing mark.
        for (std::size_t k = 0; k < pupil.reasons.size(); ++k) html += (k ? "; " : "") + html_escaped(pupil.reasons[k]);
        html += "</li>\n";
    }
    return html + "</ul>\n";
}

// Draws one row a pupil and one column a week. Each pupil's seconds must stand in the order of
// `mondays` and be as many, since the cells are written with no check against the heading; callers
// therefore give time_per_week the same list they give here.
std::string time_table(const std::vector<pupil_time>& times, const std::vector<std::string>& mondays) {
    std::string html = "<table id=\"time\"><thead><tr><th scope=\"col\">pupil</th>";
    // Drops the first five characters, the year and its dash, to leave the month and day. A text
    // shorter than five characters would make substr throw std::out_of_range.
    for (const std::string& monday : mondays) html += "<th scope=\"col\">week of " + monday.substr(5) + "</th>";
    html += "</tr></thead><tbody>\n";
    for (const pupil_time& pupil : times) {
        html += "<tr><th scope=\"row\">" + html_escaped(pupil.account) + "</th>";
        for (const int seconds : pupil.seconds) html += "<td class=\"num\">" + duration_text(seconds) + "</td>";
        html += "</tr>\n";
    }
    return html + "</tbody></table>\n";
}

// The page a pupil meets at an address that is no class's.
std::string no_class_page(const std::string& name) {
    // The name is whatever stood in the address, so it is escaped before it is shown. It is
    // repeated to let the pupil compare it with the card.
    return page("No such class", "",
                "<main><h1>There is no class " + html_escaped(name) +
                    " here</h1>\n<p>Check the address on your card, letter by letter, and type it again. "
                    "If it still does not open, ask your teacher.</p></main>\n");
}

}  // namespace

// Asks for no session, since the sign-in page loads this script too and could not send its form
// without it.
void server_app::teacher_script_file(request_t, response_t response) {
    response.set_content(teacher_script, "text/javascript; charset=utf-8");
}

void server_app::page_store_script_file(request_t, response_t response) {
    response.set_content(page_store_script, "text/javascript; charset=utf-8");
}

void server_app::root_redirect(request_t, response_t response) { response.redirect("/teacher"); }

// The class's page: the browser edition, served; its address in any letter case.
void server_app::class_page_redirect(request_t request, response_t response) {
    // A class that is not found is sent on under the name as typed, so that class_page gives the
    // one answer for a wrong address. The slash at the end matters: a browser resolves a relative
    // address such as tutor.wasm against the last slash, and without it would look under /c/
    // rather than under the class.
    std::optional<class_row> found = linked_class(request.param("class"));
    response.redirect("/c/" + (found ? class_link_name(found->name, found->key) : request.param("class")) + "/");
}

// Serves the program's page to anyone who has the class's address, with no session asked for here.
// The order is: refuse an unknown or archived class, settle the spelling of the address, then read
// the file and add the script.
void server_app::class_page(request_t request, response_t response) {
    std::optional<class_row> found = linked_class(request.param("class"));
    // An archived class gets the same answer as one that does not exist, so the page does not tell
    // a pupil which of the two it is.
    if (!found || found->archived) {
        send_page(response, no_class_page(request.param("class")));
        response.status = 404;
        return;
    }
    const std::string canonical = class_link_name(found->name, found->key);
    // Keeps one address for a class however it was typed. The redirect happens just when the two
    // spellings differ, so the second request, made with the canonical one, passes through and
    // does not loop.
    if (canonical != request.param("class")) return response.redirect("/c/" + canonical + "/");
    // Read anew at each request, so a newly installed page is served without restarting the
    // server.
    std::string html = read_whole(std::filesystem::path(options_.page_folder) / "index.html");
    // The first script tag marks where to insert. A page without one counts as not installed,
    // since there is no script of its own for the store to come before. An empty text ends here as
    // well.
    const std::size_t script = html.find("<script");
    if (html.empty() || script == std::string::npos)
        return fail(response, 404, "the page is not installed (tutor-server --page FOLDER)");
    // Ordinary scripts run in the order they stand in the document, so this one has run before the
    // page's own begins. Placed after it, the page would start without the server's store.
    html.insert(script, "<script src=\"/server_store.js\"></script>\n");
    // no-cache lets the browser keep a copy but makes it ask again before using it, so an updated
    // page is not hidden by an old one.
    response.set_header("Cache-Control", "no-cache");
    response.set_content(html, "text/html; charset=utf-8");
}

// The class in the address is not looked up: the program is the same file whichever class is
// named. The type application/wasm is needed for browsers to compile it while it is still
// arriving; with another type, WebAssembly's streaming calls refuse it.
void server_app::class_page_program(request_t, response_t response) {
    std::string program = read_whole(std::filesystem::path(options_.page_folder) / "tutor.wasm");
    if (program.empty()) return fail(response, 404, "the page is not installed (tutor-server --page FOLDER)");
    response.set_header("Cache-Control", "no-cache");
    response.set_content(program, "application/wasm");
}

// The first step of each page for teachers. It gives back the session with the teacher's row
// filled in, or nothing after it has already sent the sign-in page; the caller must then return at
// once and leave the response alone. The sign-in page is sent at the address asked for, not by a
// redirect, so that address stays in the browser.
std::optional<server_app::signed_in> server_app::teacher_page(request_t request, response_t response) {
    std::optional<signed_in> teacher = session_of(request);
    std::optional<teacher_row> who;
    // A session of another kind, such as a pupil's, is not enough. The row is read from the store
    // at each request, so a teacher who is no longer there gets the sign-in page even with a
    // session, and a change to their name or rights shows on the next page.
    if (teacher && teacher->session.kind == "teacher") who = store_.teacher(teacher->session.teacher_id);
    if (!who) {
        send_page(response, sign_in_page());
        return std::nullopt;
    }
    teacher->teacher = std::move(*who);
    return teacher;
}

void server_app::teacher_home(request_t request, response_t response) {
    std::optional<signed_in> teacher = teacher_page(request, response);
    if (!teacher) return;
    // Teachers' names by id, filled for an administrator alone, who sees classes of others.
    // Looking them up once here saves a call to the store for each class in the list.
    std::map<std::int64_t, std::string> owners;
    if (teacher->teacher.administrator)
        for (const teacher_row& one : store_.teachers()) owners[one.id] = one.name;
    // One pass sorts the classes into two lists of HTML. Either may stay empty: the first then
    // gives way to a sentence, and the second leaves out its heading as well.
    std::string current, archived;
    for (const class_row& one : classes_of(*teacher)) {
        std::string item = "<li><a href=\"/teacher/" + one.name + "\">" + html_escaped(one.name) + "</a>";
        // The owner is named when the class is not the administrator's own. An owner's id missing
        // from the map is shown as "no teacher"; count is asked first because operator[] would add
        // an empty name.
        if (teacher->teacher.administrator && one.teacher_id != teacher->teacher.id)
            item += " (" + html_escaped(owners.count(one.teacher_id) ? owners[one.teacher_id] : "no teacher") + ")";
        (one.archived ? archived : current) += item + "</li>\n";
    }
    std::string body = nav(teacher->teacher) + "<main><h1>Classes</h1>\n";
    body += current.empty() ? "<p>No class yet: make the first below.</p>\n"
                            : "<ul id=\"classes\">\n" + current + "</ul>\n";
    if (!archived.empty())
        body += "<h2>Archived classes</h2>\n<p>Kept as they were at the end, read-only.</p>\n<ul id=\"archived\">\n" +
                archived + "</ul>\n";
    // Making a class takes two steps on this page: the first form's button shows the names as
    // read, in the hidden preview section, and the button there makes the class. The pattern and
    // maxlength here are checks in the browser, which a request sent by other means does not pass
    // through.
    body +=
        "<h2>A new class</h2>\n<form id=\"create\"><p><label for=\"create-name\">The class's name (letters, digits, "
        "- and _, such as 7b or year7-blue)</label><br><input id=\"create-name\" name=\"name\" required "
        "maxlength=\"32\" pattern=\"[A-Za-z0-9_\\-]+\"></p>"
        "<p><label for=\"create-roster\">The pupils' names, one a line. \"Surname, First\" lines, cells copied "
        "from a spreadsheet and CSV sheets with a header row (Name, or First name and Surname) are read "
        "too.</label><br><textarea id=\"create-roster\" name=\"roster\" required></textarea></p>"
        "<p><label for=\"create-file\">or read them from a file</label> <input id=\"create-file\" type=\"file\" "
        "name=\"file\" accept=\".csv,.txt,.tsv\"></p>"
        "<p><button>Show what will be made</button></p></form>\n"
        "<section id=\"preview\" hidden aria-live=\"polite\"><h2>Check the names</h2><div id=\"preview-notes\"></div>"
        "<ol id=\"preview-names\"></ol><p><button id=\"preview-make\">Make the class</button> "
        "<button id=\"preview-back\">Change the list</button></p></section>\n"
        "<h2>A class from another server</h2>\n<form id=\"import\"><label for=\"import-file\">The class's file "
        "(.class.json)</label> <input id=\"import-file\" type=\"file\" name=\"file\" accept=\".json\" required> "
        "<button>Import</button></form></main>\n";
    send_page(response, page("Teacher: classes", teacher->session.csrf, body));
}

// The teacher's own password; for the administrator, the teachers too.
void server_app::teacher_account_page(request_t request, response_t response) {
    // One page for both kinds of teacher: the form for one's own password comes for all who are
    // signed in, and the table and the form for a new teacher are added below it for an
    // administrator.
    std::optional<signed_in> teacher = teacher_page(request, response);
    if (!teacher) return;
    std::string body = nav(teacher->teacher) + "<main><h1>Your password</h1>\n" +
                       form("password", "/api/teacher/password",
                            "<p>" +
                                field("old-password", "Your present password",
                                      "type=\"password\" name=\"old\" autocomplete=\"current-password\" required") +
                                "</p><p>" +
                                field("new-password", "The new one (at least 8 characters)",
                                      "type=\"password\" name=\"new\" autocomplete=\"new-password\" required "
                                      "minlength=\"8\"") +
                                "</p>",
                            "Change the password") +
                       "\n";
    if (teacher->teacher.administrator) {
        body +=
            "<h2>Teachers</h2>\n<p>Each teacher signs in with their own name and password and sees their own "
            "classes; you see every class. A removed teacher's classes become yours.</p>\n"
            "<table id=\"teachers\"><thead><tr><th scope=\"col\">name</th><th scope=\"col\">a new "
            "password</th><th scope=\"col\">remove</th></tr></thead><tbody>\n";
        // The administrator's own row has neither form nor button. Their password is changed
        // above, where the present one is asked for, and there is no button by which they could
        // remove themselves.
        for (const teacher_row& one : store_.teachers()) {
            const std::string api = "/api/teacher/teachers/" + std::to_string(one.id);
            // Makes the field's id differ from row to row, such as teacher-7-password, so each
            // label leads to its own input.
            const std::string id = "teacher-" + std::to_string(one.id);
            body += "<tr><td>" + html_escaped(one.name) + (one.administrator ? " (administrator)" : "") + "</td><td>" +
                    (one.id == teacher->teacher.id
                         ? std::string("yours, above")
                         : form("", api + "/password",
                                field(id + "-password", "New password for " + html_escaped(one.name),
                                      "type=\"password\" name=\"password\" autocomplete=\"new-password\" required "
                                      "minlength=\"8\""),
                                "Set")) +
                    "</td><td>" +
                    (one.id == teacher->teacher.id
                         ? std::string("you")
                         : "<button data-post=\"" + api + "/remove\" data-confirm=\"Remove " + html_escaped(one.name) +
                               "? Their classes become yours.\">Remove " + html_escaped(one.name) + "</button>") +
                    "</td></tr>\n";
        }
        body +=
            "</tbody></table>\n<h2>A new teacher</h2>\n" +
            form("add-teacher", "/api/teacher/teachers",
                 "<p>" + field("teacher-name", "Name they sign in with", "name=\"name\" required maxlength=\"40\"") +
                     "</p><p>" +
                     field("teacher-password", "A first password (at least 8 characters; they change it)",
                           "type=\"password\" name=\"password\" autocomplete=\"new-password\" required "
                           "minlength=\"8\"") +
                     "</p>",
                 "Add the teacher") +
            "\n";
    }
    send_page(response, page("Teacher: password", teacher->session.csrf, body + "</main>\n"));
}

void server_app::teacher_class_page(request_t request, response_t response) {
    std::optional<signed_in> teacher = teacher_page(request, response);
    if (!teacher) return;
    std::optional<class_row> found = own_class(*teacher, request, response, false);
    // The menu and the teacher's token are kept on this page, so a mistyped name still leaves a
    // way back to the list of classes.
    if (!found) {
        send_page(response, page("No such class", teacher->session.csrf,
                                 nav(teacher->teacher) + "<main><h1>There is no class " +
                                     html_escaped(request.param("class")) + " of yours</h1></main>\n"));
        response.status = 404;
        return;
    }
    // The class may be found under a name spelled otherwise than in the store. The redirect
    // settles on the stored spelling, so the addresses built below from found->name agree with the
    // page's own.
    if (found->name != request.param("class")) return response.redirect("/teacher/" + found->name);
    const bool open = !found->archived;
    // The codes appear just for ?codes=shown. A missing or different value leaves them hidden,
    // which is the state the page opens in when shown to a class.
    const bool show_codes = request.query_value("codes") == "shown";
    const std::string api = "/api/teacher/classes/" + found->name;
    const std::string link = pupils_path(*found);
    // The table is kept as encoded bytes, decoded into `entries`, with the accounts beside it. The
    // two lists are read below at the same index, so they must keep the same order, and there must
    // be an account for each entry.
    const class_table table = store_.read_table(found->id);
    high_score_table entries;
    decode_high_score_table(table.bytes, entries);
    const std::vector<pupil_row> pupils = store_.pupils(found->id);
    // With no pupil named, the records of the whole class come back. They are passed through
    // as_the_table_counts with the class's setting for games played away, and the sections from
    // "Needs help now" to the scores use this one list, so they agree on what counts. The page for
    // one pupil applies that step to the levels alone.
    const std::vector<record_row> rows =
        as_the_table_counts(dated_rows(store_.records(found->id, std::nullopt)), found->away_results);
    std::vector<std::string> roster;
    roster.reserve(pupils.size());
    for (const pupil_row& pupil : pupils) roster.push_back(pupil.name);

    // In the line for pupils, the link itself holds just the path and so stays on the server the
    // teacher is using, while its text shows the full address for pupils to type.
    std::string body = nav(teacher->teacher) + "<main><h1>Class " + html_escaped(found->name) + "</h1>\n";
    if (!open)
        body +=
            "<p id=\"archived-note\"><strong>This class is archived</strong>: kept as it was, read-only; its "
            "pupils cannot sign in. Bring it back below to change it.</p>\n";
    else
        body += "<p>The pupils open <a href=\"" + pupils_path(*found) + "\" id=\"class-link\">" +
                html_escaped(pupils_address(options_.public_url, request.header("Host"), options_.secure_cookies)) +
                pupils_path(*found) + "</a>. <a href=\"/teacher/" + found->name + "/codes\">Print the codes</a>.</p>\n";
    body += "<p class=\"noprint\">Download: <a href=\"" + api + "/records.csv\">the record (CSV)</a>, <a href=\"" +
            api + "/report.csv\">the report (CSV)</a>, <a href=\"" + api +
            "/export\">the whole class (to keep or "
            "move to another server)</a>.</p>\n";
    // Taken once, so that the help list and the weeks are reckoned from the same day even if
    // midnight passes while the page is drawn. The live part opened next ends before the list of
    // pupils, so the fields for names and settings stand outside what is redrawn.
    const std::string day = today();
    // What changes while the class plays, drawn anew by the page's script.
    body += "<div id=\"live\" data-live data-every=\"10\" data-events=\"" + api + "/events\">\n";
    body += "<h2>Needs help now</h2>\n" + stuck_list(pupils_needing_help(rows, day));
    // Places are numbered by position, so a removal makes the numbers below it shift. The table's
    // version is written beside them, to tell which state of the table the numbers belong to.
    body += "<h2>The best players</h2>\n<table id=\"top-ten\" data-version=\"" + std::to_string(table.version) +
            "\"><thead><tr><th scope=\"col\">#</th><th scope=\"col\">name</th><th scope=\"col\">points</th>"
            "<th scope=\"col\">account</th>" +
            (open ? "<th scope=\"col\">remove</th>" : "") + "</tr></thead><tbody>\n";
    // The index counts from 0 and places from 1, in the first column and in data-remove alike:
    // entries[0] is place 1. Names are stored in code page 437 and are turned into UTF-8, the
    // page's encoding, before escaping.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        body += "<tr><td class=\"num\">" + std::to_string(k + 1) + "</td><td>" +
                html_escaped(kit::cp437_to_utf8(entries[k].name)) + "</td><td class=\"num\">" +
                std::to_string(entries[k].score) + "</td><td>" + html_escaped(table.accounts[k]) + "</td>";
        // The cell depends on the same condition as its heading above; the two must change
        // together, or the columns of an archived class would no longer line up.
        if (open)
            body += "<td><button data-remove=\"" + std::to_string(k + 1) + "\" aria-label=\"Remove place " +
                    std::to_string(k + 1) + "\">Remove</button></td>";
        body += "</tr>\n";
    }
    body += "</tbody></table>\n";
    if (open)
        body += "<p class=\"noprint\"><button data-post=\"" + api +
                "/table/reset\" data-confirm=\"Start the table anew? The old one is kept.\">Reset the table</button> "
                "<button data-post=\"" +
                api + "/table/undo\">Undo the last reset</button></p>\n";
    body += "<h2>Levels</h2>\n<p>" + std::string(level_rule) +
            " Under the level: the last run and the best (right of asked), and how many runs.</p>\n" +
            levels_table(rows, roster, pupils, found->name);
    body += "<h2>The hardest exercises</h2>\n";
    const std::vector<exercise_difficulty> hardest = hardest_exercises(rows);
    if (hardest.empty())
        body += "<p>No exercise has been run yet.</p>\n";
    else {
        body += "<ol id=\"hardest\">\n";
        // Items count from 1 and the names from 0, hence the minus one. The share is whole-number
        // division with the multiplication first: 17 right of 24 gives 1700 / 24 = 70, where 17 /
        // 24 * 100 would give 0. `asked` must be above zero.
        for (const exercise_difficulty& one : hardest)
            body += "<li>" + html_escaped(exercise_names[static_cast<std::size_t>(one.item - 1)]) + ": " +
                    std::to_string(one.right * 100 / one.asked) + "% right of " + std::to_string(one.asked) +
                    " answers, in " + std::to_string(one.runs) + " runs by " + std::to_string(one.pupils) +
                    (one.pupils == 1 ? " pupil" : " pupils") + "</li>\n";
        body += "</ol>\n";
    }
    body += "<h2>The hardest problems</h2>\n";
    const std::vector<problem_difficulty> problems = hardest_problems(rows, 10);
    if (problems.empty())
        body += "<p>No problem has been answered wrong twice yet.</p>\n";
    else {
        body +=
            "<table id=\"hardest-problems\"><thead><tr><th scope=\"col\">problem</th><th scope=\"col\">"
            "asked in</th><th scope=\"col\">wrong</th><th scope=\"col\">pupils</th></tr></thead><tbody>\n";
        for (const problem_difficulty& one : problems)
            body += "<tr><td><code>" + html_escaped(one.problem) + "</code></td><td>" + html_escaped(one.place) +
                    "</td><td class=\"num\">" + std::to_string(one.wrong) + " of " + std::to_string(one.answers) +
                    "</td><td class=\"num\">" + std::to_string(one.pupils) + "</td></tr>\n";
        body += "</tbody></table>\n";
    }
    // The same six weeks go to the sums and to the headings, which keeps each figure under its own
    // week.
    const std::vector<std::string> mondays = week_mondays(day, 6);
    body += "<h2>Time spent per week</h2>\n<p>Games, exercises and quizzes, in the last six weeks.</p>\n" +
            time_table(time_per_week(rows, roster, mondays), mondays);
    body += "<h2>The class's scores over time</h2>\n" + scores_chart_svg(rows, 720, 260) +
            "<p>Dots: each game, in the order played, under the day it was played on; line: the best of each day." +
            std::string(std::any_of(rows.begin(), rows.end(), [](const record_row& row) { return row.away; })
                            ? " A hollow dot: a game played away from the server, which the table did not take."
                            : "") +
            "</p>\n";
    if (any_by_arrival(rows)) body += "<p id=\"received-note\">" + std::string(received_note) + "</p>\n";
    body += "</div>\n";

    body += "<h2 id=\"pupils-title\">Pupils</h2>\n";
    body += show_codes ? "<p class=\"noprint\"><a href=\"/teacher/" + found->name + "\">Hide the codes</a></p>\n"
                       : "<p class=\"noprint\">The codes are hidden, so that a projector does not show them. <a "
                         "href=\"/teacher/" +
                             found->name + "?codes=shown\">Show the codes</a></p>\n";
    body += "<table id=\"pupils\" aria-labelledby=\"pupils-title\"><thead><tr><th scope=\"col\">name</th>" +
            std::string(show_codes ? "<th scope=\"col\">code</th>" : "") +
            "<th scope=\"col\">change</th><th scope=\"col\">data</th></tr></thead><tbody>\n";
    // The name is escaped once here and then used in texts and attributes alike. The id, not the
    // name, goes into the addresses, so renaming a pupil leaves them as they were.
    for (const pupil_row& pupil : pupils) {
        const std::string id = std::to_string(pupil.id);
        const std::string path = join({api, "/pupils/", id});
        const std::string name = html_escaped(pupil.name);
        add(body, {"<tr><td><a href=\"/teacher/", found->name, "/pupils/", id, "\">", name, "</a></td>"});
        if (show_codes) add(body, {"<td><code>", html_escaped(pupil.code), "</code></td>"});
        body += "<td>";
        // An archived class offers no change of name or code. In data-then, {id} is written out as
        // it stands, for the script to fill in; it leads to the sheet with that one pupil's new
        // card.
        if (open)
            add(body, {"<details><summary>Change ", name, "</summary>",
                       form("", join({path, "/rename"}),
                            field(join({"rename-", id}), "New name",
                                  join({"name=\"name\" required maxlength=\"40\" value=\"", name, "\""})),
                            "Rename"),
                       " <button data-post=\"", path, "/code\" data-confirm=\"Give ", name,
                       " a new code? The old card stops working.\" data-then=\"/teacher/", found->name,
                       "/codes?pupil={id}\">A new code</button></details>"});
        // Export and delete stand outside the test above, so a pupil's data can still be asked for
        // or deleted after the class is archived. The unlock button likewise depends on the lock
        // alone.
        add(body,
            {"</td><td><a href=\"", path, "/export\">Export ", name, "'s data</a> <button data-post=\"", path,
             "/delete\" data-confirm=\"Delete all of ", name, "'s data? This cannot be undone.\">Delete</button>"});
        if (name_locked(*found, pupil.name))
            add(body, {" <span class=\"locked\">locked by wrong codes</span> <button data-post=\"", path,
                       "/unlock\">Unlock ", name, "</button>"});
        body += "</td></tr>\n";
    }
    body += "</tbody></table>\n";
    // The settings go with an open class. Each form starts from the value now in force: the time
    // is filled in from found->day_end, and the box is ticked when found->away_results is set.
    if (open)
        body +=
            "<h3>Signing in</h3>\n" +
            form("day-end", api + "/day-end",
                 field("day-end-time", "The pupils are signed out each day at",
                       "name=\"day_end\" type=\"time\" required value=\"" + day_end_text(found->day_end) + "\""),
                 "Keep") +
            "\n<p class=\"noprint\"><button data-post=\"" + api +
            "/signout\" data-confirm=\"Sign every pupil of the class out now?\">Sign every pupil out</button></p>\n" +
            "<h3>Games played away from the server</h3>\n<p>A game the server did not issue (played while it was "
            "away, or sent by a program) is recorded and marked so; it enters the class's table only when you "
            "allow it here.</p>\n" +
            form("away-results", api + "/away-results",
                 field("away-results-allowed", "Games played away from the server enter the table",
                       std::string("name=\"allowed\" type=\"checkbox\"") + (found->away_results ? " checked" : "")),
                 "Keep") +
            "\n";
    // The new pupil's id is not known while this page is drawn, so the address to go on to keeps
    // {id} for the script to fill in from the answer.
    if (open)
        body += "<h3>A new pupil</h3>\n" +
                form("add-pupil", api + "/pupils",
                     field("add-pupil-name", "Name", "name=\"name\" required maxlength=\"80\""), "Add the pupil",
                     " data-then=\"/teacher/" + found->name + "/codes?pupil={id}\"") +
                "\n";

    body += "<h2>At the end of the year</h2>\n";
    // Offered for an archived class too, since it makes another class and leaves this one alone.
    // {class} in data-then stands for the new class's name, which is known once it has been made.
    body +=
        "<h3>A new school year</h3>\n<p>A new class of the same pupils, with new codes and an empty table; "
        "this one stays as it is.</p>\n" +
        form("new-year", api + "/new-year",
             field("new-year-name", "The new class's name", "name=\"name\" required maxlength=\"32\""),
             "Make the new class", " data-then=\"/teacher/{class}\"") +
        "\n";
    // Archiving and bringing back use one address and differ in the JSON they send, true or false.
    // The attribute is in single quotes because JSON needs the double ones.
    body += open ? "<h3>Archive</h3>\n<p>Keeps the class, read-only and out of the list of classes; its pupils "
                   "can no longer sign in.</p>\n<p><button data-post=\"" +
                       api + "/archive\" data-body='{\"archived\":true}' data-confirm=\"Archive " +
                       html_escaped(found->name) + "?\">Archive the class</button></p>\n"
                 : "<h3>Bring back</h3>\n<p><button data-post=\"" + api +
                       "/archive\" data-body='{\"archived\":false}'>Bring the class back</button></p>\n";
    // Asks for the name to be typed, where the other buttons ask just for a yes, because nothing
    // is left to restore from unless the class was downloaded first; the link for that stands
    // beside it.
    body += "<h3>Delete</h3>\n<p>Deletes the class with every pupil's records, for good. First <a href=\"" + api +
            "/export\">download the whole class</a> to keep it.</p>\n" +
            form("delete-class", api + "/delete",
                 field("delete-confirm", "Type the class's name to delete it",
                       "name=\"confirm\" required autocomplete=\"off\""),
                 "Delete the class", " data-then=\"/teacher\"") +
            "\n</main>\n";
    send_page(response, page("Class " + found->name, teacher->session.csrf, body));
}

// One pupil: their levels, whether they seem stuck, their time per week, a
// chart of each exercise and every line of their record, newest first.
void server_app::teacher_pupil_page(request_t request, response_t response) {
    std::optional<signed_in> teacher = teacher_page(request, response);
    if (!teacher) return;
    std::optional<class_row> found = own_class(*teacher, request, response, false);
    if (!found) return;
    std::optional<pupil_row> pupil = pupil_of(*found, request, response);
    if (!pupil) return;
    // Records are asked for by the pupil's name within the class, not by the id in the address.
    // They stay as recorded here: the time, the charts and the history use them so, and the levels
    // alone follow the class's rule for games played away.
    const std::vector<record_row> rows = dated_rows(store_.records(found->id, pupil->name));
    const std::string day = today();
    std::string body = nav(teacher->teacher) + "<main><p><a href=\"/teacher/" + found->name + "\">Class " +
                       html_escaped(found->name) + "</a></p>\n<h1>" + html_escaped(pupil->name) + "</h1>\n";
    // The same test as for the class, run on one pupil's rows.
    const std::vector<stuck_pupil> stuck = pupils_needing_help(rows, day);
    body += "<h2>Needs help now</h2>\n" +
            (stuck.empty() ? std::string("<p id=\"stuck\">Nothing suggests so in the last two weeks.</p>\n")
                           : stuck_list(stuck));
    // The roster is this one name, so the grid has a single row. The list of pupils is left empty
    // because a link would lead back to this same page.
    body += "<h2>Levels</h2>\n<p>" + std::string(level_rule) +
            " Under the level: the last run and the best (right of asked), and how many runs.</p>\n" +
            levels_table(as_the_table_counts(rows, found->away_results), {pupil->name}, {}, found->name);
    const std::vector<std::string> mondays = week_mondays(day, 6);
    body += "<h2>Time spent per week</h2>\n" + time_table(time_per_week(rows, {pupil->name}, mondays), mondays);
    body +=
        "<h2>Each exercise</h2>\n<p>Each dot a run, in order: how much of it was right (an open dot: left "
        "before the end). The dashed line is 80%.</p>\n<div class=\"charts\">\n";
    // Goes through the exercises from 1 to exercise_count, run or not, so the charts keep their
    // places from one pupil to the next.
    for (int item = 1; item <= exercise_count; ++item)
        body += "<figure><figcaption>" + html_escaped(exercise_names[static_cast<std::size_t>(item - 1)]) +
                "</figcaption>" + exercise_chart_svg(rows, item, 300, 130) + "</figure>\n";
    body += "</div>\n";
    std::vector<record_row> activities, answers;
    // Answers and the rest go to two tables with different columns. Each keeps the order of
    // `rows`, which the loops below rely on when they read backwards for the newest first.
    for (const record_row& row : rows) (row.is_answer() ? answers : activities).push_back(row);
    if (!answers.empty()) {
        body +=
            "<h2>The last answers</h2>\n<table id=\"answers\"><thead><tr><th scope=\"col\">when</th>"
            "<th scope=\"col\">asked in</th><th scope=\"col\">problem</th><th scope=\"col\">answer</th>"
            "<th scope=\"col\">right</th><th scope=\"col\">helps</th><th scope=\"col\">time</th></tr></thead>"
            "<tbody>\n";
        // Limits the table to the last 40 answers. With 55 of them, first is 15 and k runs from 54
        // down to 15; with 12, first is 0 and all are shown. The comparison comes before the
        // subtraction because the sizes are unsigned, and 12 - 40 would wrap to a huge number.
        const std::size_t first = answers.size() > 40 ? answers.size() - 40 : 0;
        // k is compared first and lowered afterwards, so the body sees size - 1 down to first. A
        // loop that tested k >= first after lowering it would not end when first is 0, since an
        // unsigned k cannot go below zero.
        for (std::size_t k = answers.size(); k-- > first;) {
            const record_row& row = answers[k];
            body += "<tr><td>" + html_escaped(when_text(row.date, row.time, row.by_arrival)) + "</td><td>" +
                    html_escaped(answer_place(row)) + "</td><td><code>" + html_escaped(row.problem) +
                    "</code></td><td><code>" + html_escaped(row.answer) + "</code></td><td>" + html_escaped(row.ended) +
                    "</td><td class=\"num\">" + std::to_string(row.helps) + "</td><td class=\"num\">" +
                    duration_text(row.seconds) + "</td></tr>\n";
        }
        body += "</tbody></table>\n";
    }
    body += "<h2>Everything " + html_escaped(pupil->name) + " did</h2>\n";
    if (activities.empty())
        body += "<p>Nothing yet.</p>\n";
    else {
        body +=
            "<table id=\"history\"><thead><tr><th scope=\"col\">when</th><th scope=\"col\">what</th>"
            "<th scope=\"col\">right</th><th scope=\"col\">helps</th><th scope=\"col\">time</th>"
            "<th scope=\"col\">points</th><th scope=\"col\">ended</th></tr></thead><tbody>\n";
        for (auto row = activities.rbegin(); row != activities.rend(); ++row) {
            // The item is checked before it is used as an index, so a record with a number outside
            // 1 to exercise_count shows its kind instead of reading past the names.
            const std::string what = row->kind == "exercise" && row->item >= 1 && row->item <= exercise_count
                                         ? exercise_names[static_cast<std::size_t>(row->item - 1)]
                                     : row->away ? row->kind + " (played away from the server)"
                                                 : row->kind;
            // The columns serve games, exercises and quizzes alike, and cells that do not apply
            // stay empty. A game shows how many were right with no "of", and no helps; points
            // appear for a game that was not left, so a game broken off shows none rather than a
            // score that looks final.
            body += "<tr><td>" + html_escaped(when_text(row->date, row->time, row->by_arrival)) + "</td><td>" +
                    html_escaped(what) + "</td><td class=\"num\">" + std::to_string(row->right) +
                    (row->kind == "game" ? std::string() : " of " + std::to_string(row->asked)) +
                    "</td><td class=\"num\">" + (row->kind == "game" ? std::string() : std::to_string(row->helps)) +
                    "</td><td class=\"num\">" + duration_text(row->seconds) + "</td><td class=\"num\">" +
                    (row->kind == "game" && !row->is_left() ? std::to_string(row->score) : std::string()) +
                    "</td><td>" + html_escaped(row->ended) + "</td></tr>\n";
        }
        body += "</tbody></table>\n";
    }
    if (any_by_arrival(rows)) body += "<p id=\"received-note\">" + std::string(received_note) + "</p>\n";
    // The title goes in raw because page() escapes it; escaping it here too would show a name with
    // an ampersand as "&amp;amp;" in the source.
    send_page(response, page(pupil->name + " in " + found->name, teacher->session.csrf, body + "</main>\n"));
}

// The sheet of codes, one card a pupil (or the one given), to print and cut.
void server_app::teacher_codes_page(request_t request, response_t response) {
    std::optional<signed_in> teacher = teacher_page(request, response);
    if (!teacher) return;
    std::optional<class_row> found = own_class(*teacher, request, response, false);
    if (!found) return;
    // Worked out from the configured public address, the Host header of this request and whether
    // cookies are secure. An empty result means there is no address to print, and the branch below
    // then ends the page before any codes are read.
    const std::string address = pupils_address(options_.public_url, request.header("Host"), options_.secure_cookies);
    std::string body = "<nav class=\"noprint\"><a href=\"/teacher/" + found->name +
                       "\">Back to the class</a><a href=\"#\" data-print role=\"button\">Print</a></nav>\n"
                       "<main><h1>Class " +
                       html_escaped(found->name) + ": the pupils' codes</h1>\n";
    if (address.empty()) {
        body += "<p id=\"no-address\" role=\"alert\"><strong>No cards are printed</strong>: this page was opened as " +
                html_escaped(request.header("Host")) +
                ", which is this computer's own address, and the pupils' computers cannot open it. Open this page "
                "with the address the pupils use (such as http://192.168.1.20:8080/teacher), or ask whoever runs "
                "the server to start it with <code>--public-url</code> and the school's address for it.</p>\n";
        return send_page(response, page("Codes of " + found->name, teacher->session.csrf, body + "</main>\n"));
    }
    std::vector<pupil_row> pupils = store_.pupils(found->id);
    const std::string one = request.query_value("pupil");
    // The ids are compared as text, so a value that is no number needs no parsing and matches no
    // one: ?pupil=abc gives a sheet with no cards. Without the parameter the whole class is
    // printed.
    if (!one.empty()) std::erase_if(pupils, [&](const pupil_row& pupil) { return std::to_string(pupil.id) != one; });
    // The card carries the full address, since the pupil types it on another computer, where a
    // path alone would lead nowhere.
    const std::string link = address + pupils_path(*found);
    body += "<div class=\"codes\">\n";
    for (const pupil_row& pupil : pupils)
        body += "<div><b>" + html_escaped(pupil.name) + "</b>Class " + html_escaped(found->name) +
                "<br>Open <span class=\"url\">" + html_escaped(link) + "</span><br>pick your name and type <code>" +
                html_escaped(pupil.code) + "</code></div>\n";
    send_page(response, page("Codes of " + found->name, teacher->session.csrf, body + "</div></main>\n"));
}

// The table names a method, a path and a handler, and says nothing of who may come in. The
// handlers for /account and for those under /teacher call teacher_page themselves before anything
// else, and a new page for teachers must do the same. The class's address is listed with and
// without its last slash, as the one without redirects to the other.
std::vector<route> server_app::page_routes() {
    return {
        {"GET", "/teacher.js", handler_of(&server_app::teacher_script_file)},
        {"GET", "/server_store.js", handler_of(&server_app::page_store_script_file)},
        {"GET", "/", handler_of(&server_app::root_redirect)},
        {"GET", "/c/{class:link}", handler_of(&server_app::class_page_redirect)},
        {"GET", "/c/{class:link}/", handler_of(&server_app::class_page)},
        {"GET", "/c/{class:link}/tutor.wasm", handler_of(&server_app::class_page_program)},
        {"GET", "/teacher", handler_of(&server_app::teacher_home)},
        {"GET", "/account", handler_of(&server_app::teacher_account_page)},
        {"GET", "/teacher/{class}", handler_of(&server_app::teacher_class_page)},
        {"GET", "/teacher/{class}/codes", handler_of(&server_app::teacher_codes_page)},
        {"GET", "/teacher/{class}/pupils/{pupil:int}", handler_of(&server_app::teacher_pupil_page)},
    };
}

}  // namespace server
