#include "platform/web/browser.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

#include "kit/console.h"
#include "platform/web/web_device.h"
#include "platform/web/web_store.h"

namespace web {

namespace {

EM_JS(void, page_started, (), { Module.page.started(); });
EM_JS(void, page_end, (int code, const char* report), { Module.page.end(code, UTF8ToString(report)); });

const char* running_program = "tutor";

// Takes the device away and shows the closing screen.
void finish(int code, const std::string& report) {
    set_page_device(nullptr);
    kit::set_device(nullptr);
    if (!report.empty()) std::fprintf(stderr, "%s: %s\n", running_program, report.c_str());
    page_end(code, report.c_str());
}

}  // namespace

int run_in_browser(void (*program)(), const char* program_name) {
    running_program = program_name;
    if (std::string problem = open_table_folder(); !problem.empty())
        std::fprintf(stderr, "%s: the table lasts only until the page is closed: %s\n", program_name, problem.c_str());
    static web_device page;  // it outlives main: the page talks to it while the program sleeps
    set_page_device(&page);
    kit::set_device(&page);
    page_started();
    program();
    finish(0, {});
    return 0;
}

}  // namespace web

// The page is built without C++ exception catching (platform/web/CMakeLists.txt):
// an exception thrown in the program ends up in the page, which calls this.
// The program's own way to end (end_program, run_time_error) leaves the
// ending in the console context before it throws; anything else is an
// internal error.
extern "C" EMSCRIPTEN_KEEPALIVE void web_program_threw() {
    if (!kit::console.ending) {
        web::finish(1, "internal error");
        return;
    }
    web::finish(kit::console.ending->code, kit::report_line(*kit::console.ending));
}
