#pragma once

#include "service/Accounts.h"
#include "service/HtmlPage.h"
#include "service/WebSessions.h"

namespace vmp::service {

// Signing in and out on the website, and confirming the program's browser
// sign-in ("/app-anmeldung") for the signed-in user.
class WebSignInPages {
  public:
    WebSignInPages(ServiceContext& context, WebSessions& sessions, Accounts& accounts)
        : context_(context), sessions_(sessions), accounts_(accounts) {}
    void registerOn(httplib::Server& server);

    // The sign-in form; after signing in the visitor goes on to next.
    static void addSignInForm(HtmlPage& page, const std::string& next, const std::string& email = {});
    // The page with only the sign-in form, for pages that need a signed-in visitor.
    static void showSignIn(const WebVisit& visit, const std::string& next, httplib::Response& response);

  private:
    void signIn(const httplib::Request& request, httplib::Response& response, WebVisit& visit);
    void appLoginPage(const httplib::Request& request, httplib::Response& response, WebVisit& visit);
    void confirmAppLogin(const httplib::Request& request, httplib::Response& response, WebVisit& visit);

    ServiceContext& context_;
    WebSessions& sessions_;
    Accounts& accounts_;
};

}  // namespace vmp::service
