#include "service/Schema.h"

#include <array>

namespace vmp::service {
namespace {

// Times are Unix seconds; flags are 0 or 1; secrets handed to clients are
// stored only as SHA-256 hashes. "{ID}" is the database's numbered key type.
constexpr std::array kTables = {
    "CREATE TABLE IF NOT EXISTS users (id {ID}, email TEXT NOT NULL UNIQUE, password_hash TEXT NOT NULL,"
    " email_verified INTEGER NOT NULL DEFAULT 0, beta_tester INTEGER NOT NULL DEFAULT 0,"
    " cloud_sync INTEGER NOT NULL DEFAULT 0, totp_secret TEXT NOT NULL DEFAULT '', created BIGINT NOT NULL,"
    // The last accepted one-time code's time step: a code works only once.
    " totp_last_step BIGINT NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS sessions (id {ID}, user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE "
    "CASCADE,"
    " device_name TEXT NOT NULL, revoked INTEGER NOT NULL DEFAULT 0, created BIGINT NOT NULL,"
    " refresh_expires BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS refresh_tokens (token_hash TEXT PRIMARY KEY,"
    " session_id BIGINT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE, used INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS access_tokens (token_hash TEXT PRIMARY KEY,"
    " session_id BIGINT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE, expires BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS email_tokens (token_hash TEXT PRIMARY KEY,"
    " user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE, expires BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS password_tokens (token_hash TEXT PRIMARY KEY,"
    " user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE, expires BIGINT NOT NULL)",
    // Website visits; user_id is NULL until the visitor signs in.
    "CREATE TABLE IF NOT EXISTS web_sessions (id_hash TEXT PRIMARY KEY,"
    " user_id BIGINT REFERENCES users(id) ON DELETE CASCADE, expires BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS outbox (id {ID}, recipient TEXT NOT NULL, subject TEXT NOT NULL,"
    " body TEXT NOT NULL, created BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS login_failures (id {ID}, limit_key TEXT NOT NULL, at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS login_failures_key ON login_failures (limit_key, at)",
    "CREATE TABLE IF NOT EXISTS app_logins (poll_hash TEXT PRIMARY KEY, user_code TEXT NOT NULL,"
    " device_name TEXT NOT NULL, expires BIGINT NOT NULL, state TEXT NOT NULL DEFAULT 'pending',"
    " user_id BIGINT REFERENCES users(id) ON DELETE CASCADE)",
    "CREATE INDEX IF NOT EXISTS app_logins_code ON app_logins (user_code)",
    "CREATE TABLE IF NOT EXISTS items (user_id BIGINT NOT NULL REFERENCES users(id) ON DELETE CASCADE,"
    " kind TEXT NOT NULL, name TEXT NOT NULL, version BIGINT NOT NULL, data TEXT NOT NULL,"
    " deleted INTEGER NOT NULL DEFAULT 0, device_name TEXT NOT NULL, updated BIGINT NOT NULL,"
    " PRIMARY KEY (user_id, kind, name))",
    "CREATE TABLE IF NOT EXISTS releases (id {ID}, version TEXT NOT NULL, channel TEXT NOT NULL,"
    " file_name TEXT NOT NULL UNIQUE, size BIGINT NOT NULL, manifest TEXT NOT NULL, signature TEXT NOT NULL,"
    " notes TEXT NOT NULL, critical INTEGER NOT NULL, rollback_from TEXT NOT NULL, created BIGINT NOT NULL,"
    " platform TEXT NOT NULL DEFAULT 'windows', UNIQUE (version, channel, platform))",
    // The installer travels with the database, so every service process on it
    // can serve the download; base64 keeps the column type the same on both.
    "CREATE TABLE IF NOT EXISTS release_files (file_name TEXT PRIMARY KEY REFERENCES releases(file_name),"
    " content_base64 TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS feedback (id {ID}, user_id BIGINT REFERENCES users(id) ON DELETE SET NULL,"
    " kind TEXT NOT NULL, message TEXT NOT NULL, rating INTEGER NOT NULL, app_version TEXT NOT NULL,"
    " os_info TEXT NOT NULL, created BIGINT NOT NULL)",
};

}  // namespace

void createSchema(SqlConnection& db) {
    db.lockSchema();
    for (std::string table : kTables) {
        if (const auto at = table.find("{ID}"); at != std::string::npos)
            table.replace(at, 4, db.idColumnType());
        db.query(table, {});
    }
}

}  // namespace vmp::service
