#include "platform/terminal/printer.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

// One job at a time: created on the scheduler, its one document streamed
// over a connection of its own, so that the job can still be cancelled
// through the default connection while the document is half sent.
//
// libcups, and the crypto, Kerberos and service-discovery libraries it
// brings, is loaded only when the first job starts: a tutor that never
// prints never maps them. A libcups that cannot be loaded is a printer that
// is not ready.

namespace {

// The functions of libcups used here, looked up by name once.
struct cups_functions {
// The macro's argument is a name, which cannot stand in parentheses.
#define CUPS_FUNCTION(name) decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
#define CUPS_FUNCTIONS                  \
    CUPS_FUNCTION(cupsGetOption)        \
    CUPS_FUNCTION(cupsGetNamedDest)     \
    CUPS_FUNCTION(cupsFreeDests)        \
    CUPS_FUNCTION(cupsUser)             \
    CUPS_FUNCTION(cupsDoRequest)        \
    CUPS_FUNCTION(cupsCancelJob2)       \
    CUPS_FUNCTION(cupsCreateJob)        \
    CUPS_FUNCTION(cupsServer)           \
    CUPS_FUNCTION(cupsEncryption)       \
    CUPS_FUNCTION(cupsStartDocument)    \
    CUPS_FUNCTION(cupsWriteRequestData) \
    CUPS_FUNCTION(cupsFinishDocument)   \
    CUPS_FUNCTION(ippNewRequest)        \
    CUPS_FUNCTION(ippAddString)         \
    CUPS_FUNCTION(ippFindAttribute)     \
    CUPS_FUNCTION(ippGetInteger)        \
    CUPS_FUNCTION(ippDelete)            \
    CUPS_FUNCTION(ippPort)              \
    CUPS_FUNCTION(httpAssembleURIf)     \
    CUPS_FUNCTION(httpConnect2)         \
    CUPS_FUNCTION(httpClose)
    CUPS_FUNCTIONS
#undef CUPS_FUNCTION
};

cups_functions cups;

// Loads libcups on first use; false when it is missing or lacks a function.
// The library stays loaded for the rest of the run.
bool cups_loaded() {
    static const bool loaded = [] {
        void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        bool all = true;
#define CUPS_FUNCTION(name)                                                 \
    cups.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    all = all && cups.name != nullptr;
        CUPS_FUNCTIONS
#undef CUPS_FUNCTION
        return all;
    }();
    return loaded;
}
#undef CUPS_FUNCTIONS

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
    const char* state = cups.cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting = cups.cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    if (state && std::atoi(state) == IPP_PSTATE_STOPPED) return false;
    if (accepting && std::strcmp(accepting, "false") == 0) return false;
    return true;
}

// Whether the named printer is stopped (a backend that fails stops it).
bool printer_stopped(const std::string& name) {
    cups_dest_t* dest = cups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (!dest) return true;
    const char* state = cups.cupsGetOption("printer-state", dest->num_options, dest->options);
    const bool stopped = state && std::atoi(state) == IPP_PSTATE_STOPPED;
    cups.cupsFreeDests(1, dest);
    return stopped;
}

// The job's state as the scheduler has it; 0 when it cannot be asked.
int job_state(int id) {
    ipp_t* request = cups.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", id);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
    cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    ipp_t* response = cups.cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    int state = 0;
    if (response) {
        if (ipp_attribute_t* a = cups.ippFindAttribute(response, "job-state", IPP_TAG_ENUM))
            state = cups.ippGetInteger(a, 0);
        cups.ippDelete(response);
    }
    return state;
}

void close_stream() {
    if (job.stream) cups.httpClose(job.stream);
    job.stream = nullptr;
}

// Cuts the document off and cancels the job, so that nothing of it prints.
void abandon_job() {
    close_stream();
    if (job.id > 0) cups.cupsCancelJob2(CUPS_HTTP_DEFAULT, job.printer.c_str(), job.id, 0);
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
    if (!cups_loaded()) return false;
    cups_dest_t* dest = cups.cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return false;
    const bool usable = ready(dest);
    job.printer = dest->name;
    cups.cupsFreeDests(1, dest);
    if (!usable) {
        job = print_job{};
        return false;
    }
    job.id = cups.cupsCreateJob(CUPS_HTTP_DEFAULT, job.printer.c_str(), "Score", 0, nullptr);
    if (job.id <= 0) {
        job = print_job{};
        return false;
    }
    job.stream = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(), 1,
                                   30000, nullptr);
    if (!job.stream || cups.cupsStartDocument(job.stream, job.printer.c_str(), job.id, "score", CUPS_FORMAT_TEXT, 1) !=
                           HTTP_STATUS_CONTINUE) {
        abandon_job();
        return false;
    }
    return printer_send(probe);
}

bool printer_send(std::string_view bytes) {
    if (!job.stream) return false;
    if (bytes.empty()) return true;
    if (cups.cupsWriteRequestData(job.stream, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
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
    const ipp_status_t status = cups.cupsFinishDocument(job.stream, job.printer.c_str());
    close_stream();
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        abandon_job();
        return false;
    }
    const bool printed = job_printed();
    job = print_job{};
    return printed;
}
