#pragma once

#include "service/WebAccountPage.h"
#include "service/WebFeedbackPages.h"
#include "service/WebSignInPages.h"
#include "service/WebSignUpPages.h"

namespace vmp::service {

// The website the program opens in the browser, German by default and
// English after "/sprache/en".
class WebPages {
  public:
    WebPages(ServiceContext& context, Accounts& accounts)
        : sessions_(context),
          signIn_(context, sessions_, accounts),
          account_(context, sessions_, accounts),
          signUp_(context, sessions_, accounts),
          feedback_(context, sessions_, accounts) {}
    void registerOn(httplib::Server& server);

  private:
    WebSessions sessions_;
    WebSignInPages signIn_;
    WebAccountPage account_;
    WebSignUpPages signUp_;
    WebFeedbackPages feedback_;
};

}  // namespace vmp::service
