#pragma once

#include "service/SqlConnection.h"

#include <string>

struct sqlite3;

namespace vmp::service {

// The embedded store: one SQLite file in WAL mode, several connections (and
// processes) share it, writers wait for each other up to a timeout.
class SqliteConnection final : public SqlConnection {
  public:
    explicit SqliteConnection(const std::string& file);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    std::vector<SqlRow> query(std::string_view sql, const std::vector<SqlParam>& params) override;
    void begin() override;
    void lockSchema() override {}
    std::string idColumnType() const override { return "INTEGER PRIMARY KEY"; }
    bool healthy() const override { return db_ != nullptr; }

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace vmp::service
