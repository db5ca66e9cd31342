// The pages: the browser edition's page for a class (with the server's
// sign-in and store script put in before its own), and the teacher's pages,
// drawn here as HTML with the report's grid and an SVG chart. Their script
// (teacher.js) and the page's (server_store.js) are built into the server.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/cp437.h"
#include "server/http/respond.h"
#include "server/http/server_app.h"
#include "server/http/server_scripts.h"
#include "server/rules/report.h"

namespace server {

namespace {

std::string read_whole(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

const char* const page_style = R"css(
body { font: 15px/1.45 sans-serif; margin: 1.5em auto; max-width: 60em; padding: 0 1em; color: #222; }
h1 { font-size: 1.5em; } h2 { font-size: 1.15em; margin-top: 1.6em; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; } th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; text-align: left; }
td.num { text-align: right; } .grid td { text-align: center; min-width: 3.2em; }
.grid td.all { background: #b7e4b0; } .grid td.half { background: #f6e7a1; } .grid td.less { background: #f4b9b2; }
.grid td.none { color: #aaa; } .grid small { display: block; color: #555; font-size: 0.75em; }
#message { color: #a00; min-height: 1.4em; } textarea { width: 100%; min-height: 8em; }
button, input, textarea { font: inherit; } nav a { margin-right: 1em; }
.codes { display: grid; grid-template-columns: repeat(3, 1fr); gap: 0.6em; }
.codes div { border: 1px dashed #888; padding: 0.8em; break-inside: avoid; }
.codes b { display: block; font-size: 1.1em; } .codes code { font-size: 1.6em; letter-spacing: 0.12em; }
@media print { nav, .noprint { display: none; } body { margin: 0; max-width: none; } }
)css";

std::string page(const std::string& title, const std::string& csrf, const std::string& body) {
    return "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<meta name=\"csrf\" content=\"" +
           html_escaped(csrf) + "\"><title>" + html_escaped(title) + "</title><style>" + page_style +
           "</style><script src=\"/teacher.js\" defer></script></head><body>\n" + body +
           "<p id=\"message\" role=\"status\"></p>\n</body></html>\n";
}

void send_page(response_t response, const std::string& html) {
    response.set_header("Cache-Control", "no-store");
    response.set_header(
        "Content-Security-Policy",
        "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; frame-ancestors 'none'");
    response.set_header("X-Frame-Options", "DENY");
    response.set_content(html, "text/html; charset=utf-8");
}

std::string sign_in_page() {
    return page("Teacher: sign in", "",
                "<h1>Talliveronska: the teacher's pages</h1>\n"
                "<form id=\"signin\"><label>Password <input type=\"password\" name=\"password\" "
                "autocomplete=\"current-password\" required autofocus></label> <button>Sign in</button></form>\n");
}

}  // namespace

void server_app::teacher_script_file(request_t, response_t response) {
    response.set_content(teacher_script, "text/javascript; charset=utf-8");
}

void server_app::page_store_script_file(request_t, response_t response) {
    response.set_content(page_store_script, "text/javascript; charset=utf-8");
}

void server_app::root_redirect(request_t, response_t response) { response.redirect("/teacher"); }

// The class's page: the browser edition, served.
void server_app::class_page_redirect(request_t request, response_t response) {
    response.redirect("/c/" + request.param("class") + "/");
}

void server_app::class_page(request_t request, response_t response) {
    if (!store_.find_class(request.param("class"))) return fail(response, 404, "there is no such class");
    std::string html = read_whole(std::filesystem::path(options_.page_folder) / "index.html");
    const std::size_t script = html.find("<script");
    if (html.empty() || script == std::string::npos)
        return fail(response, 404, "the page is not installed (tutor-server --page FOLDER)");
    html.insert(script, "<script src=\"/server_store.js\"></script>\n");
    response.set_header("Cache-Control", "no-cache");
    response.set_content(html, "text/html; charset=utf-8");
}

void server_app::class_page_program(request_t, response_t response) {
    std::string program = read_whole(std::filesystem::path(options_.page_folder) / "tutor.wasm");
    if (program.empty()) return fail(response, 404, "the page is not installed (tutor-server --page FOLDER)");
    response.set_header("Cache-Control", "no-cache");
    response.set_content(program, "application/wasm");
}

void server_app::teacher_home(request_t request, response_t response) {
    std::optional<signed_in> teacher = session_of(request);
    if (!teacher || teacher->session.kind != "teacher") return send_page(response, sign_in_page());
    std::string body =
        "<nav><a href=\"/teacher\">Classes</a><a href=\"#\" data-signout>Sign out</a></nav>\n"
        "<h1>Classes</h1>\n<ul>\n";
    for (const class_row& one : store_.classes())
        body += "<li><a href=\"/teacher/" + one.name + "\">" + html_escaped(one.name) + "</a></li>\n";
    body +=
        "</ul>\n<h2>A new class</h2>\n<form id=\"create\"><p><label>Name (letters, digits, - and _) "
        "<input name=\"name\" required maxlength=\"32\" pattern=\"[A-Za-z0-9_-]+\"></label></p>"
        "<p><label>The pupils' names, one a line (or a CSV sheet whose first column is the name)<br>"
        "<textarea name=\"roster\" required></textarea></label></p>"
        "<p><label>or read them from a file <input type=\"file\" name=\"file\" accept=\".csv,.txt\"></label></p>"
        "<button>Make the class</button></form>\n"
        "<h2>A class from another server</h2>\n<form id=\"import\"><input type=\"file\" name=\"file\" "
        "accept=\".json\" required> <button>Import</button></form>\n";
    send_page(response, page("Teacher: classes", teacher->session.csrf, body));
}

void server_app::teacher_class_page(request_t request, response_t response) {
    std::optional<signed_in> teacher = session_of(request);
    if (!teacher || teacher->session.kind != "teacher") return send_page(response, sign_in_page());
    std::optional<class_row> found = store_.find_class(request.param("class"));
    if (!found) return fail(response, 404, "there is no such class");
    const std::string api = "/api/teacher/classes/" + found->name;
    const class_table table = store_.read_table(found->id);
    high_score_table entries;
    decode_high_score_table(table.bytes, entries);
    const std::vector<pupil_row> pupils = store_.pupils(found->id);
    const std::vector<record_row> rows = store_.records(found->id, std::nullopt);
    std::vector<std::string> roster;
    roster.reserve(pupils.size());
    for (const pupil_row& pupil : pupils) roster.push_back(pupil.name);

    std::string body = "<nav><a href=\"/teacher\">Classes</a><a href=\"/teacher/" + found->name +
                       "/codes\">Codes to print</a><a href=\"" + api + "/records.csv\">Record (CSV)</a><a href=\"" +
                       api + "/report.csv\">Report (CSV)</a><a href=\"" + api +
                       "/export\">Export the class</a><a href=\"#\" data-signout>Sign out</a></nav>\n"
                       "<h1>Class " +
                       html_escaped(found->name) + "</h1>\n<p>The pupils' link: <a href=\"/c/" + found->name +
                       "/\" id=\"class-link\">/c/" + found->name + "/</a></p>\n";
    body += "<h2>The best players</h2>\n<table id=\"top-ten\" data-version=\"" + std::to_string(table.version) +
            "\"><thead><tr><th>#</th><th>name</th><th>points</th><th>account</th><th></th></tr></thead><tbody>\n";
    for (std::size_t k = 0; k < entries.size(); ++k)
        body += "<tr><td class=\"num\">" + std::to_string(k + 1) + "</td><td>" +
                html_escaped(kit::cp437_to_utf8(entries[k].name)) + "</td><td class=\"num\">" +
                std::to_string(entries[k].score) + "</td><td>" + html_escaped(table.accounts[k]) +
                "</td><td><button data-remove=\"" + std::to_string(k + 1) + "\">Remove</button></td></tr>\n";
    body += "</tbody></table>\n<p class=\"noprint\"><button data-post=\"" + api +
            "/table/reset\" data-confirm=\"Start the table anew? The old one is kept.\">Reset the table</button> "
            "<button data-post=\"" +
            api + "/table/undo\">Undo the last reset</button></p>\n";
    body +=
        "<h2>What each pupil did</h2>\n<p>Each exercise's best run (right of asked) and how many runs; green "
        "all right, yellow half or more, red less.</p>\n" +
        report_grid_html(build_report(rows, roster));
    body += "<h2>The class's scores over time</h2>\n" + scores_chart_svg(rows, 720, 260) +
            "<p>Dots: each game; line: the best of each day.</p>\n";
    body +=
        "<h2>Pupils</h2>\n<table "
        "id=\"pupils\"><thead><tr><th>name</th><th>code</th><th></th></tr></thead><tbody>\n";
    for (const pupil_row& pupil : pupils) {
        const std::string path = api + "/pupils/" + std::to_string(pupil.id);
        const std::string name = html_escaped(pupil.name);
        body += "<tr><td>";
        body += name;
        body += "</td><td><code>";
        body += html_escaped(pupil.code);
        body += "</code></td><td><a href=\"";
        body += path;
        body += "/export\">Export</a> <button data-post=\"";
        body += path;
        body += "/delete\" data-confirm=\"Delete all of ";
        body += name;
        body += "'s data? This cannot be undone.\">Delete</button></td></tr>\n";
    }
    body += "</tbody></table>\n";
    send_page(response, page("Class " + found->name, teacher->session.csrf, body));
}

// The sheet of codes, one card a pupil, to print and cut.
void server_app::teacher_codes_page(request_t request, response_t response) {
    std::optional<signed_in> teacher = session_of(request);
    if (!teacher || teacher->session.kind != "teacher") return send_page(response, sign_in_page());
    std::optional<class_row> found = store_.find_class(request.param("class"));
    if (!found) return fail(response, 404, "there is no such class");
    const std::string host = request.has_header("Host") ? request.header("Host") : "this server";
    std::string body = "<nav><a href=\"/teacher/" + found->name +
                       "\">Back</a><a href=\"#\" data-print>Print</a></nav>\n"
                       "<h1>Class " +
                       html_escaped(found->name) + ": the pupils' codes</h1>\n<div class=\"codes\">\n";
    for (const pupil_row& pupil : store_.pupils(found->id))
        body += "<div><b>" + html_escaped(pupil.name) + "</b>Open " + html_escaped(host) + "/c/" + found->name +
                "/<br>pick your name and type <code>" + html_escaped(pupil.code) + "</code></div>\n";
    send_page(response, page("Codes of " + found->name, teacher->session.csrf, body + "</div>\n"));
}

std::vector<route> server_app::page_routes() {
    return {
        {"GET", "/teacher.js", handler_of(&server_app::teacher_script_file)},
        {"GET", "/server_store.js", handler_of(&server_app::page_store_script_file)},
        {"GET", "/", handler_of(&server_app::root_redirect)},
        {"GET", "/c/{class}", handler_of(&server_app::class_page_redirect)},
        {"GET", "/c/{class}/", handler_of(&server_app::class_page)},
        {"GET", "/c/{class}/tutor.wasm", handler_of(&server_app::class_page_program)},
        {"GET", "/teacher", handler_of(&server_app::teacher_home)},
        {"GET", "/teacher/{class}", handler_of(&server_app::teacher_class_page)},
        {"GET", "/teacher/{class}/codes", handler_of(&server_app::teacher_codes_page)},
    };
}

}  // namespace server
