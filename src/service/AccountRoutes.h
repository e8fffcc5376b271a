#pragma once

#include "service/Sessions.h"

namespace vmp::service {

// Sign-up, e-mail confirmation, sign-in (password, one-time code, browser),
// token renewal, sign-out and the profile.
class AccountRoutes {
  public:
    AccountRoutes(ServiceContext& context, Sessions& sessions) : context_(context), sessions_(sessions) {}
    void registerOn(httplib::Server& server);

  private:
    void signUp(const httplib::Request& request, httplib::Response& response);
    void confirmEmailPage(const httplib::Request& request, httplib::Response& response);
    void login(const httplib::Request& request, httplib::Response& response);
    void startAppLogin(const httplib::Request& request, httplib::Response& response);
    void pollAppLogin(const httplib::Request& request, httplib::Response& response);
    void resendVerification(const httplib::Request& request, httplib::Response& response);
    void patchProfile(const httplib::Request& request, httplib::Response& response);

    // Throws 429 while the address or the client is locked out.
    void checkRateLimit(const std::vector<std::string>& keys);
    void recordFailure(const std::vector<std::string>& keys);
    void sendConfirmationMail(const User& user);
    User currentUser(const SessionRef& session);

    ServiceContext& context_;
    Sessions& sessions_;
};

}  // namespace vmp::service
