// The table of the best players in the browser: the file pfile.dat in the
// folder /tutor of Emscripten's file system, kept in the page's IndexedDB
// (IDBFS), with the record of every game, exercise run and quiz beside it
// in pfile.csv, as the other editions keep theirs.
//
// Every read and every change first reloads the folder from IndexedDB, and
// a change is written back to it before it counts as done, so that two tabs
// (or a reload) always see the last saved table. The Web Locks API holds
// one lock for the table across all tabs of the page's origin around
// reload, read, change, write and flush; where the browser has no such
// lock (a page served over plain http from another machine) the change
// runs without it.
#pragma once

#include <string>

#include "kit/store.h"

namespace web {

inline constexpr const char* table_path = "/tutor/pfile.dat";
inline constexpr const char* record_path = "/tutor/pfile.csv";

class web_store : public kit::table_store {
   public:
    std::string name() const override { return "pfile.dat"; }
    // One lock for all tabs, which waits and is never busy; no old copy (the
    // page's teacher's tools keep those), and the record.
    kit::store_capabilities capabilities() const override { return {false, false, true}; }
    kit::store_result update(const change_fn& change, const kit::update_request& request = {}) override;
    // The line goes to IndexedDB with the record, under the table's lock;
    // a browser that refuses it gets nothing shown (the line under the
    // screen already says when it keeps nothing).
    kit::store_result append_record(const std::string& line, const std::string& header) override;
};

// Mounts the table's folder on IndexedDB and loads it. Returns an empty text,
// or the reason the browser keeps no files for the page.
std::string open_table_folder();

// The folder's lock across all tabs of the page's origin, for one read or
// change of a file in it (not taken twice: it is not held again inside).
class folder_lock {
   public:
    folder_lock();
    ~folder_lock();
    folder_lock(const folder_lock&) = delete;
    folder_lock& operator=(const folder_lock&) = delete;
};

// Loads the folder from IndexedDB (`from_store`) or writes it there; an
// empty text, or the reason it failed.
std::string sync_table_folder(bool from_store);

}  // namespace web
