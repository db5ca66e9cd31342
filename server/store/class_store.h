// Where the server keeps its classes: one interface, with SQLite (a file
// beside the server, WAL) and PostgreSQL under it (sql_class_store over a
// connection of either kind). Every change is one transaction; a result is
// merged into the table in the transaction that stores its line.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/rules/class_access.h"
#include "server/rules/class_export.h"
#include "server/rules/record_rules.h"
#include "server/rules/table_rules.h"

namespace server {

// A failure of the database, in the terms the server answers with.
class store_error : public std::runtime_error {
   public:
    enum class kind { busy, full, other };
    store_error(kind what, const std::string& message) : std::runtime_error(message), what_(what) {}
    kind which() const { return what_; }

   private:
    kind what_;
};

struct class_row {
    std::int64_t id = 0;
    std::string name;
    std::string key;                // the random part of the class's link (class_access.h)
    int day_end = default_day_end;  // when the pupils' sessions end, minutes after local midnight
    std::int64_t teacher_id = 0;    // the teacher whose class it is
    bool archived = false;          // kept, read-only, out of the lists
    // Games played away from the server (no game it issued) enter the
    // class's table too; off unless the teacher allows them.
    bool away_results = false;
};

// A game issued to a pupil when it began: the seed its problems are drawn
// from and when, by the server's clock; used by one result only.
struct game_row {
    std::string id;
    std::int64_t class_id = 0;
    std::int64_t pupil_id = 0;
    std::uint32_t seed = 0;
    std::int64_t issued_ms = 0;  // ms since 1970
    bool used = false;
};

struct teacher_row {
    std::int64_t id = 0;
    std::string name;
    std::string password_hash;
    bool administrator = false;  // adds and removes teachers, sees every class
};

struct pupil_row {
    std::int64_t id = 0;
    std::string name;
    std::string code;
};

struct session_row {
    std::string kind;  // "teacher" or "pupil"
    std::int64_t class_id = 0;
    std::int64_t pupil_id = 0;
    std::string csrf;
    std::int64_t expires = 0;  // seconds since 1970
    std::int64_t teacher_id = 0;
};

class class_store {
   public:
    virtual ~class_store() = default;

    // Teachers, each with a password of their own. A teacher's name is
    // found in any letter case and is taken once in any letter case.
    virtual std::vector<teacher_row> teachers() = 0;
    virtual std::optional<teacher_row> find_teacher(const std::string& name) = 0;
    virtual std::optional<teacher_row> teacher(std::int64_t id) = 0;
    // nullopt when the name is taken.
    virtual std::optional<teacher_row> add_teacher(const std::string& name, const std::string& password_hash,
                                                   bool administrator) = 0;
    virtual void set_teacher_password(std::int64_t teacher_id, const std::string& password_hash) = 0;
    // Removes the teacher and their sessions; their classes become `heir`'s.
    virtual void remove_teacher(std::int64_t teacher_id, std::int64_t heir) = 0;
    // tutor-server --init: the first administrator is made as `name`, or,
    // when there is one, its password is set anew (its name kept).
    virtual teacher_row init_administrator(const std::string& name, const std::string& password_hash) = 0;

    // A new class of the teacher's with its pupils and a table, and a new
    // random key; nullopt when the name is taken, in any letter case.
    virtual std::optional<class_row> create_class(const std::string& name, const std::vector<pupil_entry>& pupils,
                                                  const class_table& table, const std::vector<record_row>& records,
                                                  std::int64_t teacher_id) = 0;
    // The class of that name in any letter case.
    virtual std::optional<class_row> find_class(const std::string& name) = 0;
    virtual std::optional<class_row> class_by_id(std::int64_t class_id) = 0;
    // Every class, archived ones too, by name.
    virtual std::vector<class_row> classes() = 0;
    virtual void set_archived(std::int64_t class_id, bool archived) = 0;
    // Removes the class with all that is kept of it: pupils, sessions,
    // tables, records, in one transaction.
    virtual void delete_class(std::int64_t class_id) = 0;

    virtual std::vector<pupil_row> pupils(std::int64_t class_id) = 0;
    // nullopt when the class has a pupil of that name.
    virtual std::optional<pupil_row> add_pupil(std::int64_t class_id, const pupil_entry& pupil) = 0;
    // The pupil's new name goes with their records and table entries; false
    // when another pupil of the class has it.
    virtual bool rename_pupil(std::int64_t class_id, const pupil_row& pupil, const std::string& name) = 0;
    // A new code: the old one no longer signs in, and the pupil's sessions end.
    virtual void set_pupil_code(std::int64_t class_id, std::int64_t pupil_id, const std::string& code) = 0;

    // Sessions are kept by the hash of their token, never the token.
    virtual void add_session(const std::string& token_hash, const session_row& session) = 0;
    virtual std::optional<session_row> find_session(const std::string& token_hash, std::int64_t now) = 0;
    virtual void remove_session(const std::string& token_hash) = 0;
    // Signs every pupil of the class out; the number of sessions ended.
    virtual std::size_t remove_pupil_sessions(std::int64_t class_id) = 0;
    // The end of the pupils' day (minutes after local midnight) for the sessions begun from now on.
    virtual void set_day_end(std::int64_t class_id, int day_end) = 0;
    // Whether games played away from the server enter the class's table.
    virtual void set_away_results(std::int64_t class_id, bool allowed) = 0;

    // A game issued: kept until its result uses it (the games issued more
    // than a day before are forgotten meanwhile, and a pupil's unused games
    // beyond the newest `unused_games_kept`, the oldest first).
    static constexpr int unused_games_kept = 5;
    virtual void add_game(const game_row& game) = 0;
    virtual std::optional<game_row> find_game(const std::string& id) = 0;

    // Failed sign-ins, kept here so that every server on one database (and a
    // server started again) counts the same ones. The times (ms since 1970)
    // of the failures of `key` in `scope` after `since_ms`.
    virtual std::vector<std::int64_t> failures(const std::string& scope, const std::string& key,
                                               std::int64_t since_ms) = 0;
    // Notes one, and forgets every failure at or before `forget_ms`.
    virtual void add_failure(const std::string& scope, const std::string& key, std::int64_t at_ms,
                             std::int64_t forget_ms) = 0;
    // Forgets the failures of `key` in `scope` (the teacher unlocks a name),
    // of every key in it when `key` is empty.
    virtual void forget_failures(const std::string& scope, const std::string& key) = 0;

    // A text that changes whenever a record line or the table of the class
    // is stored (on any server of the database): the teacher's live page
    // compares it.
    virtual std::string change_mark(std::int64_t class_id) = 0;
    virtual class_table read_table(std::int64_t class_id) = 0;
    enum class write_result {
        written,
        moved_on,       // the version is no longer the one read: nothing written
        already_stored  // a row's line id is stored already: this was written before, nothing written now
    };
    // Writes the table and appends the rows when the table's version is still
    // `version`, in one transaction.
    virtual write_result write_table(std::int64_t class_id, std::int64_t version, const class_table& table,
                                     const std::vector<record_row>& rows) = 0;
    // What storing a pupil's result did.
    struct result_stored {
        bool stored = false;     // false: a line of this id was stored before, and nothing is now
        bool game_used = false;  // the game it names was used by another result: nothing stored
        int place = 0;           // where the game got into the table (1-10); 0 when it did not
        class_table table;       // the class's table after it
    };
    // Stores the row and, for a finished game, merges its player into the
    // current table by the game's own merge, in one transaction with the
    // table's row locked: a line whose id (with its account) is stored
    // already changes nothing, however often it comes. With `game_id` the
    // game it names is used in the same transaction (once: a game used
    // before stores nothing). A row played away from the server
    // (`row.away`) enters the table only where the class allows it.
    virtual result_stored record_result(std::int64_t class_id, const record_row& row,
                                        const std::string& game_id = {}) = 0;
    // Starts the class's table anew, keeping the old one; undo brings back the
    // one before the last reset (false when there is none).
    virtual void reset_table(std::int64_t class_id, const class_table& fresh) = 0;
    virtual bool undo_reset(std::int64_t class_id) = 0;

    // The number of rows stored: a row whose line id (with its account) is
    // stored already is left out.
    virtual std::size_t append_records(std::int64_t class_id, const std::vector<record_row>& rows) = 0;
    // Oldest first by their own dates, each with when it came in (record_row::arrived);
    // of one account when `account` is given.
    virtual std::vector<record_row> records(std::int64_t class_id, const std::optional<std::string>& account) = 0;
    // Removes the pupil, their sessions, their records and their entries in
    // the table and in the tables kept for undo (those below move up), in one
    // transaction; on SQLite the deleted bytes are overwritten and the log is
    // written into the database and emptied at once, so that no file keeps them.
    virtual void delete_pupil(std::int64_t class_id, const pupil_row& pupil) = 0;
};

// How long the store lets the database take: a statement that runs longer is
// cut off (SQLite's progress handler, PostgreSQL's statement_timeout; a writer
// on SQLite waits as long for the lock), and a request that finds none of the
// store's connections free within `database_wait` is not served; both are
// answered busy (503), so a database that hangs never holds a request long.
struct store_limits {
    std::chrono::milliseconds statement_time{5000};
    std::chrono::milliseconds database_wait{3000};
};

// Opens (and makes) the store: a folder for SQLite, or a postgresql:// address.
std::unique_ptr<class_store> open_sqlite_store(const std::string& folder, const store_limits& limits = {});
std::unique_ptr<class_store> open_postgres_store(const std::string& address, const store_limits& limits = {});

// How many steps of upgrade the schema has had since its first form: a
// database that has had more was upgraded by a newer server.
std::size_t schema_step_count();

// The SQLite database of `folder` copied to `file` while the server serves
// it (one consistent moment, a single file of mode 0600), and a copy brought
// back into `folder` with the server stopped, after checking that it is a
// class server's database that this server can read. Throw store_error.
void backup_sqlite_store(const std::string& folder, const std::string& file);
void restore_sqlite_store(const std::string& file, const std::string& folder);

}  // namespace server
