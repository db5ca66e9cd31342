#include "platform/windows/win_printer.h"

#include <windows.h>

// after windows.h, which it needs
#include <winspool.h>

#include <string>
#include <vector>

// The spooler's library is loaded when the first job starts: a tutor that
// never prints never maps it (nor, under wine, libcups behind it). A spooler
// that cannot be loaded is a printer that is not ready. It comes from the
// system's folder only: the program's folder or the current one (a class
// folder pupils may write) is never searched for it.

namespace {

struct spooler_functions {
#define SPOOLER_FUNCTION(name) decltype(&::name) name = nullptr;
#define SPOOLER_FUNCTIONS                          \
    SPOOLER_FUNCTION(GetDefaultPrinterW)           \
    SPOOLER_FUNCTION(OpenPrinterW)                 \
    SPOOLER_FUNCTION(GetPrinterW)                  \
    SPOOLER_FUNCTION(EnumPrintProcessorDatatypesW) \
    SPOOLER_FUNCTION(StartDocPrinterW)             \
    SPOOLER_FUNCTION(StartPagePrinter)             \
    SPOOLER_FUNCTION(WritePrinter)                 \
    SPOOLER_FUNCTION(EndPagePrinter)               \
    SPOOLER_FUNCTION(EndDocPrinter)                \
    SPOOLER_FUNCTION(SetJobW)                      \
    SPOOLER_FUNCTION(ClosePrinter)
    SPOOLER_FUNCTIONS
#undef SPOOLER_FUNCTION
};

spooler_functions spool;

bool spooler_loaded() {
    static const bool loaded = [] {
        HMODULE library = LoadLibraryExW(L"winspool.drv", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        // A Windows 7 without the update that brought the flag refuses it:
        // the full path in the system's folder then.
        if (!library && GetLastError() == ERROR_INVALID_PARAMETER) {
            wchar_t folder[MAX_PATH] = {};
            const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
            if (length > 0 && length < MAX_PATH - 16)
                library = LoadLibraryExW((std::wstring(folder) + L"\\winspool.drv").c_str(), nullptr, 0);
        }
        if (!library) return false;
        bool all = true;
#define SPOOLER_FUNCTION(name)                                                                                      \
    spool.name = reinterpret_cast<decltype(&::name)>(reinterpret_cast<void (*)()>(GetProcAddress(library, #name))); \
    all = all && spool.name != nullptr;
        SPOOLER_FUNCTIONS
#undef SPOOLER_FUNCTION
        return all;
    }();
    return loaded;
}
#undef SPOOLER_FUNCTIONS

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
    spool.GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return {};
    std::wstring name(size, L'\0');
    if (!spool.GetDefaultPrinterW(name.data(), &size)) return {};
    name.resize(wcslen(name.c_str()));
    return name;
}

// What the spooler tells of the printer: whether it is ready, and its print processor.
struct printer_state {
    bool ready = true;  // a spooler that tells nothing: try the job
    std::wstring processor = L"WinPrint";
};

printer_state state_of(HANDLE printer) {
    printer_state state;
    DWORD size = 0;
    spool.GetPrinterW(printer, 2, nullptr, 0, &size);
    if (size == 0) return state;
    std::vector<BYTE> buffer(size);
    if (!spool.GetPrinterW(printer, 2, buffer.data(), size, &size)) return state;
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    state.ready = !(info->Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) && (info->Status & not_ready) == 0;
    if (info->pPrintProcessor && *info->pPrintProcessor) state.processor = info->pPrintProcessor;
    return state;
}

// Plain text goes as TEXT where the print processor takes it (it then lays
// the text out on any printer, also one that needs a page description), and
// as RAW bytes elsewhere (wine's spooler hands those to CUPS as they are).
bool takes_text(std::wstring processor) {
    DWORD needed = 0, count = 0;
    spool.EnumPrintProcessorDatatypesW(nullptr, processor.data(), 1, nullptr, 0, &needed, &count);
    if (needed == 0) return false;
    std::vector<BYTE> buffer(needed);
    if (!spool.EnumPrintProcessorDatatypesW(nullptr, processor.data(), 1, buffer.data(), needed, &needed, &count))
        return false;
    const auto* types = reinterpret_cast<const DATATYPES_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
        if (types[i].pName && wcscmp(types[i].pName, L"TEXT") == 0) return true;
    return false;
}

void abandon_job() {
    if (job.printer) {
        if (job.id) spool.SetJobW(job.printer, job.id, 0, nullptr, JOB_CONTROL_DELETE);
        if (job.page_open) spool.EndPagePrinter(job.printer);
        if (job.id) spool.EndDocPrinter(job.printer);
        spool.ClosePrinter(job.printer);
    }
    job = print_job{};
}

}  // namespace

bool win_printer_start_job(std::string_view probe) {
    if (job.printer) abandon_job();
    if (!spooler_loaded()) return false;
    std::wstring name = default_printer();
    if (name.empty()) return false;
    if (!spool.OpenPrinterW(name.data(), &job.printer, nullptr)) {
        job = print_job{};
        return false;
    }
    const printer_state state = state_of(job.printer);
    if (!state.ready) {
        abandon_job();
        return false;
    }
    wchar_t document[] = L"Score";
    std::wstring datatype = takes_text(state.processor) ? L"TEXT" : L"RAW";
    DOC_INFO_1W doc{document, nullptr, datatype.data()};
    job.id = spool.StartDocPrinterW(job.printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (job.id == 0) {
        abandon_job();
        return false;
    }
    job.page_open = spool.StartPagePrinter(job.printer) != 0;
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
        if (!spool.WritePrinter(job.printer, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                                &written) ||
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
    const bool page = spool.EndPagePrinter(job.printer) != 0;
    job.page_open = false;
    const bool done = spool.EndDocPrinter(job.printer) != 0;
    job.id = 0;
    spool.ClosePrinter(job.printer);
    job = print_job{};
    return page && done;
}
