#include "platform/web/browser.h"
#include "shell/tutor.h"

int main() { return web::run_in_browser(tutor_main, "tutor"); }
