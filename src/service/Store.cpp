/*
 * Implements the store's operations for users, email and password tokens, device and web sessions,
 * login failures, app logins, synced items, releases, feedback and the mail outbox. Each method
 * runs its statements inside one db_->transaction call and passes its result out through a
 * captured local. That keeps each check and the write that depends on it atomic. Rows arrive as
 * text and are converted by number and text, which turn NULL into 0 and an empty string. Times are
 * Unix seconds compared against a now value the caller supplies.
 */
#include "service/Store.h"

#include <nlohmann/json.hpp>

namespace vmp::service {
namespace {

// Failure rows are kept for one day. addFailure purges older rows each time it records a new
// failure.
constexpr long long kFailureKeepSeconds = 24 * 3600;

// NULL becomes 0. Text that is not a number makes stoll throw.
long long number(const std::optional<std::string>& value) {
    return value ? std::stoll(*value) : 0;
}
std::string text(const std::optional<std::string>& value) {
    return value.value_or(std::string());
}

// The column order follows kUserColumns: id, email, password hash, TOTP secret, then three flags
// stored as integers, where any non-zero value means true.
User toUser(const SqlRow& row) {
    return {number(row[0]),      text(row[1]),        text(row[2]),       text(row[3]),
            number(row[4]) != 0, number(row[5]) != 0, number(row[6]) != 0};
}

constexpr const char* kUserColumns =
    "SELECT id, email, password_hash, totp_secret, email_verified, beta_tester, cloud_sync FROM users ";

// The refresh row starts with its default used state. The access row carries its own expiry, while
// the refresh expiry is kept on the session.
void insertTokens(SqlConnection& db, long long sessionId, const TokenHashes& tokens) {
    db.query("INSERT INTO refresh_tokens (token_hash, session_id) VALUES ($1, $2)",
             {tokens.refresh, sessionId});
    db.query("INSERT INTO access_tokens (token_hash, session_id, expires) VALUES ($1, $2, $3)",
             {tokens.access, sessionId, tokens.accessExpires});
}

// Holds the user's row lock for the rest of the transaction, so writes to one
// account's items happen one after another even across processes.
void lockUser(SqlConnection& db, long long userId) {
    // Setting the column to its own value changes nothing, but it still takes the row's write
    // lock.
    db.query("UPDATE users SET cloud_sync = cloud_sync WHERE id = $1", {userId});
}

// Returns the version and deleted flag of the (kind, name) item. A deleted item is still returned,
// because it remains as a row that keeps its version.
std::optional<SqlRow> itemRow(SqlConnection& db, long long userId, const SyncItemInfo& key) {
    auto rows = db.query("SELECT version, deleted FROM items WHERE user_id = $1 AND kind = $2 AND name = $3",
                         {userId, key.kind, key.name});
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

}  // namespace

std::optional<long long> Store::addUser(const User& user, long long now) {
    std::optional<long long> id;
    db_->transaction([&](SqlConnection& db) {
        // RETURNING id yields no row when the insert conflicts with an existing row. In that case
        // id stays empty and nothing is thrown.
        auto rows = db.query(
            "INSERT INTO users (email, password_hash, totp_secret, email_verified, beta_tester, cloud_sync, "
            "created)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING RETURNING id",
            {user.email, user.passwordHash, user.totpSecret, static_cast<long long>(user.emailVerified),
             static_cast<long long>(user.betaTester), static_cast<long long>(user.cloudSync), now});
        if (!rows.empty()) id = number(rows[0][0]);
    });
    return id;
}

std::optional<User> Store::userByEmail(const std::string& email) {
    return findUser("email", email);
}

std::optional<User> Store::userById(long long id) {
    return findUser("id", id);
}

// column is pasted into the SQL text, so it must be a fixed column name; the two callers pass
// "email" and "id". The value itself goes in as a parameter.
std::optional<User> Store::findUser(const char* column, const SqlParam& value) {
    std::optional<User> user;
    db_->transaction([&](SqlConnection& db) {
        auto rows = db.query(std::string(kUserColumns) + "WHERE " + column + " = $1", {value});
        if (!rows.empty()) user = toUser(rows[0]);
    });
    return user;
}

void Store::setCloudSync(long long userId, bool on) {
    db_->transaction([&](SqlConnection& db) {
        db.query("UPDATE users SET cloud_sync = $1 WHERE id = $2", {static_cast<long long>(on), userId});
    });
}

void Store::addEmailToken(const std::string& tokenHash, long long userId, long long expires) {
    db_->transaction([&](SqlConnection& db) {
        db.query("INSERT INTO email_tokens (token_hash, user_id, expires) VALUES ($1, $2, $3)",
                 {tokenHash, userId, expires});
    });
}

bool Store::confirmEmail(const std::string& tokenHash, long long now) {
    bool confirmed = false;
    db_->transaction([&](SqlConnection& db) {
        // Deleting the token in the same statement that checks it makes the token single-use, so a
        // second confirmation finds no row. A token is refused from its expiry second on.
        auto rows =
            db.query("DELETE FROM email_tokens WHERE token_hash = $1 AND expires > $2 RETURNING user_id",
                     {tokenHash, now});
        if (rows.empty()) return;
        db.query("UPDATE users SET email_verified = 1 WHERE id = $1", {number(rows[0][0])});
        confirmed = true;
    });
    return confirmed;
}

void Store::setTotpSecret(long long userId, const std::string& base32) {
    db_->transaction([&](SqlConnection& db) {
        db.query("UPDATE users SET totp_secret = $1 WHERE id = $2", {base32, userId});
    });
}

bool Store::acceptTotpStep(long long userId, long long step) {
    bool accepted = false;
    db_->transaction([&](SqlConnection& db) {
        // Only a step strictly above the last accepted one is taken, so each code works at most
        // once. With a last step of 100, step 100 returns false, while 101 returns true and stores
        // 101.
        accepted = !db.query(
                          "UPDATE users SET totp_last_step = $2 WHERE id = $1 AND totp_last_step < $2"
                          " RETURNING 1",
                          {userId, step})
                        .empty();
    });
    return accepted;
}

void Store::addPasswordToken(const std::string& tokenHash, long long userId, long long expires) {
    db_->transaction([&](SqlConnection& db) {
        db.query("INSERT INTO password_tokens (token_hash, user_id, expires) VALUES ($1, $2, $3)",
                 {tokenHash, userId, expires});
    });
}

bool Store::resetPassword(const std::string& tokenHash, const std::string& passwordHash, long long now) {
    bool reset = false;
    db_->transaction([&](SqlConnection& db) {
        // Single-use in the same way as confirmEmail: the token is deleted and checked in one
        // statement.
        auto rows =
            db.query("DELETE FROM password_tokens WHERE token_hash = $1 AND expires > $2 RETURNING user_id",
                     {tokenHash, now});
        if (rows.empty()) return;
        const long long userId = number(rows[0][0]);
        // The mail reached its owner, which is what the confirmation proves too.
        db.query("UPDATE users SET password_hash = $1, email_verified = 1 WHERE id = $2",
                 {passwordHash, userId});
        // Every device session is revoked, their access tokens are deleted and all web sessions
        // are removed, so every sign-in made with the old password ends at once.
        db.query("UPDATE sessions SET revoked = 1 WHERE user_id = $1", {userId});
        db.query("DELETE FROM access_tokens WHERE session_id IN (SELECT id FROM sessions WHERE user_id = $1)",
                 {userId});
        db.query("DELETE FROM web_sessions WHERE user_id = $1", {userId});
        reset = true;
    });
    return reset;
}

void Store::createWebSession(const std::string& idHash, long long userId, long long expires, long long now) {
    db_->transaction([&](SqlConnection& db) {
        // Expired web sessions are purged each time a new one is created.
        db.query("DELETE FROM web_sessions WHERE expires <= $1", {now});
        // A userId of 0 or below stores NULL, giving a session that is not tied to a user.
        db.query("INSERT INTO web_sessions (id_hash, user_id, expires) VALUES ($1, $2, $3)",
                 {idHash, userId > 0 ? SqlParam(userId) : SqlParam(), expires});
    });
}

std::optional<long long> Store::webSessionUser(const std::string& idHash, long long now) {
    std::optional<long long> userId;
    db_->transaction([&](SqlConnection& db) {
        auto rows =
            db.query("SELECT user_id FROM web_sessions WHERE id_hash = $1 AND expires > $2", {idHash, now});
        // A session with a NULL user_id yields 0 here, so the caller gets an optional holding 0,
        // not nullopt.
        if (!rows.empty()) userId = number(rows[0][0]);
    });
    return userId;
}

void Store::endWebSession(const std::string& idHash) {
    db_->transaction(
        [&](SqlConnection& db) { db.query("DELETE FROM web_sessions WHERE id_hash = $1", {idHash}); });
}

long long Store::createSession(long long userId, const std::string& deviceName, long long now,
                               long long refreshExpires, const TokenHashes& tokens) {
    long long sessionId = 0;
    db_->transaction([&](SqlConnection& db) {
        // RETURNING id gives the new session's number, which both token rows then reference.
        auto rows = db.query(
            "INSERT INTO sessions (user_id, device_name, created, refresh_expires) VALUES ($1, $2, $3, $4) "
            "RETURNING id",
            {userId, deviceName, now, refreshExpires});
        sessionId = number(rows[0][0]);
        insertTokens(db, sessionId, tokens);
    });
    return sessionId;
}

AccessCheck Store::checkAccess(const std::string& accessHash, long long now, SessionRef& session) {
    AccessCheck check = AccessCheck::Invalid;
    db_->transaction([&](SqlConnection& db) {
        // Revoked sessions are filtered out by the join, so their tokens read as Invalid rather
        // than Expired.
        auto rows = db.query(
            "SELECT s.id, s.user_id, a.expires FROM access_tokens a JOIN sessions s ON s.id = a.session_id"
            " WHERE a.token_hash = $1 AND s.revoked = 0",
            {accessHash});
        if (rows.empty()) return;
        session = {number(rows[0][0]), number(rows[0][1])};
        // session is filled in even when the result is Expired. A token counts as expired from its
        // expiry second on.
        check = number(rows[0][2]) > now ? AccessCheck::Valid : AccessCheck::Expired;
    });
    return check;
}

RefreshOutcome Store::rotateRefresh(const std::string& oldHash, const TokenHashes& next, long long now,
                                    SessionRef& session) {
    RefreshOutcome outcome = RefreshOutcome::Unknown;
    db_->transaction([&](SqlConnection& db) {
        auto rows = db.query(
            "SELECT s.id, s.user_id, s.revoked, s.refresh_expires FROM refresh_tokens r"
            " JOIN sessions s ON s.id = r.session_id WHERE r.token_hash = $1",
            {oldHash});
        if (rows.empty()) return;
        session = {number(rows[0][0]), number(rows[0][1])};
        // A revoked session, or one whose refresh expiry has passed, is answered as Ended before
        // the token is marked used.
        if (number(rows[0][2]) != 0 || number(rows[0][3]) <= now) {
            outcome = RefreshOutcome::Ended;
            return;
        }
        // Only one caller can flip "used"; everyone else holds a copy of a
        // token that was already exchanged, which ends the whole session.
        auto taken = db.query(
            "UPDATE refresh_tokens SET used = 1 WHERE token_hash = $1 AND used = 0 RETURNING 1", {oldHash});
        if (taken.empty()) {
            db.query("UPDATE sessions SET revoked = 1 WHERE id = $1", {session.sessionId});
            outcome = RefreshOutcome::Reused;
            return;
        }
        // The old refresh row stays, marked used, so a later attempt with it is recognised as
        // reuse.
        insertTokens(db, session.sessionId, next);
        outcome = RefreshOutcome::Rotated;
    });
    return outcome;
}

// Revoking also blocks refresh, because rotateRefresh answers Ended for a revoked session.
void Store::endSession(long long sessionId) {
    db_->transaction([&](SqlConnection& db) {
        db.query("UPDATE sessions SET revoked = 1 WHERE id = $1", {sessionId});
        db.query("DELETE FROM access_tokens WHERE session_id = $1", {sessionId});
    });
}

int Store::failuresSince(const std::string& key, long long since) {
    int count = 0;
    db_->transaction([&](SqlConnection& db) {
        // Counts only failures strictly after since.
        auto rows =
            db.query("SELECT COUNT(*) FROM login_failures WHERE limit_key = $1 AND at > $2", {key, since});
        count = static_cast<int>(number(rows[0][0]));
    });
    return count;
}

void Store::addFailure(const std::string& key, long long now) {
    db_->transaction([&](SqlConnection& db) {
        // Rows older than one day are removed before the new row is inserted, so the table holds
        // at most about a day of failures.
        db.query("DELETE FROM login_failures WHERE at < $1", {now - kFailureKeepSeconds});
        db.query("INSERT INTO login_failures (limit_key, at) VALUES ($1, $2)", {key, now});
    });
}

void Store::startAppLogin(const std::string& pollHash, const std::string& userCode,
                          const std::string& deviceName, long long expires) {
    db_->transaction([&](SqlConnection& db) {
        db.query(
            "INSERT INTO app_logins (poll_hash, user_code, device_name, expires) VALUES ($1, $2, $3, $4)",
            {pollHash, userCode, deviceName, expires});
    });
}

bool Store::confirmAppLogin(const std::string& userCode, long long userId, long long now) {
    bool confirmed = false;
    db_->transaction([&](SqlConnection& db) {
        // Only a pending, unexpired login can be confirmed, and only once, because the state check
        // and the state change happen in one statement.
        confirmed = !db.query(
                           "UPDATE app_logins SET state = 'confirmed', user_id = $2"
                           " WHERE user_code = $1 AND state = 'pending' AND expires > $3 RETURNING 1",
                           {userCode, userId, now})
                         .empty();
    });
    return confirmed;
}

AppLoginState Store::takeAppLogin(const std::string& pollHash, long long now, long long& userId,
                                  std::string& deviceName) {
    AppLoginState state = AppLoginState::Unknown;
    db_->transaction([&](SqlConnection& db) {
        // The result is Unknown when no row exists, and Expired once the login has expired,
        // whatever its state. It is Pending while waiting, and Ok only for the first poll after
        // confirmation. Polling a login that was already taken gives Expired.
        auto rows = db.query("SELECT state, expires FROM app_logins WHERE poll_hash = $1", {pollHash});
        if (rows.empty()) return;
        state = AppLoginState::Expired;
        if (number(rows[0][1]) <= now) return;
        if (text(rows[0][0]) == "pending") {
            state = AppLoginState::Pending;
            return;
        }
        // Changing confirmed to taken in one guarded update lets only one poll collect the
        // sign-in.
        auto taken = db.query(
            "UPDATE app_logins SET state = 'taken' WHERE poll_hash = $1 AND state = 'confirmed'"
            " RETURNING user_id, device_name",
            {pollHash});
        if (taken.empty()) return;
        userId = number(taken[0][0]);
        deviceName = text(taken[0][1]);
        state = AppLoginState::Ok;
    });
    return state;
}

std::vector<SyncItemInfo> Store::items(long long userId) {
    std::vector<SyncItemInfo> list;
    db_->transaction([&](SqlConnection& db) {
        // Deleted items are listed too, with their flag, so clients see the tombstones and their
        // versions.
        for (const auto& row : db.query("SELECT kind, name, version, deleted FROM items WHERE user_id = $1"
                                        " ORDER BY kind, name",
                                        {userId}))
            list.push_back({text(row[0]), text(row[1]), number(row[2]), number(row[3]) != 0});
    });
    return list;
}

std::optional<std::string> Store::itemData(long long userId, const std::string& kind,
                                           const std::string& name) {
    std::optional<std::string> data;
    db_->transaction([&](SqlConnection& db) {
        // A deleted item reads as missing.
        auto rows =
            db.query("SELECT data FROM items WHERE user_id = $1 AND kind = $2 AND name = $3 AND deleted = 0",
                     {userId, kind, name});
        if (!rows.empty()) data = text(rows[0][0]);
    });
    return data;
}

WriteResult Store::putItem(long long userId, const SyncItemInfo& key, long long baseVersion,
                           const std::string& data, const std::string& deviceName, long long now,
                           int maxItems) {
    WriteResult result;
    db_->transaction([&](SqlConnection& db) {
        lockUser(db, userId);
        const auto row = itemRow(db, userId, key);
        // A missing item counts as version 0, so creating an item needs baseVersion 0.
        const long long current = row ? number((*row)[0]) : 0;
        // This is an optimistic check. With current at 3, base 3 writes version 4, while base 2
        // returns Conflict with 3 for the client to merge.
        if (current != baseVersion) {
            result = {WriteOutcome::Conflict, current};
            return;
        }
        // Only a brand-new row is checked against maxItems, and the count skips deleted rows.
        if (!row) {
            auto count = db.query("SELECT COUNT(*) FROM items WHERE user_id = $1 AND deleted = 0", {userId});
            if (number(count[0][0]) >= maxItems) {
                result = {WriteOutcome::LimitReached, 0};
                return;
            }
            db.query(
                "INSERT INTO items (user_id, kind, name, version, data, device_name, updated)"
                " VALUES ($1, $2, $3, 1, $4, $5, $6)",
                {userId, key.kind, key.name, data, deviceName, now});
            result = {WriteOutcome::Written, 1};
            return;
        }
        // An existing row, deleted or not, is overwritten, marked as not deleted and given the
        // next version.
        db.query(
            "UPDATE items SET version = $4, data = $5, deleted = 0, device_name = $6, updated = $7"
            " WHERE user_id = $1 AND kind = $2 AND name = $3",
            {userId, key.kind, key.name, current + 1, data, deviceName, now});
        result = {WriteOutcome::Written, current + 1};
    });
    return result;
}

WriteResult Store::deleteItem(long long userId, const SyncItemInfo& key, long long baseVersion,
                              const std::string& deviceName, long long now) {
    WriteResult result;
    db_->transaction([&](SqlConnection& db) {
        lockUser(db, userId);
        const auto row = itemRow(db, userId, key);
        // A missing item and an already-deleted item both give NotFound.
        if (!row || number((*row)[1]) != 0) {
            result = {WriteOutcome::NotFound, 0};
            return;
        }
        const long long current = number((*row)[0]);
        if (current != baseVersion) {
            result = {WriteOutcome::Conflict, current};
            return;
        }
        // The row is kept as a tombstone with its data cleared and its version raised, so other
        // devices see the delete as a newer version.
        db.query(
            "UPDATE items SET version = $4, data = '', deleted = 1, device_name = $5, updated = $6"
            " WHERE user_id = $1 AND kind = $2 AND name = $3",
            {userId, key.kind, key.name, current + 1, deviceName, now});
        result = {WriteOutcome::Written, current + 1};
    });
    return result;
}

void Store::deleteItems(long long userId) {
    db_->transaction([&](SqlConnection& db) {
        lockUser(db, userId);
        // Rows are removed outright, tombstones included, so later writes start again from version
        // 0.
        db.query("DELETE FROM items WHERE user_id = $1", {userId});
    });
}

bool Store::addRelease(const Release& release, const std::string& contentBase64, long long now) {
    bool added = false;
    db_->transaction([&](SqlConnection& db) {
        // A conflicting insert returns no id, and then the file content is not stored either.
        // rollbackFrom is saved as JSON array text, which releases parses back into a list.
        auto rows = db.query(
            "INSERT INTO releases (version, channel, file_name, size, manifest, signature, notes, critical,"
            " rollback_from, created, platform) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)"
            " ON CONFLICT DO NOTHING RETURNING id",
            {release.version, release.channel, release.fileName, release.size, release.manifest,
             release.signature, release.notes, static_cast<long long>(release.critical),
             nlohmann::json(release.rollbackFrom).dump(), now, release.platform});
        if (rows.empty()) return;
        db.query("INSERT INTO release_files (file_name, content_base64) VALUES ($1, $2)",
                 {release.fileName, contentBase64});
        added = true;
    });
    return added;
}

std::vector<Release> Store::releases() {
    std::vector<Release> list;
    db_->transaction([&](SqlConnection& db) {
        // Releases are returned oldest first by id. A rollback_from value that is not valid JSON
        // makes parse throw.
        for (const auto& row :
             db.query("SELECT version, channel, file_name, size, manifest, signature, notes,"
                      " critical, rollback_from, platform FROM releases ORDER BY id",
                      {}))
            list.push_back({text(row[0]), text(row[1]), text(row[2]), number(row[3]), text(row[4]),
                            text(row[5]), text(row[6]), number(row[7]) != 0,
                            nlohmann::json::parse(text(row[8])).get<std::vector<std::string>>(), text(row[9])});
    });
    return list;
}

std::optional<std::string> Store::releaseContent(const std::string& fileName) {
    std::optional<std::string> content;
    db_->transaction([&](SqlConnection& db) {
        auto rows = db.query("SELECT content_base64 FROM release_files WHERE file_name = $1", {fileName});
        if (!rows.empty()) content = text(rows[0][0]);
    });
    return content;
}

void Store::addFeedback(std::optional<long long> userId, const Feedback& feedback) {
    db_->transaction([&](SqlConnection& db) {
        // When userId is absent, NULL is stored, marking the feedback as anonymous.
        db.query(
            "INSERT INTO feedback (user_id, kind, message, rating, app_version, os_info, created)"
            " VALUES ($1, $2, $3, $4, $5, $6, $7)",
            {userId ? SqlParam(*userId) : SqlParam(), feedback.kind, feedback.message,
             static_cast<long long>(feedback.rating), feedback.appVersion, feedback.osInfo,
             feedback.created});
    });
}

std::vector<Feedback> Store::feedback() {
    std::vector<Feedback> list;
    db_->transaction([&](SqlConnection& db) {
        // The left join keeps anonymous feedback, and its email comes out empty.
        for (const auto& row :
             db.query("SELECT u.email, f.kind, f.message, f.rating, f.app_version, f.os_info,"
                      " f.created FROM feedback f LEFT JOIN users u ON u.id = f.user_id"
                      " ORDER BY f.id",
                      {}))
            list.push_back({text(row[0]), text(row[1]), text(row[2]), static_cast<int>(number(row[3])),
                            text(row[4]), text(row[5]), number(row[6])});
    });
    return list;
}

void Store::addMail(const Mail& mail) {
    db_->transaction([&](SqlConnection& db) {
        db.query("INSERT INTO outbox (recipient, subject, body, created) VALUES ($1, $2, $3, $4)",
                 {mail.recipient, mail.subject, mail.body, mail.created});
    });
}

std::vector<Mail> Store::mails() {
    std::vector<Mail> list;
    db_->transaction([&](SqlConnection& db) {
        // Outbox rows are returned in insertion order.
        for (const auto& row :
             db.query("SELECT recipient, subject, body, created FROM outbox ORDER BY id", {}))
            list.push_back({text(row[0]), text(row[1]), text(row[2]), number(row[3])});
    });
    return list;
}

}  // namespace vmp::service
