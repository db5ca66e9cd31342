// The class store over SQL, the same statements for SQLite and PostgreSQL
// (only the schema's key columns differ). Every statement is prepared with
// parameters; nothing from outside is ever put into the SQL text.
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "server/rules/class_rules.h"
#include "server/rules/result_rules.h"
#include "server/store/class_store.h"
#include "server/store/sql_connection.h"

namespace server {

namespace {

// The first form of the schema; later columns and tables come from schema_steps, which run after
// it and expect these tables as they stand here. The constructor cuts this text at each semicolon,
// so a statement may not hold one inside it, and the last one needs its own.
std::string schema(bool postgres) {
    const std::string key = postgres ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    return "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS classes (id " +
           key +
           ", name TEXT NOT NULL UNIQUE);"
           "CREATE TABLE IF NOT EXISTS pupils (id " +
           key +
           ", class_id BIGINT NOT NULL REFERENCES classes(id),"
           " name TEXT NOT NULL, code TEXT NOT NULL, UNIQUE (class_id, name));"
           "CREATE TABLE IF NOT EXISTS sessions (token_hash TEXT PRIMARY KEY, kind TEXT NOT NULL,"
           " class_id BIGINT NOT NULL, pupil_id BIGINT NOT NULL, csrf TEXT NOT NULL, expires BIGINT NOT NULL);"
           "CREATE TABLE IF NOT EXISTS score_tables (id " +
           key +
           ", class_id BIGINT NOT NULL REFERENCES classes(id),"
           " generation BIGINT NOT NULL, version BIGINT NOT NULL, bytes TEXT NOT NULL, accounts TEXT NOT NULL,"
           " is_current INTEGER NOT NULL);"
           "CREATE INDEX IF NOT EXISTS score_tables_current ON score_tables (class_id, is_current);"
           "CREATE TABLE IF NOT EXISTS records (id " +
           key +
           ", class_id BIGINT NOT NULL REFERENCES classes(id),"
           " account TEXT NOT NULL, date TEXT NOT NULL, time TEXT NOT NULL, name TEXT NOT NULL,"
           " right_answers INTEGER NOT NULL, score INTEGER NOT NULL, seconds INTEGER NOT NULL, kind TEXT NOT NULL,"
           " item INTEGER NOT NULL, asked INTEGER NOT NULL, helps INTEGER NOT NULL, ended TEXT NOT NULL);"
           "CREATE INDEX IF NOT EXISTS records_account ON records (class_id, account);"
           "CREATE TABLE IF NOT EXISTS signin_failures (scope TEXT NOT NULL, key TEXT NOT NULL, at_ms BIGINT NOT NULL);"
           "CREATE INDEX IF NOT EXISTS signin_failures_key ON signin_failures (scope, key, at_ms);"
           "CREATE INDEX IF NOT EXISTS signin_failures_at ON signin_failures (at_ms);";
}

// What came after the first release of the schema, each step run once: the
// settings table keeps how many have run. "{key}" stands for the key column
// of the back end.
const char* const schema_steps[] = {
    // The id a client gives a record line, unique per pupil (lines without one are NULL, never equal).
    "ALTER TABLE records ADD COLUMN line_id TEXT",
    "CREATE UNIQUE INDEX IF NOT EXISTS records_line_id ON records (class_id, account, line_id)",
    // One current table per class. Resets at once could leave several before
    // this: the newest of them stays current, the others are kept as old ones.
    ("UPDATE score_tables SET is_current = 0 WHERE is_current = 1 AND id <> (SELECT MAX(newest.id) FROM score_tables"
     " newest WHERE newest.class_id = score_tables.class_id AND newest.is_current = 1)"),
    "CREATE UNIQUE INDEX IF NOT EXISTS score_tables_one_current ON score_tables (class_id) WHERE is_current = 1",
    // The random key of a class's link (given to the classes of before when the store opens), and when
    // its pupils' sessions end (minutes after the server's local midnight).
    "ALTER TABLE classes ADD COLUMN class_key TEXT",
    "ALTER TABLE classes ADD COLUMN day_end INTEGER NOT NULL DEFAULT 1020",
    // Teachers, each with a password; a class is one teacher's; a class is archived.
    ("CREATE TABLE teachers (id {key}, name TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,"
     " is_admin INTEGER NOT NULL)"),
    "ALTER TABLE classes ADD COLUMN teacher_id BIGINT NOT NULL DEFAULT 0",
    "ALTER TABLE classes ADD COLUMN archived INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE sessions ADD COLUMN teacher_id BIGINT NOT NULL DEFAULT 0",
    // The one password of before is the administrator's, and every class theirs.
    "DELETE FROM sessions WHERE kind = 'teacher'",
    "INSERT INTO teachers (name, password_hash, is_admin) SELECT 'admin', value, 1 FROM settings WHERE key = 'teacher'",
    "UPDATE classes SET teacher_id = COALESCE((SELECT MIN(id) FROM teachers), 0)",
    "DELETE FROM settings WHERE key = 'teacher'",
    // A problem answered: the problem as shown and the answer as typed (empty on other lines).
    "ALTER TABLE records ADD COLUMN problem TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE records ADD COLUMN answer TEXT NOT NULL DEFAULT ''",
    // The newest record line of a class, found at once for the teacher's live page.
    "CREATE INDEX IF NOT EXISTS records_class_newest ON records (class_id, id)",
    // When the server took a pupil's line in (its local time), beside the line's own date.
    "ALTER TABLE records ADD COLUMN arrived TEXT NOT NULL DEFAULT ''",
    // The games the server issued (their problems' seed, when, by its clock; used by one result), a
    // line of a game played away from the server, and whether a class's table takes such games.
    ("CREATE TABLE games (id TEXT PRIMARY KEY, class_id BIGINT NOT NULL, pupil_id BIGINT NOT NULL,"
     " seed BIGINT NOT NULL, issued_ms BIGINT NOT NULL, used INTEGER NOT NULL DEFAULT 0)"),
    "CREATE INDEX IF NOT EXISTS games_issued ON games (issued_ms)",
    "ALTER TABLE records ADD COLUMN away INTEGER NOT NULL DEFAULT 0",
    "ALTER TABLE classes ADD COLUMN away_results INTEGER NOT NULL DEFAULT 0",
};

// randombytes_uniform gives an even spread below the bound, without the bias of a plain remainder.
// It relies on sodium_init, which the store's constructor calls before a key is made.
std::string new_class_key() {
    return make_class_key([](std::uint32_t bound) { return randombytes_uniform(bound); });
}

// Puts the back end's key column in place of the first "{key}", five characters long; a step
// without one comes back unchanged. A step that made two tables would keep its second mark, so
// each table needs a step of its own.
std::string step_text(const char* step, const std::string& key) {
    std::string text = step;
    if (const std::size_t at = text.find("{key}"); at != std::string::npos) text.replace(at, 5, key);
    return text;
}

// Thrown inside a transaction to roll it back: a line was stored before.
struct stored_before {};

// Fields arrive as text from either database. NULL reads as 0, so a caller for whom NULL differs
// from 0 tests the field first, as class_of does for day_end; text that is no number makes
// std::stoll throw.
std::int64_t number(const std::optional<std::string>& field) { return field ? std::stoll(*field) : 0; }
// For columns whose values fit an int, such as scores, seconds and counts; ids and times in
// milliseconds go through number.
int small(const std::optional<std::string>& field) { return static_cast<int>(number(field)); }
// NULL and an empty text look the same afterwards: a record line without an id, kept as NULL,
// comes back with an empty line_id.
std::string text(const std::optional<std::string>& field) { return field.value_or(""); }

// How many of the schema's steps the database has had (none before its
// first start). A database that a newer server has upgraded may hold what
// this one would misread or lose: it is left as it is.
std::size_t steps_done(sql_connection& db) {
    // The catalogue is asked first because a SELECT from a table that does not exist is an error,
    // and on PostgreSQL an error inside the constructor's transaction would spoil the rest of it.
    const char* settings_exists = db.is_postgres()
                                      ? "SELECT count(*) FROM information_schema.tables"
                                        " WHERE table_schema = current_schema() AND table_name = 'settings'"
                                      : "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'settings'";
    // count(*) gives one row whatever it counts, so the first field can be read without a test for
    // an empty result.
    if (number(db.run(settings_exists, {})[0][0]) == 0) return 0;
    // A settings table without this row is a database of the first form: it counts as 0 steps, and
    // the whole list is then run on it.
    auto done = db.run("SELECT value FROM settings WHERE key = 'schema steps'", {});
    const std::size_t steps = done.empty() ? 0 : static_cast<std::size_t>(number(done[0][0]));
    if (steps > std::size(schema_steps))
        throw store_error(store_error::kind::other,
                          "the database was upgraded by a newer tutor-server (schema step " + std::to_string(steps) +
                              ", this one knows " + std::to_string(std::size(schema_steps)) +
                              "): start that tutor-server again, or restore a backup made before the upgrade");
    return steps;
}

// The position in the list is the place in the table, so empty accounts are written too: the text
// holds one string for each entry, and accounts_of reads them back by index.
std::string accounts_json(const entry_accounts& accounts) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& account : accounts) list.push_back(account);
    return list.dump();
}

// Reads what accounts_json wrote, and is lenient: with exceptions turned off, unreadable text
// gives a value that is no array, and the accounts all stay empty. A short list leaves the last
// places empty, a long one is cut, and an element that is no string counts as empty.
entry_accounts accounts_of(const std::string& json) {
    entry_accounts accounts{};
    const nlohmann::json list = nlohmann::json::parse(json, nullptr, false);
    if (list.is_array())
        for (std::size_t k = 0; k < accounts.size() && k < list.size(); ++k)
            if (list[k].is_string()) accounts[k] = list[k].get<std::string>();
    return accounts;
}

// Each operation takes one connection from the pool and keeps it while it works. Numbers go to the
// database as text parameters, and results leave a transaction through variables its lambda
// captures. The operations that change a class's pupils or replace its table go through
// changing_class and lock_class; write_table relies on the table's version instead.
class sql_class_store : public class_store {
   public:
    // Brings the schema up to date before the store can be used, so the other methods may count on
    // every column being there. A failure throws from here, and no store is made.
    sql_class_store(std::function<std::unique_ptr<sql_connection>()> open, std::size_t connections,
                    std::chrono::milliseconds database_wait)
        : pool_(std::move(open), connections, database_wait) {
        // sodium_init gives 1 when it has run already, which is no failure: a second store in the
        // same process starts as well.
        if (sodium_init() < 0) throw store_error(store_error::kind::other, "libsodium cannot start");
        auto db = pool_.take();
        // A database whose schema is current is left alone: its statements
        // (CREATE INDEX IF NOT EXISTS among them) would lock tables that the
        // pupils of another server write to meanwhile.
        if (steps_done(*db) == std::size(schema_steps)) return;
        const std::string statements = schema(db->is_postgres());
        // Has to be the same key column as schema() uses, since the steps' tables are made with
        // it.
        const std::string key = db->is_postgres() ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
        // One transaction for the whole upgrade: both databases can roll back changes of the
        // schema, so a step that fails leaves neither half of the tables nor a wrong count of
        // steps.
        db->transaction([&] {
            if (db->is_postgres()) {
                // Two servers may start on one PostgreSQL at once; an upgrade
                // of a large database may take longer than a request may.
                db->run("SELECT pg_advisory_xact_lock(7341)", {});
                // LOCAL ends with the transaction, so this connection has its usual time limit
                // again when it goes back to the pool.
                db->run("SET LOCAL statement_timeout = 0", {});
            }
            // Counted again under the lock: another server may have finished the upgrade between
            // the first look and here, and running a step such as ADD COLUMN a second time would
            // fail.
            const std::size_t steps = steps_done(*db);
            if (steps == std::size(schema_steps)) return;
            // Runs the text one statement at a time. Each ends in a semicolon, the last one too;
            // without that, find would give npos, end + 1 would wrap round to 0 and the loop would
            // begin again without end. Tables that exist already are passed over by IF NOT EXISTS.
            std::size_t at = 0;
            while (at < statements.size()) {
                const std::size_t end = statements.find(';', at);
                db->run(statements.substr(at, end - at), {});
                at = end + 1;
            }
            // The count of steps done is also the index of the next one: a database with 5 done
            // goes on at schema_steps[5]. New steps therefore belong at the end of the list; one
            // put in the middle would shift the meaning of the numbers already stored.
            for (std::size_t k = steps; k < std::size(schema_steps); ++k) db->run(step_text(schema_steps[k], key), {});
            // Delete and insert together serve a database that has the row and one that does not,
            // without a separate case for each.
            db->run("DELETE FROM settings WHERE key = 'schema steps'", {});
            db->run("INSERT INTO settings (key, value) VALUES ('schema steps', $1)",
                    {std::to_string(std::size(schema_steps))});
            // Classes made before the key column have NULL there. Each gets a key of its own here,
            // which a single SQL statement could not draw from libsodium.
            for (const sql_row& row : db->run("SELECT id FROM classes WHERE class_key IS NULL", {}))
                db->run("UPDATE classes SET class_key = $1 WHERE id = $2 AND class_key IS NULL",
                        {new_class_key(), text(row[0])});
        });
    }

    std::vector<teacher_row> teachers() override {
        auto db = pool_.take();
        std::vector<teacher_row> found;
        for (const sql_row& row : db->run("SELECT id, name, password_hash, is_admin FROM teachers ORDER BY name", {}))
            found.push_back(teacher_of(row));
        return found;
    }

    // Compares folded names here and not in SQL, so that signing in and add_teacher agree on which
    // names are the same. It takes no connection itself, as teachers() does: holding one while
    // waiting for a second could leave requests waiting for each other when the pool is empty.
    std::optional<teacher_row> find_teacher(const std::string& name) override {
        const std::string wanted = folded_name(name);
        for (teacher_row& one : teachers())
            if (folded_name(one.name) == wanted) return std::move(one);
        return std::nullopt;
    }

    std::optional<teacher_row> teacher(std::int64_t id) override {
        auto db = pool_.take();
        auto rows =
            db->run("SELECT id, name, password_hash, is_admin FROM teachers WHERE id = $1", {std::to_string(id)});
        if (rows.empty()) return std::nullopt;
        return teacher_of(rows[0]);
    }

    // The UNIQUE column tells "Ann" from "ann", so the rule of one name in any letter case is kept
    // by reading all names first. On PostgreSQL the table lock holds off other writers between
    // that look and the insert, while plain reads go on; a SQLite transaction holds the database
    // anyway.
    std::optional<teacher_row> add_teacher(const std::string& name, const std::string& password_hash,
                                           bool administrator) override {
        auto db = pool_.take();
        std::optional<teacher_row> made;
        db->transaction([&] {
            if (db->is_postgres()) db->run("LOCK TABLE teachers IN EXCLUSIVE MODE", {});
            const std::string wanted = folded_name(name);
            for (const sql_row& row : db->run("SELECT name FROM teachers", {}))
                if (folded_name(text(row[0])) == wanted) return;
            // RETURNING hands back the new id in the same statement, on both databases, so no
            // second query has to look for the row.
            auto id = db->run("INSERT INTO teachers (name, password_hash, is_admin) VALUES ($1, $2, $3) RETURNING id",
                              {name, password_hash, administrator ? "1" : "0"});
            made = teacher_row{number(id[0][0]), name, password_hash, administrator};
        });
        return made;
    }

    // Ends all sessions of this teacher, the one the change was made from included if it is
    // theirs; whoever should stay signed in needs a new session afterwards. init_administrator
    // sets a password without this.
    void set_teacher_password(std::int64_t teacher_id, const std::string& password_hash) override {
        auto db = pool_.take();
        const std::string id = std::to_string(teacher_id);
        db->transaction([&] {
            db->run("UPDATE teachers SET password_hash = $1 WHERE id = $2", {password_hash, id});
            // Whoever knew the old password is signed out.
            db->run("DELETE FROM sessions WHERE kind = 'teacher' AND teacher_id = $1", {id});
        });
    }

    // The classes are handed on before the teacher's row goes. The teacher_id column has no
    // foreign key, so the database would not notice a class left with a teacher who is gone:
    // `heir` has to be the id of another teacher who exists.
    void remove_teacher(std::int64_t teacher_id, std::int64_t heir) override {
        auto db = pool_.take();
        const std::string id = std::to_string(teacher_id);
        db->transaction([&] {
            db->run("UPDATE classes SET teacher_id = $1 WHERE teacher_id = $2", {std::to_string(heir), id});
            db->run("DELETE FROM sessions WHERE kind = 'teacher' AND teacher_id = $1", {id});
            db->run("DELETE FROM teachers WHERE id = $1", {id});
        });
    }

    // Can be run again at any time: with an administrator present only the password changes, and
    // the returned row carries the stored name, which may differ from `name`.
    teacher_row init_administrator(const std::string& name, const std::string& password_hash) override {
        auto db = pool_.take();
        teacher_row made;
        db->transaction([&] {
            // Two servers may be set up at once on one PostgreSQL.
            if (db->is_postgres()) db->run("LOCK TABLE teachers IN EXCLUSIVE MODE", {});
            // With several administrators the one with the lowest id, the first made, is meant, so
            // a repeated call reaches the same one.
            auto found = db->run(
                "SELECT id, name, password_hash, is_admin FROM teachers WHERE is_admin = 1 ORDER BY id LIMIT 1", {});
            if (!found.empty()) {
                made = teacher_of(found[0]);
                // The row was read before the update, so the new hash is put into the returned
                // copy by hand.
                made.password_hash = password_hash;
                // Sessions signed in before stay: several servers may be set
                // up on one database, each with --init.
                db->run("UPDATE teachers SET password_hash = $1 WHERE id = $2",
                        {password_hash, std::to_string(made.id)});
                return;
            }
            auto id = db->run("INSERT INTO teachers (name, password_hash, is_admin) VALUES ($1, $2, 1) RETURNING id",
                              {name, password_hash});
            made = teacher_row{number(id[0][0]), name, password_hash, true};
            // Classes of no teacher (none should be) become the administrator's.
            db->run("UPDATE classes SET teacher_id = $1 WHERE teacher_id = 0", {std::to_string(made.id)});
        });
        return made;
    }

    // The class, its pupils, its first table and any records come into being together: if one
    // insert fails, nothing of the class stays, and its name is free for another try.
    std::optional<class_row> create_class(const std::string& name, const std::vector<pupil_entry>& pupils,
                                          const class_table& table, const std::vector<record_row>& rows,
                                          std::int64_t teacher_id) override {
        auto db = pool_.take();
        std::optional<class_row> made;
        db->transaction([&] {
            // The name is compared without regard to case, which the UNIQUE column does not do.
            // The lock keeps a second server from adding the same name in other letters between
            // this look and the insert.
            if (db->is_postgres()) db->run("LOCK TABLE classes IN EXCLUSIVE MODE", {});
            if (!db->run("SELECT id FROM classes WHERE lower(name) = lower($1)", {name}).empty()) return;
            const std::string key = new_class_key();
            auto id = db->run("INSERT INTO classes (name, class_key, teacher_id) VALUES ($1, $2, $3) RETURNING id",
                              {name, key, std::to_string(teacher_id)});
            // The insert leaves day_end, archived and away_results to the columns' defaults, so
            // the values given here have to agree with those, or the caller would see a class that
            // differs from the stored one. The schema's default for day_end is 1020 minutes,
            // 17:00.
            made = class_row{number(id[0][0]), name, key, default_day_end, teacher_id, false, false};
            const std::string class_id = std::to_string(made->id);
            // The pupils' names are not compared here. Two that are exactly alike break UNIQUE
            // (class_id, name) and undo the whole class, so the caller has to bring a list without
            // doubles.
            for (const pupil_entry& pupil : pupils)
                db->run("INSERT INTO pupils (class_id, name, code) VALUES ($1, $2, $3)",
                        {class_id, pupil.name, pupil.code});
            // Generation and version both start at 1: a reset raises the generation, and each
            // write of the current table raises the version.
            db->run(
                "INSERT INTO score_tables (class_id, generation, version, bytes, accounts, is_current)"
                " VALUES ($1, 1, 1, $2, $3, 1)",
                {class_id, hex_of(table.bytes), accounts_json(table.accounts)});
            append(*db, made->id, rows);
        });
        return made;
    }

    // Should two names differ in case alone, the older class is found, and the same one each time.
    std::optional<class_row> find_class(const std::string& name) override {
        auto db = pool_.take();
        auto rows = db->run(std::string(class_columns) + " WHERE lower(name) = lower($1) ORDER BY id LIMIT 1", {name});
        if (rows.empty()) return std::nullopt;
        return class_of(rows[0]);
    }

    std::optional<class_row> class_by_id(std::int64_t class_id) override {
        auto db = pool_.take();
        auto rows = db->run(std::string(class_columns) + " WHERE id = $1", {std::to_string(class_id)});
        if (rows.empty()) return std::nullopt;
        return class_of(rows[0]);
    }

    std::vector<class_row> classes() override {
        auto db = pool_.take();
        std::vector<class_row> found;
        for (const sql_row& row : db->run(std::string(class_columns) + " ORDER BY name", {}))
            found.push_back(class_of(row));
        return found;
    }

    // Taking a class out of the archive does not bring its sessions back: the pupils sign in
    // again.
    void set_archived(std::int64_t class_id, bool archived) override {
        auto db = pool_.take();
        const std::string id = std::to_string(class_id);
        db->transaction([&] {
            db->run("UPDATE classes SET archived = $1 WHERE id = $2", {archived ? "1" : "0", id});
            // An archived class is read-only: its pupils are signed out.
            if (archived) db->run("DELETE FROM sessions WHERE kind = 'pupil' AND class_id = $1", {id});
        });
    }

    // The class's row goes last, since pupils, score tables and records refer to it. Sessions and
    // games have no foreign key to it and would stay behind unnoticed if they were not deleted by
    // name. Teachers' sessions are left, as they do not belong to one class.
    void delete_class(std::int64_t class_id) override {
        auto db = pool_.take();
        const std::string id = std::to_string(class_id);
        changing_class(*db, [&] {
            lock_class(*db, id);
            db->run("DELETE FROM sessions WHERE kind = 'pupil' AND class_id = $1", {id});
            db->run("DELETE FROM records WHERE class_id = $1", {id});
            db->run("DELETE FROM games WHERE class_id = $1", {id});
            db->run("DELETE FROM score_tables WHERE class_id = $1", {id});
            db->run("DELETE FROM pupils WHERE class_id = $1", {id});
            db->run("DELETE FROM classes WHERE id = $1", {id});
        });
    }

    // The class is locked before the names are read, so two pupils called "Ann" and "ann" added at
    // the same moment are looked at one after the other, and the second is refused.
    std::optional<pupil_row> add_pupil(std::int64_t class_id, const pupil_entry& pupil) override {
        auto db = pool_.take();
        const std::string id = std::to_string(class_id);
        std::optional<pupil_row> made;
        changing_class(*db, [&] {
            lock_class(*db, id);
            // The last argument is the id to leave out of the comparison; ids start at 1, so 0
            // leaves out nobody.
            if (name_taken(*db, id, pupil.name, 0)) return;
            auto row = db->run("INSERT INTO pupils (class_id, name, code) VALUES ($1, $2, $3) RETURNING id",
                               {id, pupil.name, pupil.code});
            made = pupil_row{number(row[0][0]), pupil.name, pupil.code};
        });
        return made;
    }

    // `pupil.name` has to be the name as it is stored, because records and table entries are found
    // by an exact match with it; the pupil's own row is found by id.
    bool rename_pupil(std::int64_t class_id, const pupil_row& pupil, const std::string& name) override {
        auto db = pool_.take();
        const std::string id = std::to_string(class_id);
        bool renamed = false;
        changing_class(*db, [&] {
            lock_class(*db, id);
            // The pupil's own row is left out, so a change of letter case alone, "ann" to "Ann",
            // is allowed.
            if (name_taken(*db, id, name, pupil.id)) return;
            db->run("UPDATE pupils SET name = $1 WHERE class_id = $2 AND id = $3",
                    {name, id, std::to_string(pupil.id)});
            // The account is the pupil's name: their records and entries go with it.
            db->run("UPDATE records SET account = $1 WHERE class_id = $2 AND account = $3", {name, id, pupil.name});
            // Goes through the tables kept for undo as well as the current one; otherwise an
            // undone reset would bring the old name back, belonging to nobody.
            for (const sql_row& row : db->run("SELECT id, accounts FROM score_tables WHERE class_id = $1", {id})) {
                entry_accounts accounts = accounts_of(text(row[1]));
                bool changed = false;
                for (std::string& account : accounts)
                    if (account == pupil.name) account = name, changed = true;
                // A table without the pupil keeps its version, so a writer who has read it is not
                // turned away for nothing. Where an account did change, the raised version makes
                // write_table refuse a copy that still has the old name.
                if (!changed) continue;
                db->run("UPDATE score_tables SET accounts = $1, version = version + 1 WHERE id = $2",
                        {accounts_json(accounts), text(row[0])});
            }
            renamed = true;
        });
        return renamed;
    }

    // Both changes in one transaction: there is no moment at which the old code is gone and a
    // session opened with it still counts.
    void set_pupil_code(std::int64_t class_id, std::int64_t pupil_id, const std::string& code) override {
        auto db = pool_.take();
        const std::string id = std::to_string(class_id), pupil = std::to_string(pupil_id);
        db->transaction([&] {
            db->run("UPDATE pupils SET code = $1 WHERE class_id = $2 AND id = $3", {code, id, pupil});
            db->run("DELETE FROM sessions WHERE kind = 'pupil' AND class_id = $1 AND pupil_id = $2", {id, pupil});
        });
    }

    // By id, which is the order in which the pupils were added, and not by name.
    std::vector<pupil_row> pupils(std::int64_t class_id) override {
        auto db = pool_.take();
        std::vector<pupil_row> found;
        for (const sql_row& row :
             db->run("SELECT id, name, code FROM pupils WHERE class_id = $1 ORDER BY id", {std::to_string(class_id)}))
            found.push_back({number(row[0]), text(row[1]), text(row[2])});
        return found;
    }

    void add_session(const std::string& token_hash, const session_row& session) override {
        auto db = pool_.take();
        // Sessions that have ended are never found (find_session compares
        // their end); they are swept out at most once a minute. The sweep
        // reads every session, a few milliseconds at 20 000, which at every
        // sign-in was most of a sign-in's time when many classes arrived.
        const std::int64_t now = std::time(nullptr);
        // next_sweep_ starts at 0, so the first sign-in after a start sweeps. Of several threads
        // that find the sweep due, the exchange succeeds for one: with 1000 due and the clock at
        // 1000, the winner sets 1060 and the others fail, because the value is no longer the 1000
        // they read.
        std::int64_t due = next_sweep_.load();
        const bool sweep = now >= due && next_sweep_.compare_exchange_strong(due, now + 60);
        db->transaction([&] {
            // In the same transaction as the new session, so a sign-in costs one commit with or
            // without a sweep.
            if (sweep) db->run("DELETE FROM sessions WHERE expires < $1", {std::to_string(now)});
            db->run(
                "INSERT INTO sessions (token_hash, kind, class_id, pupil_id, csrf, expires, teacher_id)"
                " VALUES ($1, $2, $3, $4, $5, $6, $7)",
                {token_hash, session.kind, std::to_string(session.class_id), std::to_string(session.pupil_id),
                 session.csrf, std::to_string(session.expires), std::to_string(session.teacher_id)});
        });
    }

    // The caller gives the time, in seconds as the column has it. A session is over in the very
    // second of its `expires`, whether or not a sweep has removed its row.
    std::optional<session_row> find_session(const std::string& token_hash, std::int64_t now) override {
        auto db = pool_.take();
        auto rows = db->run(
            "SELECT kind, class_id, pupil_id, csrf, expires, teacher_id FROM sessions"
            " WHERE token_hash = $1 AND expires > $2",
            {token_hash, std::to_string(now)});
        if (rows.empty()) return std::nullopt;
        return session_row{text(rows[0][0]), number(rows[0][1]), number(rows[0][2]),
                           text(rows[0][3]), number(rows[0][4]), number(rows[0][5])};
    }

    // A token that is not there, signed out twice for example, deletes nothing and is no error.
    void remove_session(const std::string& token_hash) override {
        auto db = pool_.take();
        db->run("DELETE FROM sessions WHERE token_hash = $1", {token_hash});
    }

    // RETURNING gives one row for each session deleted, so the size of the result is the number
    // ended, without a count beforehand that might be out of date.
    std::size_t remove_pupil_sessions(std::int64_t class_id) override {
        auto db = pool_.take();
        return db
            ->run("DELETE FROM sessions WHERE kind = 'pupil' AND class_id = $1 RETURNING token_hash",
                  {std::to_string(class_id)})
            .size();
    }

    // Acts on results that come in afterwards: record_result reads the column at each line played
    // away, and the table as it stands is not worked out anew.
    void set_away_results(std::int64_t class_id, bool allowed) override {
        auto db = pool_.take();
        db->run("UPDATE classes SET away_results = $1 WHERE id = $2", {allowed ? "1" : "0", std::to_string(class_id)});
    }

    // Makes room before it inserts, so the games table stays small without a task of its own to
    // clean it.
    void add_game(const game_row& game) override {
        auto db = pool_.take();
        db->transaction([&] {
            // The class's games issued a day before are forgotten (a class
            // that plays no more keeps at most a few a pupil, below).
            const std::string class_id = std::to_string(game.class_id), pupil_id = std::to_string(game.pupil_id);
            // A day is 86 400 000 ms, counted back from the new game's own time and not from a
            // clock read here. Used games go as well, but the lines of record they led to stay.
            db->run("DELETE FROM games WHERE class_id = $1 AND issued_ms < $2",
                    {class_id, std::to_string(game.issued_ms - 24LL * 3600 * 1000)});
            // Room for this one among the pupil's unused games.
            db->run(
                "DELETE FROM games WHERE class_id = $1 AND pupil_id = $2 AND used = 0 AND id NOT IN"
                " (SELECT id FROM games WHERE class_id = $3 AND pupil_id = $4 AND used = 0"
                " ORDER BY issued_ms DESC, id LIMIT $5)",
                {class_id, pupil_id, class_id, pupil_id, std::to_string(unused_games_kept - 1)});
            // The delete above spared the pupil's newest unused_games_kept - 1 unused games, four
            // of them, so this one makes at most five. Where two were issued in the same
            // millisecond the id decides, which keeps the choice definite.
            db->run("INSERT INTO games (id, class_id, pupil_id, seed, issued_ms, used) VALUES ($1, $2, $3, $4, $5, 0)",
                    {game.id, std::to_string(game.class_id), std::to_string(game.pupil_id), std::to_string(game.seed),
                     std::to_string(game.issued_ms)});
        });
    }

    // Gives a used game too, with `used` set, so the caller can tell it from one that is unknown.
    // The answer may be out of date a moment later; what lets a game count once is the UPDATE in
    // record_result.
    std::optional<game_row> find_game(const std::string& id) override {
        auto db = pool_.take();
        auto rows = db->run("SELECT id, class_id, pupil_id, seed, issued_ms, used FROM games WHERE id = $1", {id});
        if (rows.empty()) return std::nullopt;
        // The seed takes all 32 bits without a sign, up to 4294967295, more than a signed 32-bit
        // column holds; it is kept as BIGINT and the cast brings it back whole.
        return game_row{text(rows[0][0]),   number(rows[0][1]),
                        number(rows[0][2]), static_cast<std::uint32_t>(number(rows[0][3])),
                        number(rows[0][4]), number(rows[0][5]) != 0};
    }

    // Sessions already open keep the `expires` written when they began, so a new end of day does
    // not move theirs.
    void set_day_end(std::int64_t class_id, int day_end) override {
        auto db = pool_.take();
        db->run("UPDATE classes SET day_end = $1 WHERE id = $2", {std::to_string(day_end), std::to_string(class_id)});
    }

    void forget_failures(const std::string& scope, const std::string& key) override {
        auto db = pool_.take();
        if (key.empty())
            db->run("DELETE FROM signin_failures WHERE scope = $1", {scope});
        else
            db->run("DELETE FROM signin_failures WHERE scope = $1 AND key = $2", {scope, key});
    }

    // A failure exactly at `since_ms` is not counted, which matches add_failure, where one exactly
    // at `forget_ms` is deleted. The times come in no promised order.
    std::vector<std::int64_t> failures(const std::string& scope, const std::string& key,
                                       std::int64_t since_ms) override {
        auto db = pool_.take();
        std::vector<std::int64_t> times;
        for (const sql_row& row :
             db->run("SELECT at_ms FROM signin_failures WHERE scope = $1 AND key = $2 AND at_ms > $3",
                     {scope, key, std::to_string(since_ms)}))
            times.push_back(number(row[0]));
        return times;
    }

    // The cleaning is not bound to this scope and key: it deletes old failures of all of them.
    // `forget_ms` therefore has to lie before the longest span that any scope still counts, or
    // another scope would lose failures it needs.
    void add_failure(const std::string& scope, const std::string& key, std::int64_t at_ms,
                     std::int64_t forget_ms) override {
        auto db = pool_.take();
        db->transaction([&] {
            db->run("DELETE FROM signin_failures WHERE at_ms <= $1", {std::to_string(forget_ms)});
            db->run("INSERT INTO signin_failures (scope, key, at_ms) VALUES ($1, $2, $3)",
                    {scope, key, std::to_string(at_ms)});
        });
    }

    // Joins the newest record's id, the current table's id and its version. A new line moves the
    // first, a reset the second, a merged game the third: "57.3.12" becomes "58.3.13" after a game
    // that got into the table. With no records and no table it is "0.0.0".
    std::string change_mark(std::int64_t class_id) override {
        auto db = pool_.take();
        const auto rows = db->run(
            "SELECT (SELECT COALESCE(MAX(id), 0) FROM records WHERE class_id = $1),"
            " (SELECT COALESCE(MAX(id), 0) FROM score_tables WHERE class_id = $1 AND is_current = 1),"
            " (SELECT COALESCE(MAX(version), 0) FROM score_tables WHERE class_id = $1 AND is_current = 1)",
            {std::to_string(class_id)});
        if (rows.empty()) return {};
        // The dots keep the numbers apart; without them 1 and 23 would read the same as 12 and 3.
        return text(rows[0][0]) + "." + text(rows[0][1]) + "." + text(rows[0][2]);
    }

    // The version in the result is what write_table asks for later, so the two belong together:
    // read, change the copy, write it with the version that was read.
    class_table read_table(std::int64_t class_id) override {
        auto db = pool_.take();
        return current_table(*db, class_id);
    }

    // No lock is held between reading and writing; the version does that work. Two writers who
    // both read version 7: the first UPDATE matches and makes it 8, the second finds no row with 7
    // and returns moved_on, and its caller has to read again.
    write_result write_table(std::int64_t class_id, std::int64_t version, const class_table& table,
                             const std::vector<record_row>& rows) override {
        auto db = pool_.take();
        // Stands for the case where the UPDATE matches nothing and the lambda returns early;
        // nothing has been changed then, so the commit is an empty one.
        write_result result = write_result::moved_on;
        try {
            db->transaction([&] {
                // The table's row first: from here on no other writer of this
                // class is between the look for the lines' ids and their rows.
                if (db->run("UPDATE score_tables SET bytes = $1, accounts = $2, version = version + 1"
                            " WHERE class_id = $3 AND is_current = 1 AND version = $4 RETURNING id",
                            {hex_of(table.bytes), accounts_json(table.accounts), std::to_string(class_id),
                             std::to_string(version)})
                        .empty())
                    return;
                // The table has been written by now, so a plain return would commit it without its
                // rows. Throwing rolls the UPDATE back as well. Lines without an id never count as
                // stored and do not stop the write.
                for (const record_row& row : rows)
                    if (stored(*db, class_id, row)) throw stored_before{};
                append(*db, class_id, rows);
                result = write_result::written;
            });
        } catch (const stored_before&) {
            // stored_before is not derived from std::exception, so the PostgreSQL connection's
            // handlers, which turn such exceptions into store_error, let it through to here.
            return write_result::already_stored;
        }
        return result;
    }

    // The order inside matters: lock, read the table, look for a line stored before, use up the
    // game, merge, and store the line last. An early return commits a transaction that has changed
    // nothing.
    result_stored record_result(std::int64_t class_id, const record_row& row, const std::string& game_id) override {
        auto db = pool_.take();
        result_stored result;
        const std::string id = std::to_string(class_id);
        changing_class(*db, [&] {
            // The class's row first, as a reset takes it: the line's id is
            // looked for and the table read and merged with no other result,
            // reset or deletion of the class between.
            lock_class(*db, id);
            // changing_class may run this work more than once, so what a failed attempt left in
            // the result is cleared first.
            result = {};
            // Read before the checks, so the caller gets the class's present table also when the
            // line is refused.
            result.table = current_table(*db, class_id);
            // Comes before the game is looked at: when a client sends the same line again, its
            // game was used by that very line, and the other order would answer game_used and not
            // that the line is stored already.
            if (stored(*db, class_id, row)) return;
            // Test and change in one statement: of two results naming one game, one gets a row
            // back and the other none. A game id that is unknown, or belongs to another class,
            // gives no row either and is answered as used.
            if (!game_id.empty() &&
                db->run("UPDATE games SET used = 1 WHERE id = $1 AND class_id = $2 AND used = 0 RETURNING id",
                        {game_id, id})
                    .empty()) {
                result.game_used = true;
                return;
            }
            // The class's setting is asked for only when the row was played away. at(0) throws if
            // the class has no row any more, which ends the transaction with nothing stored.
            const bool enters =
                !row.away || number(db->run("SELECT away_results FROM classes WHERE id = $1", {id}).at(0)[0]) != 0;
            // Other lines, and games broken off, are stored in the record below without touching
            // the table.
            if (row.kind == "game" && row.ended == "finished" && enters) {
                result.place = merge_game(result.table, table_name_of(row), row.score, row.account);
                // With place 0 the table is as it was: it is not written, and its version stays,
                // so nobody who has read it is turned away.
                if (result.place > 0) {
                    db->run(
                        "UPDATE score_tables SET bytes = $1, accounts = $2, version = version + 1"
                        " WHERE class_id = $3 AND is_current = 1",
                        {hex_of(result.table.bytes), accounts_json(result.table.accounts), id});
                    // Follows the version + 1 of the statement above, so that the returned table
                    // carries the version now stored.
                    ++result.table.version;
                }
            }
            // append gives 0 when the unique index finds the line's id already there, and `stored`
            // is then false.
            result.stored = append(*db, class_id, {row}) == 1;
        });
        return result;
    }

    // The old table stays as a row with is_current 0, and that is what undo_reset returns to.
    void reset_table(std::int64_t class_id, const class_table& fresh) override {
        auto db = pool_.take();
        const std::string id = std::to_string(class_id);
        changing_class(*db, [&] {
            lock_class(*db, id);
            auto old =
                db->run("SELECT generation, version FROM score_tables WHERE class_id = $1 AND is_current = 1", {id});
            const std::int64_t generation = old.empty() ? 0 : number(old[0][0]);
            // The version goes on from the old table's and does not start at 1 again: otherwise
            // someone who read the old table at version 4 could later match version 4 of the new
            // one and write over it. Generation 2 at version 9 is followed by generation 3 at
            // version 10.
            const std::int64_t version = old.empty() ? 0 : number(old[0][1]);
            // Has to come before the insert, since the index score_tables_one_current allows a
            // class one current table at a time.
            db->run("UPDATE score_tables SET is_current = 0 WHERE class_id = $1 AND is_current = 1", {id});
            db->run(
                "INSERT INTO score_tables (class_id, generation, version, bytes, accounts, is_current)"
                " VALUES ($1, $2, $3, $4, $5, 1)",
                {id, std::to_string(generation + 1), std::to_string(version + 1), hex_of(fresh.bytes),
                 accounts_json(fresh.accounts)});
        });
    }

    // Goes back one reset at a time: a second call returns to the table before that, until no
    // older generation is left and the answer is false.
    bool undo_reset(std::int64_t class_id) override {
        auto db = pool_.take();
        const std::string id = std::to_string(class_id);
        bool undone = false;
        changing_class(*db, [&] {
            // Cleared inside the work as well, for the case that a failed attempt had set it and
            // changing_class runs this again.
            undone = false;
            lock_class(*db, id);
            auto now = db->run(
                "SELECT id, generation, version FROM score_tables WHERE class_id = $1 AND is_current = 1", {id});
            if (now.empty()) return;
            // The highest generation below the current one is the table of before the last reset;
            // the id decides should two share a generation.
            auto before = db->run(
                "SELECT id FROM score_tables WHERE class_id = $1 AND generation < $2"
                " ORDER BY generation DESC, id DESC LIMIT 1",
                {id, text(now[0][1])});
            if (before.empty()) return;
            // The table begun by the reset is deleted for good, with the games merged into it,
            // though their lines stay in the records. It goes before the older one is made
            // current, because the index allows one current table.
            db->run("DELETE FROM score_tables WHERE id = $1", {text(now[0][0])});
            // Continues from the deleted table's version, not from the one the older table had:
            // with the current at 12, the restored table gets 13, so a copy read before the undo
            // no longer matches.
            db->run("UPDATE score_tables SET is_current = 1, version = $1 WHERE id = $2",
                    {std::to_string(number(now[0][2]) + 1), text(before[0][0])});
            undone = true;
        });
        return undone;
    }

    // Does not touch the table and takes no lock on the class: the unique index on the line's id
    // settles two servers storing the same line.
    std::size_t append_records(std::int64_t class_id, const std::vector<record_row>& rows) override {
        auto db = pool_.take();
        std::size_t added = 0;
        db->transaction([&] { added = append(*db, class_id, rows); });
        return added;
    }

    std::vector<record_row> records(std::int64_t class_id, const std::optional<std::string>& account) override {
        auto db = pool_.take();
        // The order of these columns is tied to the indexes and the field order in the list below,
        // where record_row is filled by position: a new column has to be added in both. The
        // literal false there fills a field the table does not keep.
        const std::string columns =
            "SELECT date, time, name, right_answers, score, seconds, kind, item, asked, helps, account, ended, line_id,"
            " problem, answer, arrived, away"
            " FROM records WHERE class_id = $1";
        // Dates and times are text and sort as such; lines of the same second keep the order in
        // which they were stored, by id. With an account given, even an empty one, the lines are
        // limited to exactly that account.
        auto rows = account ? db->run(columns + " AND account = $2 ORDER BY date, time, id",
                                      {std::to_string(class_id), *account})
                            : db->run(columns + " ORDER BY date, time, id", {std::to_string(class_id)});
        std::vector<record_row> found;
        found.reserve(rows.size());
        for (const sql_row& row : rows)
            found.push_back({text(row[0]), text(row[1]), text(row[2]), small(row[3]), small(row[4]), small(row[5]),
                             text(row[6]), small(row[7]), small(row[8]), small(row[9]), text(row[10]), text(row[11]),
                             text(row[12]), text(row[13]), text(row[14]), text(row[15]), false, number(row[16]) != 0});
        return found;
    }

    // Records and table entries carry the pupil's name, games and sessions the id, so both parts
    // of `pupil` have to be the stored ones.
    void delete_pupil(std::int64_t class_id, const pupil_row& pupil) override {
        auto db = pool_.take();
        const std::string id = std::to_string(class_id);
        changing_class(*db, [&] {
            lock_class(*db, id);
            // Its row too: a pupil's result written meanwhile waits, then finds the version moved on.
            class_table table = current_table(*db, class_id, true);
            // The raised version also turns away a write_table whose copy was read earlier and
            // still has the pupil's entries.
            if (remove_account_entries(table, pupil.name) > 0)
                db->run(
                    "UPDATE score_tables SET bytes = $1, accounts = $2, version = version + 1"
                    " WHERE class_id = $3 AND is_current = 1",
                    {hex_of(table.bytes), accounts_json(table.accounts), id});
            // The tables kept for undo forget them too.
            for (const sql_row& row :
                 db->run("SELECT id, bytes, accounts FROM score_tables WHERE class_id = $1 AND is_current = 0", {id})) {
                // Decoded, cleaned of the pupil and written back one by one. The version is left
                // alone, as it is compared for the current table only, and undo_reset gives a
                // restored table a new one.
                class_table kept = table_of(row[1], row[2]);
                if (remove_account_entries(kept, pupil.name) > 0)
                    db->run("UPDATE score_tables SET bytes = $1, accounts = $2 WHERE id = $3",
                            {hex_of(kept.bytes), accounts_json(kept.accounts), text(row[0])});
            }
            db->run("DELETE FROM records WHERE class_id = $1 AND account = $2", {id, pupil.name});
            db->run("DELETE FROM games WHERE class_id = $1 AND pupil_id = $2", {id, std::to_string(pupil.id)});
            db->run("DELETE FROM sessions WHERE class_id = $1 AND pupil_id = $2", {id, std::to_string(pupil.id)});
            // After the rows that name the pupil, and still under the class's lock, so nobody can
            // take the freed name halfway through.
            db->run("DELETE FROM pupils WHERE class_id = $1 AND id = $2", {id, std::to_string(pupil.id)});
        });
        // Outside the transaction, when the deletion is committed: an error from here reaches the
        // caller although the pupil is already gone from the tables.
        db->forget_deleted();
    }

   private:
    // Has no WHERE of its own, so each query adds its condition or order. class_of reads the
    // fields by these positions, and a new column belongs at the end of both.
    static constexpr const char* class_columns =
        "SELECT id, name, class_key, day_end, teacher_id, archived, away_results FROM classes";
    // Expects id, name, password_hash, is_admin in that order, as the queries on teachers in this
    // class select them.
    static teacher_row teacher_of(const sql_row& row) {
        return {number(row[0]), text(row[1]), text(row[2]), number(row[3]) != 0};
    }
    // Whether a pupil of the class other than `except` has the name, in any letter case.
    static bool name_taken(sql_connection& db, const std::string& class_id, const std::string& name,
                           std::int64_t except) {
        // Folding is done here and not with SQL's lower(), so both databases judge two names by
        // the same rule. The answer holds until the transaction ends only if the caller has locked
        // the class first.
        const std::string wanted = folded_name(name);
        for (const sql_row& row : db.run("SELECT id, name FROM pupils WHERE class_id = $1", {class_id}))
            if (number(row[0]) != except && folded_name(text(row[1])) == wanted) return true;
        return false;
    }

    // Reset, undo and a pupil's deletion read the class's current table and
    // change it: each first takes the class's row for itself, so that two of
    // them on one class run one after the other on every server of the
    // database. SQLite's transactions hold the whole database already
    // (BEGIN IMMEDIATE). NO KEY UPDATE leaves the class's row to the key
    // checks of the rows that other writers add meanwhile (records, tables).
    static void lock_class(sql_connection& db, const std::string& class_id) {
        // Held until the transaction ends. A class that does not exist locks nothing and raises no
        // error.
        if (db.is_postgres()) db.run("SELECT id FROM classes WHERE id = $1 FOR NO KEY UPDATE", {class_id});
    }

    // A transaction that PostgreSQL may end for a deadlock or a conflict of
    // serialization is run again a few times before the store answers busy.
    static void changing_class(sql_connection& db, const std::function<void()>& work) {
        // Tries at most five times, without a pause between. Each attempt starts the work from its
        // beginning after a rollback, so the work may change nothing outside the database that a
        // second run would not set again.
        for (int attempt = 1;; ++attempt) {
            try {
                db.transaction(work);
                return;
            } catch (const store_error& error) {
                // Passes on at once what a new try would not mend, such as a full disk; on SQLite
                // busy is passed on too, where the writer has already waited for the lock. On the
                // fifth failure PostgreSQL's busy goes to the caller as well.
                if (error.which() != store_error::kind::busy || !db.is_postgres() || attempt == 5) throw;
            }
        }
    }

    // `for_change` also locks the table's row until the transaction ends, which holds off
    // write_table, as that does not take the class's lock. It has a meaning only inside a
    // transaction.
    static class_table current_table(sql_connection& db, std::int64_t class_id, bool for_change = false) {
        const std::string select =
            "SELECT bytes, accounts, version FROM score_tables WHERE class_id = $1 AND is_current = 1";
        auto rows =
            db.run(for_change && db.is_postgres() ? select + " FOR NO KEY UPDATE" : select, {std::to_string(class_id)});
        // A class without a current table reads as the default one at version 0. Stored versions
        // start at 1, so a write_table with that 0 finds no row and writes nothing.
        if (rows.empty()) return default_class_table();
        class_table table = table_of(rows[0][0], rows[0][1]);
        table.version = number(rows[0][2]);
        return table;
    }

    // Begins with a whole default table and replaces its bytes when the stored text is readable
    // hex of the full file's size. The rest of the code can then decode the bytes without a check
    // of its own, as class_table promises.
    static class_table table_of(const std::optional<std::string>& hex, const std::optional<std::string>& accounts) {
        class_table table = default_class_table();
        std::optional<kit::table_bytes> bytes = bytes_of_hex(text(hex));
        if (bytes && bytes->size() == static_cast<std::size_t>(high_score_file_size)) table.bytes = std::move(*bytes);
        table.accounts = accounts_of(text(accounts));
        return table;
    }

    // Filled by position from class_columns. A NULL day_end becomes the default and not 0, which
    // would end the pupils' day at midnight.
    static class_row class_of(const sql_row& row) {
        return {number(row[0]), text(row[1]),        text(row[2]),       row[3] ? small(row[3]) : default_day_end,
                number(row[4]), number(row[5]) != 0, number(row[6]) != 0};
    }

    // The account is part of the question, so two pupils may use the same line id. A line without
    // an id cannot be recognised and never counts as stored.
    static bool stored(sql_connection& db, std::int64_t class_id, const record_row& row) {
        return !row.line_id.empty() &&
               !db.run("SELECT 1 FROM records WHERE class_id = $1 AND account = $2 AND line_id = $3",
                       {std::to_string(class_id), row.account, row.line_id})
                    .empty();
    }

    // The rows stored; one whose line id is stored already (or comes twice) is left out.
    static std::size_t append(sql_connection& db, std::int64_t class_id, const std::vector<record_row>& rows) {
        std::size_t added = 0;
        for (const record_row& row : rows) {
            // The order is that of the columns in the statement, from $1 to $17; the two have to
            // be changed together.
            std::vector<std::string> fields = {std::to_string(class_id),
                                               row.account,
                                               row.date,
                                               row.time,
                                               row.name,
                                               std::to_string(row.right),
                                               std::to_string(row.score),
                                               std::to_string(row.seconds),
                                               row.kind,
                                               std::to_string(row.item),
                                               std::to_string(row.asked),
                                               std::to_string(row.helps),
                                               row.ended,
                                               row.problem,
                                               row.answer,
                                               row.arrived,
                                               row.away ? "1" : "0"};
            // line_id comes last, so both kinds of line share this text and differ in its ending
            // alone: NULL, or an eighteenth parameter.
            const std::string insert =
                "INSERT INTO records (class_id, account, date, time, name, right_answers, score, seconds, kind,"
                " item, asked, helps, ended, problem, answer, arrived, away, line_id) VALUES ($1, $2, $3, $4, $5, $6,"
                " $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17, ";
            // NULL and not an empty text: the unique index never holds two NULLs equal, while the
            // second empty text of a pupil would clash with the first.
            if (row.line_id.empty()) {
                db.run(insert + "NULL)", fields);
                ++added;
                continue;
            }
            fields.push_back(row.line_id);
            // A clash with a stored id gives no row back and adds 0, otherwise 1. This also
            // catches the same id twice in one list, since the first insert is already visible to
            // the second within the transaction.
            added += db.run(insert + "$18) ON CONFLICT DO NOTHING RETURNING id", fields).size();
        }
        return added;
    }

    // Shared by the request threads; what they hold in common in this object is the pool and the
    // time of the next sweep.
    sql_pool pool_;
    std::atomic<std::int64_t> next_sweep_{0};  // when ended sessions are next swept out (seconds)
};

}  // namespace

std::size_t schema_step_count() { return std::size(schema_steps); }

// Prepares the folder and the file with their modes before a connection is opened, and turns each
// failure into a store_error that names the path.
std::unique_ptr<class_store> open_sqlite_store(const std::string& folder, const store_limits& limits) {
    namespace fs = std::filesystem;
    // With an error code the filesystem functions report here and do not throw their own
    // exception, which callers who expect store_error would not catch.
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw store_error(store_error::kind::other, folder + ": " + error.message());
    const std::string path = (fs::path(folder) / "tutor-server.sqlite").string();
    // The pupils' names and codes are for the server's account alone: the
    // folder 0700, the database 0600 before SQLite first opens it (its log
    // and shared-memory files take the database's mode); those of an older
    // server are mended.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) throw store_error(store_error::kind::other, folder + ": " + error.message());
    // Makes an empty file when there is none, which SQLite takes as a new database; one that
    // exists keeps its content, as nothing truncates it, and its mode, which the loop below sets.
    const int made = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (made < 0) throw store_error(store_error::kind::other, path + ": " + std::strerror(errno));
    ::close(made);
    // The empty ending is the database itself; the other two are SQLite's log and shared memory,
    // which may be left from an earlier run. One that does not exist is passed over, as exists()
    // does not report that as an error.
    for (const char* end : {"", "-wal", "-shm"}) {
        const fs::path file = path + end;
        if (fs::exists(file, error))
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
        if (error) throw store_error(store_error::kind::other, file.string() + ": " + error.message());
    }
    // Copied out of `limits`, because the pool keeps the opening function after this call, when a
    // reference to the caller's object could be dangling.
    const std::chrono::milliseconds statement_time = limits.statement_time;
    return std::make_unique<sql_class_store>(
        [path, statement_time] { return open_sqlite_connection(path, statement_time); }, 8, limits.database_wait);
}

// The first connection is needed at once, for the look at the schema, so an address that does not
// answer shows here as a store_error and not at the first request.
std::unique_ptr<class_store> open_postgres_store(const std::string& address, const store_limits& limits) {
    const std::chrono::milliseconds statement_time = limits.statement_time;
    return std::make_unique<sql_class_store>(
        [address, statement_time] { return open_postgres_connection(address, statement_time); }, 8,
        limits.database_wait);
}

}  // namespace server
