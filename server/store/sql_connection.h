// One connection to a database, as the class store uses it: statements with
// $1, $2... parameters, each prepared once per connection and kept, and
// transactions. Every value goes in and comes out as text; SQLite and
// PostgreSQL each have one implementation.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/store/class_store.h"

namespace server {

using sql_row = std::vector<std::optional<std::string>>;

class sql_connection {
   public:
    virtual ~sql_connection() = default;
    virtual std::vector<sql_row> run(const std::string& statement, const std::vector<std::string>& params) = 0;
    // Runs `work` in one transaction that takes the write lock at once;
    // rolls back when it throws.
    virtual void transaction(const std::function<void()>& work) = 0;
    virtual bool is_postgres() const = 0;
    // After a deletion: SQLite writes its log into the database file and
    // empties it (the deleted bytes are overwritten there already), so that
    // no file keeps them; PostgreSQL reuses the space in its own time.
    virtual void forget_deleted() {}
};

// A few connections shared by the server's threads; a thread that finds
// none free within `wait` is answered busy.
class sql_pool {
   public:
    sql_pool(std::function<std::unique_ptr<sql_connection>()> open, std::size_t most, std::chrono::milliseconds wait)
        : open_(std::move(open)), most_(most), wait_(wait) {}

    class lease {
       public:
        lease(sql_pool& pool, std::unique_ptr<sql_connection> connection)
            : pool_(pool), connection_(std::move(connection)) {}
        ~lease() { pool_.give_back(std::move(connection_)); }
        lease(const lease&) = delete;
        lease& operator=(const lease&) = delete;
        sql_connection& operator*() { return *connection_; }
        sql_connection* operator->() { return connection_.get(); }

       private:
        sql_pool& pool_;
        std::unique_ptr<sql_connection> connection_;
    };

    lease take() {
        std::unique_lock<std::mutex> hold(mutex_);
        if (!available_.wait_for(hold, wait_, [&] { return !idle_.empty() || opened_ < most_; }))
            throw store_error(store_error::kind::busy, "no connection to the database came free in time");
        if (!idle_.empty()) {
            std::unique_ptr<sql_connection> connection = std::move(idle_.back());
            idle_.pop_back();
            return lease(*this, std::move(connection));
        }
        ++opened_;
        hold.unlock();
        try {
            return lease(*this, open_());
        } catch (...) {
            std::lock_guard<std::mutex> again(mutex_);
            --opened_;
            available_.notify_one();
            throw;
        }
    }

   private:
    void give_back(std::unique_ptr<sql_connection> connection) {
        std::lock_guard<std::mutex> hold(mutex_);
        if (connection)
            idle_.push_back(std::move(connection));
        else
            --opened_;
        available_.notify_one();
    }
    std::function<std::unique_ptr<sql_connection>()> open_;
    std::size_t most_;
    std::chrono::milliseconds wait_;
    std::size_t opened_ = 0;
    std::vector<std::unique_ptr<sql_connection>> idle_;
    std::mutex mutex_;
    std::condition_variable available_;
};

// Each statement cut off after `statement_time` (store_limits).
std::unique_ptr<sql_connection> open_sqlite_connection(
    const std::string& path, std::chrono::milliseconds statement_time = store_limits{}.statement_time);
std::unique_ptr<sql_connection> open_postgres_connection(
    const std::string& address, std::chrono::milliseconds statement_time = store_limits{}.statement_time);

}  // namespace server
