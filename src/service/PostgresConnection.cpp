/*
 * Wraps one libpq connection. The constructor connects or throws, and query runs one parameterized
 * statement and copies its rows out. begin and lockSchema are single statements run through query.
 * Every failure surfaces as SqlError carrying the server's message.
 */
#include "service/PostgresConnection.h"

#include <libpq-fe.h>

#include <memory>

namespace vmp::service {
namespace {

// Any fixed number; only this program takes this advisory lock.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(734215)";

std::string errorText(PGconn* conn) {
    std::string text = PQerrorMessage(conn);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

PostgresConnection::PostgresConnection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string message = errorText(conn_);
        // A failed PQconnectdb still returns an object to free. It is freed here because the
        // destructor does not run when a constructor throws.
        PQfinish(conn_);
        conn_ = nullptr;
        throw SqlError("cannot connect to PostgreSQL: " + message);
    }
    // Keeps notices, such as the ones CREATE ... IF NOT EXISTS sends when it skips, from reaching
    // the client.
    query("SET client_min_messages TO warning", {});
}

PostgresConnection::~PostgresConnection() {
    PQfinish(conn_);
}

std::vector<SqlRow> PostgresConnection::query(std::string_view sql, const std::vector<SqlParam>& params) {
    // texts is sized once, so its strings never move while values points into them. A parameter
    // that is neither number nor string stays a null pointer, which libpq sends as SQL NULL.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size(), nullptr);
    for (size_t i = 0; i < params.size(); ++i) {
        if (const auto* number = std::get_if<long long>(&params[i]))
            texts[i] = std::to_string(*number);
        else if (const auto* text = std::get_if<std::string>(&params[i]))
            texts[i] = *text;
        else
            continue;
        values[i] = texts[i].c_str();
    }
    const std::string statement(sql);
    std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexecParams(conn_, statement.c_str(), static_cast<int>(params.size()), nullptr, values.data(),
                     nullptr, nullptr, 0),
        &PQclear);
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw SqlError("postgres: " + errorText(conn_));
    std::vector<SqlRow> rows(static_cast<size_t>(PQntuples(result.get())));
    for (int r = 0; r < PQntuples(result.get()); ++r)
        for (int c = 0; c < PQnfields(result.get()); ++c) {
            // NULL cells become default-constructed elements. Other values are copied by their
            // reported length.
            if (PQgetisnull(result.get(), r, c))
                rows[static_cast<size_t>(r)].emplace_back();
            else
                rows[static_cast<size_t>(r)].emplace_back(std::string(
                    PQgetvalue(result.get(), r, c), static_cast<size_t>(PQgetlength(result.get(), r, c))));
        }
    return rows;
}

void PostgresConnection::begin() {
    query("BEGIN", {});
}

void PostgresConnection::lockSchema() {
    // The advisory lock is held until the end of the transaction opened with begin. Outside a
    // transaction it is released as soon as this statement ends.
    query(kSchemaLock, {});
}

bool PostgresConnection::healthy() const {
    return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK;
}

}  // namespace vmp::service
