#pragma once

#include "service/Sessions.h"

namespace vmp::service {

// Feedback sent from the program by a signed-in user.
class FeedbackRoutes {
  public:
    FeedbackRoutes(ServiceContext& context, Sessions& sessions) : context_(context), sessions_(sessions) {}
    void registerOn(httplib::Server& server);

  private:
    void send(const httplib::Request& request, httplib::Response& response);

    ServiceContext& context_;
    Sessions& sessions_;
};

}  // namespace vmp::service
