/*
 * Implements SqlConnection on a single SQLite handle. The constructor opens or creates the file,
 * then sets WAL mode, full sync, foreign keys and a busy timeout. query rewrites the $N
 * placeholders, binds the parameters and returns every column of every row as text. begin starts
 * an immediate transaction, so the write lock is taken at the start.
 */
#include "service/SqliteConnection.h"

#include <sqlite3.h>

namespace vmp::service {
namespace {

// A statement waits up to ten seconds for another writer's lock before SQLite reports busy.
constexpr int kBusyTimeoutMs = 10000;

// "$1" placeholders become SQLite's numbered "?1".
std::string toSqliteParameters(std::string_view sql) {
    // Every "$" becomes "?", so "$2" turns into "?2" and keeps its number.
    std::string out(sql);
    for (char& c : out)
        if (c == '$') c = '?';
    return out;
}

void bind(sqlite3_stmt* statement, int index, const SqlParam& param) {
    if (const auto* number = std::get_if<long long>(&param))
        sqlite3_bind_int64(statement, index, *number);
    else if (const auto* text = std::get_if<std::string>(&param))
        sqlite3_bind_text(statement, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(statement, index);
}

}  // namespace

SqliteConnection::SqliteConnection(const std::string& file) {
    // NOMUTEX drops SQLite's own per-connection locking, which relies on only one thread using the
    // connection at a time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the error message and must be
        // closed.
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw SqlError("cannot open database " + file + ": " + message);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    query("PRAGMA journal_mode=WAL", {});
    // FULL: an acknowledged write survives a power cut, not only a crash.
    query("PRAGMA synchronous=FULL", {});
    query("PRAGMA foreign_keys=ON", {});
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close(db_);
}

std::vector<SqlRow> SqliteConnection::query(std::string_view sql, const std::vector<SqlParam>& params) {
    const std::string text = toSqliteParameters(sql);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &statement, nullptr) !=
        SQLITE_OK)
        throw SqlError(std::string("sqlite prepare: ") + sqlite3_errmsg(db_));
    // SQLite numbers parameters from 1, so params[0] binds to ?1.
    for (size_t i = 0; i < params.size(); ++i) bind(statement, static_cast<int>(i + 1), params[i]);
    std::vector<SqlRow> rows;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        SqlRow row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            // Every column is read as text, so an integer 42 comes back as "42". SQL NULL yields a
            // null pointer, which is stored as an empty optional.
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
            if (value == nullptr)
                row.emplace_back();
            else
                row.emplace_back(std::string(value, static_cast<size_t>(sqlite3_column_bytes(statement, c))));
        }
        rows.push_back(std::move(row));
    }
    // The statement is finalised before the error check, so a failing step does not leak it. Rows
    // read before the failure are discarded along with the exception.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) throw SqlError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    return rows;
}

void SqliteConnection::begin() {
    query("BEGIN IMMEDIATE", {});
}

}  // namespace vmp::service
