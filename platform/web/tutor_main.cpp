// The tutor's page. The page is delivered with the table of the best
// players: when the browser keeps none yet, the default table is stored
// first, as the terminal edition's scoreclean would make it.
#include "game/high_score_file.h"
#include "kit/device.h"
#include "platform/web/browser.h"
#include "shell/tutor.h"

namespace {

void deliver_default_table() {
    kit::current_device().store().update([](const std::optional<kit::found_table>& current) {
        return current ? kit::table_change::keep()
                       : kit::table_change::replace(encode_high_score_table(default_high_score_table()));
    });
}

void tutor_in_browser() {
    deliver_default_table();
    tutor_main();
}

}  // namespace

int main() { return web::run_in_browser(tutor_in_browser, "tutor"); }
