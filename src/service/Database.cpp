/*
 * Keeps a bounded pool of connections that the factory makes and runs each piece of work in its
 * own transaction. transaction leases a connection, runs work between begin and COMMIT, rolls back
 * on any exception, and always gives the connection back. leased_ counts the connections handed
 * out, idle_ holds the healthy ones for reuse, and mutex_ with returned_ makes callers wait while
 * all poolSize are out.
 */
#include "service/Database.h"

#include "service/PostgresConnection.h"
#include "service/Schema.h"
#include "service/SqliteConnection.h"

namespace vmp::service {
namespace {

constexpr size_t kPoolSize = 8;

}  // namespace

Database::Database(Factory factory, size_t poolSize) : factory_(std::move(factory)), poolSize_(poolSize) {}

std::unique_ptr<Database> Database::open(const DatabaseTarget& target) {
    Factory factory;
    if (!target.postgresConninfo.empty())
        factory = [conninfo = target.postgresConninfo] {
            return std::make_unique<PostgresConnection>(conninfo);
        };
    else
        factory = [file = target.sqliteFile] { return std::make_unique<SqliteConnection>(file); };
    auto database = std::make_unique<Database>(std::move(factory), kPoolSize);
    // The first connection is leased here, so a bad target fails in open.
    database->transaction(createSchema);
    return database;
}

void Database::transaction(const std::function<void(SqlConnection&)>& work) {
    auto connection = lease();
    try {
        connection->begin();
        work(*connection);
        connection->query("COMMIT", {});
    } catch (...) {
        try {
            // A rollback is tried only on a healthy connection; if it throws SqlError, the
            // connection is dropped and giveBack frees its slot.
            if (connection->healthy()) connection->query("ROLLBACK", {});
        } catch (const SqlError&) {
            connection.reset();  // broken: the pool opens a fresh one
        }
        giveBack(std::move(connection));
        // Rethrows the exception from work or COMMIT, not any rollback error.
        throw;
    }
    giveBack(std::move(connection));
}

std::unique_ptr<SqlConnection> Database::lease() {
    std::unique_lock lock(mutex_);
    // With poolSize 8 and 8 leased and none idle, a ninth caller waits here until giveBack
    // notifies.
    returned_.wait(lock, [this] { return !idle_.empty() || leased_ < poolSize_; });
    // The slot is counted before unlocking, so concurrent callers cannot pass the bound while a
    // new connection opens outside the lock.
    ++leased_;
    if (!idle_.empty()) {
        auto connection = std::move(idle_.back());
        idle_.pop_back();
        return connection;
    }
    lock.unlock();
    try {
        return factory_();
    } catch (...) {
        // A failed open frees the slot it counted.
        giveBack(nullptr);
        throw;
    }
}

void Database::giveBack(std::unique_ptr<SqlConnection> connection) {
    {
        std::lock_guard lock(mutex_);
        --leased_;
        // A null or unhealthy connection is discarded, but its slot is still freed so a later
        // lease opens a fresh one.
        if (connection != nullptr && connection->healthy()) idle_.push_back(std::move(connection));
    }
    returned_.notify_one();
}

}  // namespace vmp::service
