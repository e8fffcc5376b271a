#pragma once

#include "service/Sessions.h"

namespace vmp::service {

// The signed-in user's backed-up items: list, fetch, write and delete, each
// write guarded by the version the client last saw.
class SyncRoutes {
  public:
    SyncRoutes(ServiceContext& context, Sessions& sessions) : context_(context), sessions_(sessions) {}
    void registerOn(httplib::Server& server);

  private:
    void list(const httplib::Request& request, httplib::Response& response);
    void get(const httplib::Request& request, httplib::Response& response);
    void put(const httplib::Request& request, httplib::Response& response);
    void remove(const httplib::Request& request, httplib::Response& response);

    ServiceContext& context_;
    Sessions& sessions_;
};

}  // namespace vmp::service
