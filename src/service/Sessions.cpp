/*
 * Issues access and refresh tokens for a sign-in and checks them on later requests; the store
 * keeps only their SHA-256 hashes. newTokens writes both plain tokens into the JSON answer and
 * returns their hashes. signIn saves those hashes with a new session, and refresh offers them to
 * the store in exchange for the old refresh hash. require and optional translate the store's
 * verdict into 401 errors with distinct codes.
 */
#include "service/Sessions.h"

#include "service/Crypto.h"

#include <ctime>

namespace vmp::service {
namespace {

std::string bearerToken(const httplib::Request& request) {
    const std::string header = request.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    // The prefix match is exact and case-sensitive: "Bearer abc" gives "abc", while any other
    // scheme or a missing header gives an empty token.
    return header.compare(0, prefix.size(), prefix) == 0 ? header.substr(prefix.size()) : std::string();
}

}  // namespace

Json Sessions::profile(const User& user) {
    return {{"email", user.email},
            {"email_verified", user.emailVerified},
            {"cloud_sync", user.cloudSync},
            {"beta_tester", user.betaTester},
            {"totp_enabled", !user.totpSecret.empty()}};
}

TokenHashes Sessions::newTokens(Json& answer) {
    const std::string access = randomToken();
    const std::string refresh = randomToken();
    answer["access_token"] = access;
    answer["refresh_token"] = refresh;
    answer["token_type"] = "Bearer";
    answer["expires_in"] = ServiceContext::kAccessSeconds;
    // The access expiry is fixed here. The refresh expiry is set per session by signIn.
    return {sha256Hex(access), unixNow() + ServiceContext::kAccessSeconds, sha256Hex(refresh)};
}

Json Sessions::signIn(const User& user, const std::string& deviceName, bool remember) {
    Json answer = Json::object();
    const auto tokens = newTokens(answer);
    // remember chooses a 90-day refresh lifetime; otherwise it is one day.
    const long long lifetime =
        remember ? ServiceContext::kRefreshSeconds : ServiceContext::kShortRefreshSeconds;
    context_.store.createSession(user.id, deviceName, unixNow(), unixNow() + lifetime, tokens);
    answer["user"] = profile(user);
    return answer;
}

std::optional<SessionRef> Sessions::optional(const httplib::Request& request) {
    // A header that is present but does not hold a valid bearer token still fails with 401; it
    // does not fall back to anonymous.
    if (!request.has_header("Authorization")) return std::nullopt;
    return require(request);
}

SessionRef Sessions::require(const httplib::Request& request) {
    const std::string token = bearerToken(request);
    if (token.empty()) throw RequestError{401, "unauthorized"};
    SessionRef session;
    switch (context_.store.checkAccess(sha256Hex(token), unixNow(), session)) {
        case AccessCheck::Valid:
            return session;
        case AccessCheck::Expired:
            throw RequestError{401, "token_expired"};
        case AccessCheck::Invalid:
            break;
    }
    throw RequestError{401, "invalid_token"};
}

Json Sessions::refresh(const std::string& refreshToken) {
    Json answer = Json::object();
    // The new pair is made before the store decides. When the exchange fails, the answer holding
    // the pair is thrown away and its hashes are never stored.
    const auto tokens = newTokens(answer);
    SessionRef session;
    switch (context_.store.rotateRefresh(sha256Hex(refreshToken), tokens, unixNow(), session)) {
        case RefreshOutcome::Rotated:
            return answer;
        case RefreshOutcome::Reused:
            throw RequestError{401, "token_reused"};
        case RefreshOutcome::Unknown:
        case RefreshOutcome::Ended:
            break;
    }
    throw RequestError{401, "invalid_token"};
}

}  // namespace vmp::service
