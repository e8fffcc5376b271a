#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vmp::service {

// A statement parameter: NULL, an integer or text. Statements are always
// parameterised; values never become part of the SQL text.
using SqlParam = std::variant<std::monostate, long long, std::string>;
// One result row as text; NULL columns are empty optionals.
using SqlRow = std::vector<std::optional<std::string>>;

struct SqlError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One connection to the store's database. The statements are written once in
// the SQL both databases share, with parameters as $1, $2, …; each
// implementation maps the few places where they differ. Used by one thread at
// a time (the connection pool hands it out).
class SqlConnection {
  public:
    virtual ~SqlConnection() = default;

    virtual std::vector<SqlRow> query(std::string_view sql, const std::vector<SqlParam>& params = {}) = 0;
    // Starts a transaction that holds the write lock from its first write on
    // (SQLite takes it at once, so concurrent writers queue instead of failing).
    virtual void begin() = 0;
    // Serialises schema creation between processes; inside a transaction.
    virtual void lockSchema() = 0;
    // The column type of an automatically numbered primary key.
    virtual std::string idColumnType() const = 0;
    // False once the connection is unusable and must be replaced.
    virtual bool healthy() const = 0;
};

}  // namespace vmp::service
