/*
 * Declares the object whose registerOn attaches the account routes to an httplib server. It owns
 * nothing and holds references to the shared context, Sessions and Accounts, which must outlive
 * it.
 */
#pragma once

#include "service/Accounts.h"
#include "service/Sessions.h"

namespace vmp::service {

// Sign-up, sign-in (password, one-time code, browser), token renewal,
// sign-out and the profile, as JSON.
class AccountRoutes {
  public:
    AccountRoutes(ServiceContext& context, Sessions& sessions, Accounts& accounts)
        : context_(context), sessions_(sessions), accounts_(accounts) {}
    // Each route captures this object, so it must stay alive for as long as the server can still
    // call these routes.
    void registerOn(httplib::Server& server);

  private:
    void signUp(const httplib::Request& request, httplib::Response& response);
    void login(const httplib::Request& request, httplib::Response& response);
    void startAppLogin(const httplib::Request& request, httplib::Response& response);
    void pollAppLogin(const httplib::Request& request, httplib::Response& response);
    void resendVerification(const httplib::Request& request, httplib::Response& response);
    void patchProfile(const httplib::Request& request, httplib::Response& response);

    ServiceContext& context_;
    Sessions& sessions_;
    Accounts& accounts_;
};

}  // namespace vmp::service
