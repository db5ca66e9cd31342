// The printer: one plain-text job on the default CUPS destination.
#pragma once

#include <string_view>

// Starts a job and sends `probe` as its first bytes; false when there is no
// ready printer (no default destination, stopped, not accepting jobs).
bool printer_start_job(std::string_view probe);
// Sends more bytes to the job; false when the printer failed.
bool printer_send(std::string_view bytes);
// Finishes the job (`ok`) or cancels it; returns whether the job went out.
bool printer_end_job(bool ok);
