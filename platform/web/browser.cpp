#include "platform/web/browser.h"

#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <string>

#include "kit/console.h"
#include "platform/web/web_device.h"
#include "platform/web/web_store.h"

namespace web {

namespace {

EM_JS(void, page_started, (), { Module.page.started(); });
EM_JS(void, page_end, (int code, const char* report), { Module.page.end(code, UTF8ToString(report)); });

// Takes the device away from the page and the console on every way out.
struct device_guard {
    ~device_guard() {
        set_page_device(nullptr);
        kit::set_device(nullptr);
    }
};

}  // namespace

int run_in_browser(void (*program)(), const char* program_name) {
    if (std::string problem = open_table_folder(); !problem.empty())
        std::fprintf(stderr, "%s: the table is kept for this page only: %s\n", program_name, problem.c_str());
    web_device page;
    int code = 0;
    std::string report;
    {
        device_guard guard;
        set_page_device(&page);
        kit::set_device(&page);
        page_started();
        try {
            program();
        } catch (const kit::program_end& end) {
            code = end.code;
            if (end.run_time_error) {
                report = "run-time error " + std::to_string(end.code);
                if (!end.detail.empty()) report += ": " + end.detail;
            }
        } catch (const std::exception& failure) {
            code = 1;
            report = std::string("internal error: ") + failure.what();
        }
    }
    if (!report.empty()) std::fprintf(stderr, "%s: %s\n", program_name, report.c_str());
    page_end(code, report.c_str());
    return code;
}

}  // namespace web
