/*
 * Connects the account endpoints of the HTTP service to Accounts, Sessions and the store. Each
 * handler reads a JSON body through size-limited fields, calls into those parts and answers with
 * JSON. Failures reach the client as thrown RequestError values, not as return codes. Browser
 * sign-in takes two calls: start stores the hash of a poll token with a short user code and an
 * expiry, and poll answers "pending" until the store reports the login done, then opens a session
 * for that user.
 */
#include "service/AccountRoutes.h"

#include "service/Crypto.h"

namespace vmp::service {
namespace {

constexpr size_t kMaxEmailBytes = Accounts::kMaxEmailBytes;
constexpr size_t kMaxPasswordBytes = Accounts::kMaxPasswordBytes;
constexpr size_t kMaxDeviceBytes = 200;
constexpr size_t kMaxTokenBytes = 200;
// No 0/O or 1/I: the user compares the code by eye.
constexpr std::string_view kUserCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Eight characters from the 32-letter alphabet, shown as two groups of four such as "ABCD-2345" so
// it is easy to read out.
std::string userCode() {
    const std::string code = randomCode(8, kUserCodeAlphabet);
    return code.substr(0, 4) + "-" + code.substr(4);
}

}  // namespace

void AccountRoutes::registerOn(httplib::Server& server) {
    server.Post("/api/v1/auth/register", bound(this, &AccountRoutes::signUp));
    server.Post("/api/v1/auth/login", bound(this, &AccountRoutes::login));
    server.Post("/api/v1/auth/app-login/start", bound(this, &AccountRoutes::startAppLogin));
    server.Post("/api/v1/auth/app-login/poll", bound(this, &AccountRoutes::pollAppLogin));
    // This route does not call sessions_.require: the refresh token from the body is all that
    // Sessions::refresh receives.
    server.Post("/api/v1/auth/refresh", [this](const httplib::Request& request, httplib::Response& response) {
        sendJson(response, 200,
                 sessions_.refresh(stringField(readObject(request), "refresh_token", kMaxTokenBytes)));
    });
    server.Post("/api/v1/auth/logout", [this](const httplib::Request& request, httplib::Response& response) {
        // Ends only the session that sent the request; other sessions of the same user stay open.
        context_.store.endSession(sessions_.require(request).sessionId);
        sendJson(response, 200, Json::object());
    });
    server.Post("/api/v1/auth/resend-verification", bound(this, &AccountRoutes::resendVerification));
    server.Get("/api/v1/me", [this](const httplib::Request& request, httplib::Response& response) {
        sendJson(response, 200, Sessions::profile(accounts_.user(sessions_.require(request).userId)));
    });
    server.Patch("/api/v1/me", bound(this, &AccountRoutes::patchProfile));
}

void AccountRoutes::signUp(const httplib::Request& request, httplib::Response& response) {
    const Json body = readObject(request);
    const User user = accounts_.signUp(stringField(body, "email", kMaxEmailBytes),
                                       stringField(body, "password", kMaxPasswordBytes), request.remote_addr);
    sendJson(response, 201, {{"user", Sessions::profile(user)}});
}

void AccountRoutes::login(const httplib::Request& request, httplib::Response& response) {
    const Json body = readObject(request);
    const std::string email = stringField(body, "email", kMaxEmailBytes);
    const std::string password = stringField(body, "password", kMaxPasswordBytes);
    // The one-time code and device name are optional and default to empty. Accounts::signIn asks
    // for the code only when the account has a secret.
    const std::string code = stringField(body, "totp", kMaxTokenBytes, "");
    const std::string device = stringField(body, "device_name", kMaxDeviceBytes, "");
    const bool remember = boolField(body, "remember", false);
    const User user = accounts_.signIn(email, password, code, request.remote_addr);
    sendJson(response, 200, sessions_.signIn(user, device, remember));
}

void AccountRoutes::startAppLogin(const httplib::Request& request, httplib::Response& response) {
    const std::string device = stringField(readObject(request), "device_name", kMaxDeviceBytes, "");
    // Counted per client address before any token is made, so refused starts leave nothing in the
    // store.
    accounts_.limitAttempts({"app-login:" + request.remote_addr}, ServiceContext::kMaxAppLoginStarts);
    const std::string pollToken = randomToken();
    const std::string code = userCode();
    // Only the SHA-256 of the poll token is stored; the plain token goes to the client alone.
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
    // takeAppLogin fills these only for the Ok state, the one case that reads them.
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
    // A browser sign-in always gets a remembered session, named with the device given when the
    // login was started.
    Json answer = sessions_.signIn(accounts_.user(userId), device, true);
    answer["status"] = "ok";
    sendJson(response, 200, answer);
}

void AccountRoutes::resendVerification(const httplib::Request& request, httplib::Response& response) {
    const User user = accounts_.user(sessions_.require(request).userId);
    // An already verified account gets no mail and uses no mail attempt; "sent" tells the client
    // which case happened.
    if (!user.emailVerified) accounts_.resendConfirmation(user, request.remote_addr);
    sendJson(response, 200, {{"sent", !user.emailVerified}});
}

void AccountRoutes::patchProfile(const httplib::Request& request, httplib::Response& response) {
    const SessionRef session = sessions_.require(request);
    // Only cloud_sync can be changed here. The answer is the profile read back after the change.
    context_.store.setCloudSync(session.userId, boolField(readObject(request), "cloud_sync"));
    sendJson(response, 200, Sessions::profile(accounts_.user(session.userId)));
}

}  // namespace vmp::service
