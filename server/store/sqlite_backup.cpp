// Copies of the SQLite database by SQLite's online backup: the copy is read
// in one read transaction, so it is the database as one moment saw it while
// pupils keep writing (WAL lets them), and it is written to a file of its own
// that becomes the named one only when complete.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "server/store/class_store.h"

namespace server {

namespace {

struct closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using database = std::unique_ptr<sqlite3, closer>;

[[noreturn]] void fail(const std::string& what) { throw store_error(store_error::kind::other, what); }

database open(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    database held(db);
    if (opened != SQLITE_OK) fail(path + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(opened)));
    sqlite3_busy_timeout(db, 5000);
    return held;
}

// The first column of the first row of `query`, or nothing.
std::optional<std::string> single(sqlite3* db, const char* query) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) != SQLITE_OK) return std::nullopt;
    std::optional<std::string> value;
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL)
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    return value;
}

void copy(sqlite3* from, sqlite3* to, const std::string& what) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) fail(what + ": " + sqlite3_errmsg(to));
    // All pages in one step: one read transaction, one moment of the source.
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) fail(what + ": " + sqlite3_errstr(stepped));
}

std::string database_path(const std::string& folder) {
    return (std::filesystem::path(folder) / "tutor-server.sqlite").string();
}

}  // namespace

void backup_sqlite_store(const std::string& folder, const std::string& file) {
    const std::string source_path = database_path(folder);
    if (!std::filesystem::exists(source_path)) fail("no class server's database in " + folder);
    database source = open(source_path, SQLITE_OPEN_READWRITE);
    const std::string part = file + ".part";
    std::remove(part.c_str());
    {
        // Pupils' names and results: the copy is for its owner alone.
        const mode_t old_mask = umask(077);
        database target = open(part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        umask(old_mask);
        copy(source.get(), target.get(), "backup to " + file);
        // One file, without a -wal beside it, to copy elsewhere as it is.
        if (single(target.get(), "PRAGMA journal_mode=DELETE").value_or("") != "delete")
            fail(file + ": " + sqlite3_errmsg(target.get()));
    }
    std::error_code error;
    std::filesystem::rename(part, file, error);
    if (error) {
        std::remove(part.c_str());
        fail(file + ": " + error.message());
    }
}

void restore_sqlite_store(const std::string& file, const std::string& folder) {
    if (!std::filesystem::exists(file)) fail(file + ": no such file");
    database source = open(file, SQLITE_OPEN_READONLY);
    if (single(source.get(), "PRAGMA quick_check").value_or("") != "ok") fail(file + " is not a whole SQLite database");
    if (!single(source.get(), "SELECT count(*) FROM settings WHERE key = 'teacher' OR key = 'schema steps'"))
        fail(file + " is not a class server's database");
    const std::size_t steps =
        std::stoul(single(source.get(), "SELECT value FROM settings WHERE key = 'schema steps'").value_or("0"));
    if (steps > schema_step_count())
        fail(file + " was made by a newer tutor-server (schema step " + std::to_string(steps) + ", this one knows " +
             std::to_string(schema_step_count()) + "); restore it with that tutor-server");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) fail(folder + ": " + error.message());
    const mode_t old_mask = umask(077);
    database target = open(database_path(folder), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    umask(old_mask);
    copy(source.get(), target.get(), "restore into " + folder);
}

}  // namespace server
