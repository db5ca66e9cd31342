#include "platform/printer.h"

// No printer yet: the probe fails.
bool printer_start_job(std::string_view) { return false; }
bool printer_send(std::string_view) { return false; }
bool printer_end_job(bool) { return false; }
