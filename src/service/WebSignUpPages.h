/*
 * Declares the web pages for creating an account, confirming its email address and setting a new
 * password. The class stores only references to the service context, session store and account
 * store, so those objects must outlive it. Each form method draws a page for a visit, with empty
 * defaults for the prefilled value and error text. Its matching handler reads the posted request
 * and may change the visit.
 */
#pragma once

#include "service/Accounts.h"
#include "service/HtmlPage.h"
#include "service/WebSessions.h"

namespace vmp::service {

// Creating an account, confirming its address from the mail, and setting a
// new password through a mailed link.
class WebSignUpPages {
  public:
    WebSignUpPages(ServiceContext& context, WebSessions& sessions, Accounts& accounts)
        : context_(context), sessions_(sessions), accounts_(accounts) {}
    void registerOn(httplib::Server& server);

  private:
    // The defaults draw an empty form with no error, as on a first visit; a failed signUp can pass
    // the typed address and an error back.
    void signUpForm(const WebVisit& visit, httplib::Response& response, const std::string& email = {},
                    const std::string& error = {});
    void signUp(const httplib::Request& request, httplib::Response& response, WebVisit& visit);
    void confirmEmail(const httplib::Request& request, httplib::Response& response, WebVisit& visit);
    void forgotForm(const WebVisit& visit, httplib::Response& response, const std::string& error = {});
    void forgot(const httplib::Request& request, httplib::Response& response, WebVisit& visit);
    void newPasswordForm(const WebVisit& visit, httplib::Response& response, const std::string& token,
                         const std::string& error = {});
    void newPassword(const httplib::Request& request, httplib::Response& response, WebVisit& visit);

    ServiceContext& context_;
    WebSessions& sessions_;
    Accounts& accounts_;
};

}  // namespace vmp::service
