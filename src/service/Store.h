#pragma once

#include "service/Database.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vmp::service {

struct User {
    long long id = 0;
    std::string email;
    std::string passwordHash;
    std::string totpSecret;  // base32; empty without a second factor
    bool emailVerified = false;
    bool betaTester = false;
    bool cloudSync = false;
};

// A signed-in device as an access token identifies it.
struct SessionRef {
    long long sessionId = 0;
    long long userId = 0;
};

// The hashes of one freshly issued token pair and their end times.
struct TokenHashes {
    std::string access;
    long long accessExpires = 0;
    std::string refresh;
};

enum class AccessCheck { Valid, Expired, Invalid };
enum class RefreshOutcome { Rotated, Unknown, Reused, Ended };
enum class AppLoginState { Pending, Ok, Expired, Unknown };
enum class WriteOutcome { Written, Conflict, NotFound, LimitReached };

struct WriteResult {
    WriteOutcome outcome = WriteOutcome::Written;
    long long version = 0;  // the new version, or the current one on a conflict
};

struct SyncItemInfo {
    std::string kind;
    std::string name;
    long long version = 0;
    bool deleted = false;
};

struct Release {
    std::string version;
    std::string channel;
    std::string fileName;
    long long size = 0;
    std::string manifest;
    std::string signature;  // base64
    std::string notes;
    bool critical = false;
    std::vector<std::string> rollbackFrom;
    std::string platform = "windows";  // "windows" (a setup .exe) or "linux" (a .deb)
};

struct Feedback {
    std::string email;  // empty when sent without an account
    std::string kind;
    std::string message;
    int rating = 0;
    std::string appVersion;
    std::string osInfo;
    long long created = 0;
};

struct Mail {
    std::string recipient;
    std::string subject;
    std::string body;
    long long created = 0;
};

// Everything the service keeps, as operations that each run in one database
// transaction, so several service processes on one database stay correct.
// Times are Unix seconds given by the caller. Any thread may call.
class Store {
  public:
    explicit Store(std::unique_ptr<Database> database) : db_(std::move(database)) {}

    // Accounts. addUser answers nothing when the address is taken.
    std::optional<long long> addUser(const User& user, long long now);
    std::optional<User> userByEmail(const std::string& email);
    std::optional<User> userById(long long id);
    void setCloudSync(long long userId, bool on);
    void addEmailToken(const std::string& tokenHash, long long userId, long long expires);
    bool confirmEmail(const std::string& tokenHash, long long now);
    // An empty secret switches the second factor off.
    void setTotpSecret(long long userId, const std::string& base32);
    // True once per time step: false when this or a later step was accepted before.
    bool acceptTotpStep(long long userId, long long step);

    // Password reset: the token works once; the new password ends every
    // sign-in of the account, on devices and on the website.
    void addPasswordToken(const std::string& tokenHash, long long userId, long long expires);
    bool resetPassword(const std::string& tokenHash, const std::string& passwordHash, long long now);

    // Website visits by the hash of their cookie; userId 0 is not signed in.
    void createWebSession(const std::string& idHash, long long userId, long long expires, long long now);
    std::optional<long long> webSessionUser(const std::string& idHash, long long now);
    void endWebSession(const std::string& idHash);

    // Sessions: an access token lives minutes, the refresh token rotates on
    // every use; a reused refresh token ends its session.
    long long createSession(long long userId, const std::string& deviceName, long long now,
                            long long refreshExpires, const TokenHashes& tokens);
    AccessCheck checkAccess(const std::string& accessHash, long long now, SessionRef& session);
    RefreshOutcome rotateRefresh(const std::string& oldHash, const TokenHashes& next, long long now,
                                 SessionRef& session);
    void endSession(long long sessionId);

    // Failed sign-ins per limit key ("email:…", "ip:…").
    int failuresSince(const std::string& key, long long since);
    void addFailure(const std::string& key, long long now);

    // Browser sign-in: started by the program, confirmed by the signed-in user
    // on the website, taken exactly once by the program's poll.
    void startAppLogin(const std::string& pollHash, const std::string& userCode,
                       const std::string& deviceName, long long expires);
    bool confirmAppLogin(const std::string& userCode, long long userId, long long now);
    AppLoginState takeAppLogin(const std::string& pollHash, long long now, long long& userId,
                               std::string& deviceName);

    // Synced items; versions count up per item from 1, deletion leaves a tombstone.
    std::vector<SyncItemInfo> items(long long userId);
    std::optional<std::string> itemData(long long userId, const std::string& kind, const std::string& name);
    WriteResult putItem(long long userId, const SyncItemInfo& key, long long baseVersion,
                        const std::string& data, const std::string& deviceName, long long now, int maxItems);
    WriteResult deleteItem(long long userId, const SyncItemInfo& key, long long baseVersion,
                           const std::string& deviceName, long long now);
    // Removes every item of the user, tombstones included.
    void deleteItems(long long userId);

    // Releases; addRelease answers false when the version or file is taken.
    bool addRelease(const Release& release, const std::string& contentBase64, long long now);
    std::vector<Release> releases();
    std::optional<std::string> releaseContent(const std::string& fileName);

    void addFeedback(std::optional<long long> userId, const Feedback& feedback);
    std::vector<Feedback> feedback();

    void addMail(const Mail& mail);
    std::vector<Mail> mails();

  private:
    // column is one of this class's fixed column names, never outside text.
    std::optional<User> findUser(const char* column, const SqlParam& value);

    std::unique_ptr<Database> db_;
};

}  // namespace vmp::service
