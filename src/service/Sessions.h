#pragma once

#include "service/HttpJson.h"
#include "service/ServiceContext.h"

namespace vmp::service {

// Issues and checks the tokens of signed-in devices. Tokens go to the client
// once; the store keeps only their SHA-256 hashes. Any thread may call.
class Sessions {
  public:
    explicit Sessions(ServiceContext& context) : context_(context) {}

    // A new session for the user: the sign-in answer with both tokens and the profile.
    Json signIn(const User& user, const std::string& deviceName, bool remember);
    // The bearer token's session; throws 401 without a valid, unexpired one.
    SessionRef require(const httplib::Request& request);
    // Like require, but a request without any token is anonymous.
    std::optional<SessionRef> optional(const httplib::Request& request);
    // Exchanges a refresh token for a new pair; throws 401 when it is unknown,
    // ended or used before (which ends its session).
    Json refresh(const std::string& refreshToken);

    static Json profile(const User& user);

  private:
    TokenHashes newTokens(Json& answer);

    ServiceContext& context_;
};

}  // namespace vmp::service
