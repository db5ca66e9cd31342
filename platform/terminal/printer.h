// The printer: one plain-text job on the default CUPS destination.
#pragma once

#include <string_view>

// Starts a job and sends `probe` as its first bytes; false when there is no
// ready printer (no default destination, stopped, not accepting jobs).
bool printer_start_job(std::string_view probe);
// Sends more bytes to the job; false when the printer failed.
bool printer_send(std::string_view bytes);
// Finishes the job (`ok`) or cancels it; returns whether the job went out.
// A finished job is watched until it has printed: when its printer fails
// (the job is stopped or aborted, or the printer stops) the job is
// cancelled and the answer is false. A job still queued or printing after a
// few seconds counts as gone out.
bool printer_end_job(bool ok);
