#include "platform/printer.h"

#include <cups/cups.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

// One job at a time: created on the scheduler, its one document streamed
// over a connection of its own, so that the job can still be cancelled
// through the default connection while the document is half sent.

namespace {

// How long the end of a job waits to see it printed before taking a job that
// is still queued or printing as gone out.
constexpr auto job_wait_limit = std::chrono::seconds(10);
constexpr auto job_poll_interval = std::chrono::milliseconds(100);

struct print_job {
    std::string printer;
    int id = 0;
    http_t* stream = nullptr;  // carries the document
};

print_job job;

bool ready(const cups_dest_t* dest) {
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    if (state && std::atoi(state) == IPP_PSTATE_STOPPED) return false;
    if (accepting && std::strcmp(accepting, "false") == 0) return false;
    return true;
}

// Whether the named printer is stopped (a backend that fails stops it).
bool printer_stopped(const std::string& name) {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!dest) return true;
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const bool stopped = state && std::atoi(state) == IPP_PSTATE_STOPPED;
    cupsFreeDests(1, dest);
    return stopped;
}

// The job's state as the scheduler has it; 0 when it cannot be asked.
int job_state(int id) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    int state = 0;
    if (response) {
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) state = ippGetInteger(a, 0);
        ippDelete(response);
    }
    return state;
}

void close_stream() {
    if (job.stream) httpClose(job.stream);
    job.stream = nullptr;
}

// Cuts the document off and cancels the job, so that nothing of it prints.
void abandon_job() {
    close_stream();
    if (job.id > 0) cupsCancelJob2(CUPS_HTTP_DEFAULT, job.printer.c_str(), job.id, 0);
    job = print_job{};
}

// Waits until the job has printed; false when it was stopped, cancelled or
// aborted, or its printer stopped (then the job is cancelled).
bool job_printed() {
    const auto give_up = std::chrono::steady_clock::now() + job_wait_limit;
    for (;;) {
        switch (job_state(job.id)) {
            case IPP_JSTATE_COMPLETED:
                return true;
            case IPP_JSTATE_CANCELED:
            case IPP_JSTATE_ABORTED:
            case 0:
                return false;
            case IPP_JSTATE_STOPPED:
                abandon_job();
                return false;
            default:
                break;
        }
        if (printer_stopped(job.printer)) {
            abandon_job();
            return false;
        }
        if (std::chrono::steady_clock::now() >= give_up) return true;
        std::this_thread::sleep_for(job_poll_interval);
    }
}

}  // namespace

bool printer_start_job(std::string_view probe) {
    if (job.id > 0) abandon_job();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return false;
    const bool usable = ready(dest);
    job.printer = dest->name;
    cupsFreeDests(1, dest);
    if (!usable) {
        job = print_job{};
        return false;
    }
    job.id = cupsCreateJob(CUPS_HTTP_DEFAULT, job.printer.c_str(), "Score", 0, nullptr);
    if (job.id <= 0) {
        job = print_job{};
        return false;
    }
    job.stream = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (!job.stream || cupsStartDocument(job.stream, job.printer.c_str(), job.id, "score", CUPS_FORMAT_TEXT, 1) !=
                           HTTP_STATUS_CONTINUE) {
        abandon_job();
        return false;
    }
    return printer_send(probe);
}

bool printer_send(std::string_view bytes) {
    if (!job.stream) return false;
    if (bytes.empty()) return true;
    if (cupsWriteRequestData(job.stream, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
        abandon_job();
        return false;
    }
    return true;
}

bool printer_end_job(bool ok) {
    if (!job.stream) {
        job = print_job{};
        return false;
    }
    if (!ok) {
        abandon_job();
        return false;
    }
    const ipp_status_t status = cupsFinishDocument(job.stream, job.printer.c_str());
    close_stream();
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        abandon_job();
        return false;
    }
    const bool printed = job_printed();
    job = print_job{};
    return printed;
}
