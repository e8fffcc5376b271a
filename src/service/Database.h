#pragma once

#include "service/SqlConnection.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vmp::service {

// Where the store lives: an SQLite file or a PostgreSQL connection string.
struct DatabaseTarget {
    std::string sqliteFile;
    std::string postgresConninfo;
};

// A small pool of connections to one database. Every piece of work runs in
// one transaction on one pooled connection; any thread may call transaction.
class Database {
  public:
    using Factory = std::function<std::unique_ptr<SqlConnection>()>;

    Database(Factory factory, size_t poolSize);
    // Opens the target's database and creates the schema when it is missing.
    static std::unique_ptr<Database> open(const DatabaseTarget& target);

    // Runs work inside a transaction: committed when it returns, rolled back
    // when it throws (the exception goes on to the caller).
    void transaction(const std::function<void(SqlConnection&)>& work);

  private:
    std::unique_ptr<SqlConnection> lease();
    void giveBack(std::unique_ptr<SqlConnection> connection);

    Factory factory_;
    size_t poolSize_;
    size_t leased_ = 0;
    std::vector<std::unique_ptr<SqlConnection>> idle_;
    std::mutex mutex_;
    std::condition_variable returned_;
};

}  // namespace vmp::service
