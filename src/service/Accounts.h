#pragma once

#include "service/HttpJson.h"
#include "service/ServiceContext.h"

#include <vector>

namespace vmp::service {

// The account rules the JSON API and the website share: sign-up, sign-in with
// its lock-out, one-time codes, confirmation and reset mails. Refusals are
// thrown as RequestError. Any thread may call.
class Accounts {
  public:
    static constexpr size_t kMaxEmailBytes = 254;
    static constexpr size_t kMaxPasswordBytes = 1024;
    static constexpr size_t kMinPasswordBytes = 8;

    explicit Accounts(ServiceContext& context) : context_(context) {}

    // A new, unconfirmed account; its confirmation mail is in the outbox.
    User signUp(const std::string& email, const std::string& password, const std::string& client);
    // The account the address, password and (when set up) one-time code belong to.
    User signIn(const std::string& email, const std::string& password, const std::string& code,
                const std::string& client);
    // True when code is the current one of secret and was not used before by
    // the user; secret may be one that is not stored yet.
    bool acceptCode(long long userId, const std::string& secret, const std::string& code);
    void sendConfirmationMail(const User& user);
    // Another confirmation mail, limited per client address.
    void resendConfirmation(const User& user, const std::string& client);
    // Mails a reset link when the address has an account, and tells nobody whether it has.
    void sendPasswordReset(const std::string& email, const std::string& client);
    // False when the link is unknown, used or expired.
    bool resetPassword(const std::string& token, const std::string& password);
    User user(long long id);
    // Counts one attempt of a kind for the keys; throws 429 once a key is past maxAttempts.
    void limitAttempts(const std::vector<std::string>& keys, int maxAttempts);

  private:
    void checkLockOut(const std::vector<std::string>& keys);
    void recordFailure(const std::vector<std::string>& keys);
    static void checkPassword(const std::string& password);

    ServiceContext& context_;
};

}  // namespace vmp::service
