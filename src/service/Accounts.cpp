/*
 * Implements the account rules behind the routes: sign-up, password and one-time-code sign-in,
 * confirmation and reset mails, and limits on attempts. Attempts are kept in the store as failure
 * rows under keys such as "signup:<client>" or "email:<address>", counted over a sliding window. A
 * separate "lock:" row blocks a key for a whole window. Mails are queued through addMail, not sent
 * here, and each link token is stored only as its SHA-256 hash.
 */
#include "service/Accounts.h"

#include "service/Crypto.h"
#include "service/EmailAddress.h"
#include "service/Totp.h"

namespace vmp::service {
namespace {

const RequestError kRateLimited{429, "rate_limited"};

// Both languages in one mail: the service does not know the reader's.
Mail linkMail(const std::string& recipient, const char* subject, const char* german, const char* english,
              const std::string& link) {
    // Produces the German line, the link, a blank line, the English line and the link again, each
    // line ending in a newline.
    return {recipient, subject, std::string(german) + "\n" + link + "\n\n" + english + "\n" + link + "\n",
            unixNow()};
}

}  // namespace

User Accounts::signUp(const std::string& email, const std::string& password, const std::string& client) {
    User user;
    user.email = normalisedEmail(email);
    // The address is normalised before the check and before addUser, in the same way signIn and
    // sendPasswordReset look it up.
    if (!plausibleEmail(user.email)) throw RequestError{400, "invalid_email"};
    checkPassword(password);
    // Runs after both input checks, so a bad address or weak password is refused without counting
    // against the client.
    limitAttempts({"signup:" + client}, ServiceContext::kMaxSignUps);
    user.passwordHash = hashPassword(password);
    const auto id = context_.store.addUser(user, unixNow());
    // addUser gives no id when the address is already registered.
    if (!id) throw RequestError{409, "email_taken"};
    user.id = *id;
    // Sent only after the id is known, because the mail token is stored against user.id.
    sendConfirmationMail(user);
    return user;
}

User Accounts::signIn(const std::string& email, const std::string& password, const std::string& code,
                      const std::string& client) {
    const std::string address = normalisedEmail(email);
    const std::vector<std::string> keys = {"email:" + address, "ip:" + client};
    // A locked address or client is refused before any password work is done.
    checkLockOut(keys);
    const auto found = context_.store.userByEmail(address);
    // The decoy keeps an unknown address as slow as a wrong password.
    const bool passwordOk = verifyPassword(found ? found->passwordHash : decoyPasswordHash(), password);
    // An unknown address and a wrong password give the same error, and both count as a failure.
    if (!found || !passwordOk) {
        recordFailure(keys);
        throw RequestError{401, "invalid_credentials"};
    }
    if (!found->totpSecret.empty()) {
        const std::string given = trimmed(code);
        // A missing code is not counted as a failure, so a client may first try without one; a
        // wrong code is counted.
        if (given.empty()) throw RequestError{401, "mfa_required"};
        if (!acceptCode(found->id, found->totpSecret, given)) {
            recordFailure(keys);
            throw RequestError{401, "mfa_invalid"};
        }
    }
    return *found;
}

bool Accounts::acceptCode(long long userId, const std::string& secret, const std::string& code) {
    const auto step = totpStep(secret, trimmed(code), unixNow());
    // The time step that matched is passed to the store, which has the final say on whether this
    // user may still use it.
    return step && context_.store.acceptTotpStep(userId, *step);
}

void Accounts::resendConfirmation(const User& user, const std::string& client) {
    limitAttempts({"mail:" + client}, ServiceContext::kMaxMailRequests);
    sendConfirmationMail(user);
}

void Accounts::sendConfirmationMail(const User& user) {
    const std::string token = randomToken();
    context_.store.addEmailToken(sha256Hex(token), user.id, unixNow() + ServiceContext::kEmailTokenSeconds);
    context_.store.addMail(
        linkMail(user.email, "Velmora Pro: E-Mail-Adresse bestätigen / Confirm your email address",
                 "Bitte bestätige deine E-Mail-Adresse:", "Please confirm your email address:",
                 context_.publicUrl + "/e-mail-bestaetigen?token=" + token));
}

void Accounts::sendPasswordReset(const std::string& email, const std::string& client) {
    const std::string address = normalisedEmail(email);
    // Counted per client and per address, so many clients together still cannot request unlimited
    // resets for one address.
    limitAttempts({"mail:" + client, "reset:" + address}, ServiceContext::kMaxMailRequests);
    const auto found = context_.store.userByEmail(address);
    // An unknown address returns quietly after the attempt has been counted, so nothing here tells
    // the caller whether the account exists.
    if (!found) return;
    const std::string token = randomToken();
    context_.store.addPasswordToken(sha256Hex(token), found->id,
                                    unixNow() + ServiceContext::kPasswordTokenSeconds);
    context_.store.addMail(linkMail(found->email, "Velmora Pro: Neues Passwort / New password",
                                    "Neues Passwort festlegen (der Link gilt eine Stunde):",
                                    "Set a new password (the link works for one hour):",
                                    context_.publicUrl + "/passwort-neu?token=" + token));
}

bool Accounts::resetPassword(const std::string& token, const std::string& password) {
    checkPassword(password);
    return context_.store.resetPassword(sha256Hex(token), hashPassword(password), unixNow());
}

User Accounts::user(long long id) {
    auto found = context_.store.userById(id);
    // An id with no user is treated as a bad token, since callers take the id from a session.
    if (!found) throw RequestError{401, "invalid_token"};
    return *found;
}

// Every key is checked before any is counted, so a refused request adds no rows. With a limit of
// 3, the fourth call within the window throws.
void Accounts::limitAttempts(const std::vector<std::string>& keys, int maxAttempts) {
    const long long since = unixNow() - ServiceContext::kRateWindowSeconds;
    for (const auto& key : keys)
        if (context_.store.failuresSince(key, since) >= maxAttempts) throw kRateLimited;
    for (const auto& key : keys) context_.store.addFailure(key, unixNow());
}

void Accounts::checkLockOut(const std::vector<std::string>& keys) {
    // One lock row within the last window is enough to refuse the key.
    for (const auto& key : keys)
        if (context_.store.failuresSince("lock:" + key, unixNow() - ServiceContext::kRateWindowSeconds) > 0)
            throw kRateLimited;
}

// The tenth failure within the window locks the key for a whole window.
void Accounts::recordFailure(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
        // Each failure is recorded first, then the key's total in the window decides whether to
        // add a lock row, which checkLockOut honours until it is older than a window.
        context_.store.addFailure(key, unixNow());
        if (context_.store.failuresSince(key, unixNow() - ServiceContext::kRateWindowSeconds) >=
            ServiceContext::kMaxFailures)
            context_.store.addFailure("lock:" + key, unixNow());
    }
}

void Accounts::checkPassword(const std::string& password) {
    // Both limits count bytes, not characters, so a password with many multi-byte characters
    // reaches the upper limit sooner.
    if (password.size() < kMinPasswordBytes) throw RequestError{400, "weak_password"};
    if (password.size() > kMaxPasswordBytes) throw RequestError{400, "invalid_field"};
}

}  // namespace vmp::service
