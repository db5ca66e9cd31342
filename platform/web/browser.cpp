#include "platform/web/browser.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "kit/console.h"
#include "platform/common/run_program.h"
#include "platform/web/web_device.h"
#include "platform/web/web_store.h"

namespace web {

namespace {

EM_JS(void, page_started, (), { Module.page.started(); });
EM_JS(void, page_end, (int code, const char* report), { Module.page.end(code, UTF8ToString(report)); });
// The program's last wait: one that nothing ends.
EM_ASYNC_JS(void, page_halt, (), { await new Promise(function(resolve){}); });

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
    page_started();
    const program_outcome outcome = run_program(page, program);
    finish(outcome.code, outcome.report);
    return outcome.code;
}

void end_in_browser(const kit::program_end& end) {
    finish(end.code, kit::report_line(end));
    page_halt();
    std::abort();  // the wait above never ends
}

}  // namespace web

// The page is built without C++ exception catching (platform/web/CMakeLists.txt),
// and the program's own ways to end do not throw there (end_in_browser). A
// throw that still comes (a failed allocation) leaves the program as a
// JavaScript exception, which the page takes and calls this for.
extern "C" EMSCRIPTEN_KEEPALIVE void web_program_threw() { web::finish(1, "internal error"); }
