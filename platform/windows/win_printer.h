// The printer on Windows: one text job on the default printer, through the
// spooler (OpenPrinterW, StartDocPrinterW, WritePrinter).
#pragma once

#include <string_view>

// Starts a job and sends `probe` as its first bytes; false when there is no
// default printer or it is not ready (offline, paused, in error).
bool win_printer_start_job(std::string_view probe);
// Sends more bytes to the job; false when the printer failed.
bool win_printer_send(std::string_view bytes);
// Finishes the job (`ok`) or deletes it; returns whether the job went out.
bool win_printer_end_job(bool ok);
