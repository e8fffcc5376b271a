#include "service/AccountRoutes.h"

#include "service/Crypto.h"
#include "service/EmailAddress.h"
#include "service/Totp.h"

#include <algorithm>
#include <ctime>

namespace vmp::service {
namespace {

constexpr size_t kMaxEmailBytes = 254;
constexpr size_t kMaxPasswordBytes = 1024;
constexpr size_t kMinPasswordBytes = 8;
constexpr size_t kMaxDeviceBytes = 200;
constexpr size_t kMaxTokenBytes = 200;
// No 0/O or 1/I: the user compares the code by eye.
constexpr std::string_view kUserCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

std::string userCode() {
    const std::string code = randomCode(8, kUserCodeAlphabet);
    return code.substr(0, 4) + "-" + code.substr(4);
}

}  // namespace

void AccountRoutes::registerOn(httplib::Server& server) {
    server.Post("/api/v1/auth/register", bound(this, &AccountRoutes::signUp));
    server.Get("/e-mail-bestaetigen", bound(this, &AccountRoutes::confirmEmailPage));
    server.Post("/api/v1/auth/login", bound(this, &AccountRoutes::login));
    server.Post("/api/v1/auth/app-login/start", bound(this, &AccountRoutes::startAppLogin));
    server.Post("/api/v1/auth/app-login/poll", bound(this, &AccountRoutes::pollAppLogin));
    server.Post("/api/v1/auth/refresh", [this](const httplib::Request& request, httplib::Response& response) {
        sendJson(response, 200,
                 sessions_.refresh(stringField(readObject(request), "refresh_token", kMaxTokenBytes)));
    });
    server.Post("/api/v1/auth/logout", [this](const httplib::Request& request, httplib::Response& response) {
        context_.store.endSession(sessions_.require(request).sessionId);
        sendJson(response, 200, Json::object());
    });
    server.Post("/api/v1/auth/resend-verification", bound(this, &AccountRoutes::resendVerification));
    server.Get("/api/v1/me", [this](const httplib::Request& request, httplib::Response& response) {
        sendJson(response, 200, Sessions::profile(currentUser(sessions_.require(request))));
    });
    server.Patch("/api/v1/me", bound(this, &AccountRoutes::patchProfile));
}

void AccountRoutes::signUp(const httplib::Request& request, httplib::Response& response) {
    const Json body = readObject(request);
    User user;
    user.email = normalisedEmail(stringField(body, "email", kMaxEmailBytes));
    const std::string password = stringField(body, "password", kMaxPasswordBytes);
    if (!plausibleEmail(user.email)) throw RequestError{400, "invalid_email"};
    if (password.size() < kMinPasswordBytes) throw RequestError{400, "weak_password"};
    user.passwordHash = hashPassword(password);
    const auto id = context_.store.addUser(user, unixNow());
    if (!id) throw RequestError{409, "email_taken"};
    user.id = *id;
    sendConfirmationMail(user);
    sendJson(response, 201, {{"user", Sessions::profile(user)}});
}

void AccountRoutes::confirmEmailPage(const httplib::Request& request, httplib::Response& response) {
    const bool confirmed =
        context_.store.confirmEmail(sha256Hex(request.get_param_value("token")), unixNow());
    const bool english = prefersEnglish(request);
    const char* text =
        confirmed ? (english ? "Your email address is confirmed." : "Deine E-Mail-Adresse ist bestätigt.")
                  : (english ? "The confirmation link is invalid or has expired."
                             : "Der Bestätigungslink ist ungültig oder abgelaufen.");
    response.status = confirmed ? 200 : 400;
    response.set_content(
        std::string("<!doctype html><meta charset=\"utf-8\"><title>Velmora Pro</title><p>") + text + "</p>\n",
        "text/html; charset=utf-8");
}

void AccountRoutes::login(const httplib::Request& request, httplib::Response& response) {
    const Json body = readObject(request);
    const std::string email = normalisedEmail(stringField(body, "email", kMaxEmailBytes));
    const std::string password = stringField(body, "password", kMaxPasswordBytes);
    const std::string code = trimmed(stringField(body, "totp", kMaxTokenBytes, ""));
    const std::string device = stringField(body, "device_name", kMaxDeviceBytes, "");
    const bool remember = boolField(body, "remember", false);
    const std::vector<std::string> keys = {"email:" + email, "ip:" + request.remote_addr};
    checkRateLimit(keys);

    const auto user = context_.store.userByEmail(email);
    // The decoy keeps an unknown address as slow as a wrong password.
    const bool passwordOk = verifyPassword(user ? user->passwordHash : decoyPasswordHash(), password);
    if (!user || !passwordOk) {
        recordFailure(keys);
        throw RequestError{401, "invalid_credentials"};
    }
    if (!user->totpSecret.empty()) {
        if (code.empty()) throw RequestError{401, "mfa_required"};
        if (!verifyTotp(user->totpSecret, code, std::time(nullptr))) {
            recordFailure(keys);
            throw RequestError{401, "mfa_invalid"};
        }
    }
    sendJson(response, 200, sessions_.signIn(*user, device, remember));
}

void AccountRoutes::startAppLogin(const httplib::Request& request, httplib::Response& response) {
    const std::string device = stringField(readObject(request), "device_name", kMaxDeviceBytes, "");
    const std::string pollToken = randomToken();
    const std::string code = userCode();
    context_.store.startAppLogin(sha256Hex(pollToken), code, device,
                                 unixNow() + ServiceContext::kAppLoginSeconds);
    sendJson(response, 200,
             {{"poll_token", pollToken},
              {"user_code", code},
              {"url", context_.publicUrl + "/app-anmeldung"},
              {"expires_in", ServiceContext::kAppLoginSeconds}});
}

void AccountRoutes::pollAppLogin(const httplib::Request& request, httplib::Response& response) {
    const std::string pollToken = stringField(readObject(request), "poll_token", kMaxTokenBytes);
    long long userId = 0;
    std::string device;
    switch (context_.store.takeAppLogin(sha256Hex(pollToken), unixNow(), userId, device)) {
        case AppLoginState::Pending:
            sendJson(response, 200, {{"status", "pending"}});
            return;
        case AppLoginState::Expired:
            throw RequestError{410, "app_login_expired"};
        case AppLoginState::Unknown:
            throw RequestError{404, "app_login_unknown"};
        case AppLoginState::Ok:
            break;
    }
    Json answer = sessions_.signIn(currentUser({0, userId}), device, true);
    answer["status"] = "ok";
    sendJson(response, 200, answer);
}

void AccountRoutes::resendVerification(const httplib::Request& request, httplib::Response& response) {
    const User user = currentUser(sessions_.require(request));
    if (!user.emailVerified) sendConfirmationMail(user);
    sendJson(response, 200, {{"sent", !user.emailVerified}});
}

void AccountRoutes::patchProfile(const httplib::Request& request, httplib::Response& response) {
    const SessionRef session = sessions_.require(request);
    context_.store.setCloudSync(session.userId, boolField(readObject(request), "cloud_sync"));
    sendJson(response, 200, Sessions::profile(currentUser(session)));
}

void AccountRoutes::checkRateLimit(const std::vector<std::string>& keys) {
    for (const auto& key : keys)
        if (context_.store.failuresSince("lock:" + key, unixNow() - ServiceContext::kRateWindowSeconds) > 0)
            throw RequestError{429, "rate_limited"};
}

// The tenth failure within the window locks the key for a whole window.
void AccountRoutes::recordFailure(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
        context_.store.addFailure(key, unixNow());
        if (context_.store.failuresSince(key, unixNow() - ServiceContext::kRateWindowSeconds) >=
            ServiceContext::kMaxFailures)
            context_.store.addFailure("lock:" + key, unixNow());
    }
}

void AccountRoutes::sendConfirmationMail(const User& user) {
    const std::string token = randomToken();
    context_.store.addEmailToken(sha256Hex(token), user.id, unixNow() + ServiceContext::kEmailTokenSeconds);
    const std::string link = context_.publicUrl + "/e-mail-bestaetigen?token=" + token;
    context_.store.addMail({user.email, "Velmora Pro: E-Mail-Adresse bestätigen / Confirm your email address",
                            "Bitte bestätige deine E-Mail-Adresse:\n" + link +
                                "\n\nPlease confirm your email address:\n" + link + "\n",
                            unixNow()});
}

User AccountRoutes::currentUser(const SessionRef& session) {
    auto user = context_.store.userById(session.userId);
    if (!user) throw RequestError{401, "invalid_token"};
    return *user;
}

}  // namespace vmp::service
