// The tutor's page. The page is delivered with the table of the best
// players: the first use of the table stores the default one where the
// browser keeps none yet (web_store).
#include "platform/web/browser.h"
#include "shell/tutor.h"

int main() { return web::run_in_browser(tutor_main, "tutor"); }
