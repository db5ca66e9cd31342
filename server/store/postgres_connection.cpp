// PostgreSQL through libpqxx: each statement prepared once per connection
// under a name of its own; every change in one transaction.
#include <cstdlib>
#include <map>
#include <mutex>
#include <pqxx/pqxx>

#include "server/store/class_store.h"
#include "server/store/sql_connection.h"

namespace server {

namespace {

// A failure of PostgreSQL in the store's terms, by its SQLSTATE.
[[noreturn]] void rethrow_sql_error(const pqxx::sql_error& error) {
    const std::string& state = error.sqlstate();
    const std::string message = std::string("PostgreSQL: ") + error.what();
    // A conflict, a lock not had, or a statement cut off at its time.
    if (state == "40001" || state == "40P01" || state == "55P03" || state == "57014")
        throw store_error(store_error::kind::busy, message);
    if (state == "53100") throw store_error(store_error::kind::full, message);
    throw store_error(store_error::kind::other, message);
}

class postgres_connection : public sql_connection {
   public:
    postgres_connection(const std::string& address, std::chrono::milliseconds statement_time) try
        : connection_(address) {
        // A setting of the session, as the prepared statements are: behind
        // pgbouncer the pool is by session, never by transaction
        // (docs/development.md, the district).
        connection_.set_variable("statement_timeout", std::to_string(statement_time.count()));
    } catch (const std::exception& error) {
        throw store_error(store_error::kind::other, std::string("PostgreSQL: ") + error.what());
    }

    std::vector<sql_row> run(const std::string& statement, const std::vector<std::string>& params) override {
        try {
            const std::string& name = prepare(statement);
            if (work_) return rows_of(work_->exec_prepared(name, pqxx::prepare::make_dynamic_params(params)));
            // A statement alone is a transaction of its own (autocommit): no
            // BEGIN and COMMIT around it, a round trip for it alone.
            pqxx::nontransaction once(connection_);
            return rows_of(once.exec_prepared(name, pqxx::prepare::make_dynamic_params(params)));
        } catch (const store_error&) {
            throw;
        } catch (const pqxx::sql_error& error) {
            rethrow_sql_error(error);
        } catch (const std::exception& error) {
            throw store_error(store_error::kind::other, std::string("PostgreSQL: ") + error.what());
        }
    }

    void transaction(const std::function<void()>& work) override {
        try {
            pqxx::work transaction(connection_);
            work_ = &transaction;
            try {
                work();
            } catch (...) {
                // work_ must not outlive the transaction object, or the next run() would use a
                // dead one. Leaving without a commit rolls back. The store's stored_before is no
                // std::exception, so it passes the handlers below unchanged.
                work_ = nullptr;
                throw;
            }
            work_ = nullptr;
            transaction.commit();
        } catch (const store_error&) {
            throw;
        } catch (const pqxx::sql_error& error) {  // the commit's: a full disk shows there too
            rethrow_sql_error(error);
        } catch (const std::exception& error) {
            throw store_error(store_error::kind::other, std::string("PostgreSQL: ") + error.what());
        }
    }

    bool is_postgres() const override { return true; }

   private:
    static std::vector<sql_row> rows_of(const pqxx::result& result) {
        std::vector<sql_row> rows;
        for (const auto& found : result) {
            sql_row row;
            for (const auto& field : found) {
                // NULL becomes an empty optional, while an empty text stays a text of no
                // characters.
                if (field.is_null())
                    row.emplace_back();
                else
                    row.emplace_back(field.c_str());
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    // The statement's text is the key: the first gets s1, the second s2. It is noted only once
    // prepared, so a failed one is tried anew. Map nodes stay put, so the reference returned stays
    // valid as others are added.
    const std::string& prepare(const std::string& statement) {
        auto found = names_.find(statement);
        if (found != names_.end()) return found->second;
        const std::string name = "s" + std::to_string(names_.size() + 1);
        connection_.prepare(name, statement);
        return names_.emplace(statement, name).first->second;
    }

    pqxx::connection connection_;
    pqxx::work* work_ = nullptr;
    std::map<std::string, std::string> names_;
};

}  // namespace

std::unique_ptr<sql_connection> open_postgres_connection(const std::string& address,
                                                         std::chrono::milliseconds statement_time) {
    // A database that does not answer at all: give up connecting after a few
    // seconds unless the address says otherwise. The first connection is
    // opened when the store opens, before the server's threads start.
    static std::once_flag connect_timeout;
    std::call_once(connect_timeout, [] { setenv("PGCONNECT_TIMEOUT", "5", 0); });
    return std::make_unique<postgres_connection>(address, statement_time);
}

}  // namespace server
