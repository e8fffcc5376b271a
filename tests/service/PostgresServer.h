#pragma once

#include "ChildProcess.h"

#include <string>

namespace vmp::service::test {

// A throw-away PostgreSQL server from Debian's packages: initdb in a
// temporary folder, listening only on a Unix socket in that folder (no port
// to collide with), stopped and deleted with this object.
class PostgresServer {
  public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Empty when the server runs, otherwise why it does not.
    const std::string& error() const { return error_; }
    // A new, empty database on the server, as a libpq connection string.
    std::string createDatabase();

  private:
    std::string conninfo(const std::string& database) const;
    bool waitUntilAccepting();

    TempFolder folder_;
    ChildProcess server_;
    std::string error_;
    int databases_ = 0;
};

}  // namespace vmp::service::test
