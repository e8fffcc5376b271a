#pragma once

#include "service/Sessions.h"

namespace vmp::service {

// The update check and the installer downloads it points to.
class UpdateRoutes {
  public:
    UpdateRoutes(ServiceContext& context, Sessions& sessions) : context_(context), sessions_(sessions) {}
    void registerOn(httplib::Server& server);

  private:
    void check(const httplib::Request& request, httplib::Response& response);
    void download(const httplib::Request& request, httplib::Response& response);

    ServiceContext& context_;
    Sessions& sessions_;
};

}  // namespace vmp::service
