#pragma once

#include "service/Accounts.h"
#include "service/HtmlPage.h"
#include "service/WebSessions.h"

namespace vmp::service {

// "/feedback" (no sign-in needed) and "/bewerten" (a review, checked before
// it is published); both land in the feedback the service keeps.
class WebFeedbackPages {
  public:
    WebFeedbackPages(ServiceContext& context, WebSessions& sessions, Accounts& accounts)
        : context_(context), sessions_(sessions), accounts_(accounts) {}
    void registerOn(httplib::Server& server);

  private:
    void feedbackForm(const WebVisit& visit, httplib::Response& response, const std::string& error = {});
    void reviewForm(const WebVisit& visit, httplib::Response& response, const std::string& error = {});
    // Stores the form's feedback; false (with the page shown again) when it is refused.
    bool store(const httplib::Request& request, const WebVisit& visit, bool review, std::string& error);

    ServiceContext& context_;
    WebSessions& sessions_;
    Accounts& accounts_;
};

}  // namespace vmp::service
