/*
 * Opens the record through the table's own calls, reads it whole and closes it, turning each way
 * this can end into one result: absent, failed with a reason, or text.
 */
#include "platform/common/record_file.h"

namespace table_files {

record_text read_record_file(os_calls& os, const std::string& path) {
    record_text record;
    const opened found = os.open_table({path, false}, true);
    if (found.kind == opened::missing) {
        record.found = false;
        return record;
    }
    if (found.kind != opened::file) {
        std::string reason = found.kind == opened::busy ? "it is in use by another program" : found.why.reason;
        // What the name leads to, said for a record rather than a table.
        const std::string table_words = ", not a table file";
        // Strictly longer, so the subtraction can't wrap below zero and a reason is never cut to
        // nothing: "a folder, not a table file" becomes "a folder".
        if (reason.size() > table_words.size() &&
            reason.compare(reason.size() - table_words.size(), table_words.size(), table_words) == 0)
            reason.resize(reason.size() - table_words.size());
        // Never left empty, since an empty failure means the record was read.
        record.failure = reason.empty() ? "it cannot be opened" : reason;
        record.denied = found.kind == opened::busy || found.why.fault == kit::store_fault::access_denied;
        return record;
    }
    const maybe_failure failed = os.read_whole(found.ref, record.text);
    // Closed before the failure is looked at, so both ways out release it.
    os.close(found.ref);
    if (failed) {
        record.failure = failed->reason.empty() ? "it cannot be read" : failed->reason;
        record.denied = failed->fault == kit::store_fault::access_denied;
        // Drops whatever part was read before the failure.
        record.text.clear();
    }
    return record;
}

}  // namespace table_files
