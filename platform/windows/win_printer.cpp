#include "platform/windows/win_printer.h"

#include <windows.h>
#include <winspool.h>

#include <string>
#include <vector>

namespace {

// The spooler's states in which a job would not print.
constexpr DWORD not_ready = PRINTER_STATUS_PAUSED | PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE |
                            PRINTER_STATUS_NOT_AVAILABLE | PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_USER_INTERVENTION |
                            PRINTER_STATUS_DOOR_OPEN | PRINTER_STATUS_NO_TONER | PRINTER_STATUS_PAPER_JAM;

struct print_job {
    HANDLE printer = nullptr;
    DWORD id = 0;
    bool page_open = false;
};
print_job job;

std::wstring default_printer() {
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return {};
    std::wstring name(size, L'\0');
    if (!GetDefaultPrinterW(name.data(), &size)) return {};
    name.resize(wcslen(name.c_str()));
    return name;
}

bool printer_ready(HANDLE printer) {
    DWORD size = 0;
    GetPrinterW(printer, 2, nullptr, 0, &size);
    if (size == 0) return true;  // a spooler that tells nothing: try the job
    std::vector<BYTE> buffer(size);
    if (!GetPrinterW(printer, 2, buffer.data(), size, &size)) return true;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    if (info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) return false;
    return (info->Status & not_ready) == 0;
}

void abandon_job() {
    if (job.printer) {
        if (job.id) SetJobW(job.printer, job.id, 0, nullptr, JOB_CONTROL_DELETE);
        if (job.page_open) EndPagePrinter(job.printer);
        if (job.id) EndDocPrinter(job.printer);
        ClosePrinter(job.printer);
    }
    job = print_job{};
}

}  // namespace

bool win_printer_start_job(std::string_view probe) {
    if (job.printer) abandon_job();
    std::wstring name = default_printer();
    if (name.empty()) return false;
    if (!OpenPrinterW(name.data(), &job.printer, nullptr)) {
        job = print_job{};
        return false;
    }
    if (!printer_ready(job.printer)) {
        abandon_job();
        return false;
    }
    // Plain text: the print processor lays it out on printers that need a
    // page description.
    wchar_t document[] = L"Score";
    wchar_t datatype[] = L"TEXT";
    DOC_INFO_1W doc{document, nullptr, datatype};
    job.id = StartDocPrinterW(job.printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (job.id == 0) {
        abandon_job();
        return false;
    }
    job.page_open = StartPagePrinter(job.printer) != 0;
    if (!job.page_open) {
        abandon_job();
        return false;
    }
    return win_printer_send(probe);
}

bool win_printer_send(std::string_view bytes) {
    if (!job.printer) return false;
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WritePrinter(job.printer, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written) ||
            written == 0) {
            abandon_job();
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool win_printer_end_job(bool ok) {
    if (!job.printer) return false;
    if (!ok) {
        abandon_job();
        return false;
    }
    const bool page = EndPagePrinter(job.printer) != 0;
    job.page_open = false;
    const bool done = EndDocPrinter(job.printer) != 0;
    job.id = 0;
    ClosePrinter(job.printer);
    job = print_job{};
    return page && done;
}
