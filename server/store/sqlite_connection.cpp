// SQLite: one database file on local disk in WAL mode, each statement
// prepared once per connection. A writer waits as long as a statement may
// run for the lock, then the store answers busy; a statement that runs past
// that time is interrupted and answered busy as well.
#include <sqlite3.h>

#include <chrono>
#include <map>

#include "server/store/class_store.h"
#include "server/store/sql_connection.h"

namespace server {

namespace {

[[noreturn]] void fail(sqlite3* db, int code) {
    const int primary = code & 0xFF;
    const std::string message = std::string("SQLite: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_INTERRUPT)
        throw store_error(store_error::kind::busy, message);
    if (primary == SQLITE_FULL) throw store_error(store_error::kind::full, message);
    throw store_error(store_error::kind::other, message);
}

class sqlite_connection : public sql_connection {
   public:
    sqlite_connection(const std::string& path, std::chrono::milliseconds statement_time)
        : statement_time_(statement_time) {
        const int opened = sqlite3_open_v2(path.c_str(), &db_,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (opened != SQLITE_OK) {
            const std::string message = std::string("SQLite: ") + path + ": " + sqlite3_errstr(opened);
            sqlite3_close(db_);
            db_ = nullptr;
            throw store_error(store_error::kind::other, message);
        }
        sqlite3_busy_timeout(db_, static_cast<int>(statement_time_.count()));
        sqlite3_progress_handler(db_, 10000, past_deadline, this);
        sqlite3_extended_result_codes(db_, 1);
        // WAL: readers never wait for the writer; FULL: a commit is on disk
        // before it is answered, so a pupil's saved game survives a power cut.
        // secure_delete: what is deleted is overwritten with zeros, in the
        // database file and in the log.
        for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", "PRAGMA foreign_keys=ON",
                                   "PRAGMA secure_delete=ON"})
            run(pragma, {});
    }
    ~sqlite_connection() override {
        for (auto& [text, statement] : prepared_) sqlite3_finalize(statement);
        sqlite3_close(db_);
    }

    std::vector<sql_row> run(const std::string& statement, const std::vector<std::string>& params) override {
        deadline_ = std::chrono::steady_clock::now() + statement_time_;
        sqlite3_stmt* prepared = prepare(statement);
        sqlite3_reset(prepared);
        sqlite3_clear_bindings(prepared);
        for (std::size_t k = 0; k < params.size(); ++k) {
            const std::string name = "$" + std::to_string(k + 1);
            const int index = sqlite3_bind_parameter_index(prepared, name.c_str());
            if (index == 0) continue;
            const int bound = sqlite3_bind_text(prepared, index, params[k].data(), static_cast<int>(params[k].size()),
                                                SQLITE_TRANSIENT);
            if (bound != SQLITE_OK) fail(db_, bound);
        }
        std::vector<sql_row> rows;
        for (;;) {
            const int step = sqlite3_step(prepared);
            if (step == SQLITE_DONE) break;
            if (step != SQLITE_ROW) {
                sqlite3_reset(prepared);
                fail(db_, step);
            }
            sql_row row;
            const int columns = sqlite3_column_count(prepared);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(prepared, c) == SQLITE_NULL) {
                    row.emplace_back();
                    continue;
                }
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(prepared, c));
                row.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(prepared, c))));
            }
            rows.push_back(std::move(row));
        }
        sqlite3_reset(prepared);
        return rows;
    }

    void transaction(const std::function<void()>& work) override {
        // Outside the try, since a failed BEGIN leaves nothing to roll back. Calls cannot be
        // nested: SQLite rejects a BEGIN inside an open transaction.
        run("BEGIN IMMEDIATE", {});
        try {
            work();
            run("COMMIT", {});
        } catch (...) {
            // Also reached when COMMIT fails. Plain sqlite3_exec does not throw, so the caller
            // gets the first exception and not one from the rollback.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    bool is_postgres() const override { return false; }

    void forget_deleted() override {
        // TRUNCATE waits (the busy timeout) for readers of the log's older
        // frames; the first column is 1 when it could not end.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::vector<sql_row> done = run("PRAGMA wal_checkpoint(TRUNCATE)", {});
            if (!done.empty() && done[0][0] == std::optional<std::string>("0")) return;
        }
        throw store_error(store_error::kind::busy, "SQLite: the log could not be written into the database");
    }

   private:
    // Called by SQLite now and then while a statement runs: non-zero
    // interrupts it.
    static int past_deadline(void* self) {
        return std::chrono::steady_clock::now() > static_cast<sqlite_connection*>(self)->deadline_ ? 1 : 0;
    }

    // The exact text is the key, so values belong in the parameters: text with values written into
    // it would add a new entry for each value. A failed prepare stores nothing.
    sqlite3_stmt* prepare(const std::string& statement) {
        auto found = prepared_.find(statement);
        if (found != prepared_.end()) return found->second;
        sqlite3_stmt* prepared = nullptr;
        const int made =
            sqlite3_prepare_v2(db_, statement.c_str(), static_cast<int>(statement.size()), &prepared, nullptr);
        if (made != SQLITE_OK) fail(db_, made);
        prepared_.emplace(statement, prepared);
        return prepared;
    }

    std::chrono::milliseconds statement_time_;
    std::chrono::steady_clock::time_point deadline_{};
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> prepared_;
};

}  // namespace

std::unique_ptr<sql_connection> open_sqlite_connection(const std::string& path,
                                                       std::chrono::milliseconds statement_time) {
    return std::make_unique<sqlite_connection>(path, statement_time);
}

}  // namespace server
