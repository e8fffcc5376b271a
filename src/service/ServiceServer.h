#pragma once

#include "service/AccountRoutes.h"
#include "service/FeedbackRoutes.h"
#include "service/SyncRoutes.h"
#include "service/UpdateRoutes.h"
#include "service/WebPages.h"

#include <memory>
#include <string>

namespace vmp::service {

struct ServeOptions {
    std::string host;
    int port = 0;  // 0: any free port
    std::string tlsCert;
    std::string tlsKey;
    std::string publicUrl;  // empty: the listening address
    std::string filesDir;   // optional static files under "/files/"
    DatabaseTarget database;
};

// True for "localhost" and the IPv4 and IPv6 loopback addresses.
bool isLoopbackHost(const std::string& host);

// The HTTP(S) server with every route on one store. Construct, bind, then
// listen (blocks until stop, which any thread may call).
class ServiceServer {
  public:
    explicit ServiceServer(const ServeOptions& options);
    ~ServiceServer();

    // The bound port, or -1 when the address cannot be bound.
    int bind();
    const std::string& publicUrl() const { return context_.publicUrl; }
    bool listen();
    void stop();

  private:
    void installHandlers();

    ServeOptions options_;
    std::unique_ptr<httplib::Server> server_;
    Store store_;
    ServiceContext context_;
    Sessions sessions_;
    Accounts accountRules_;
    AccountRoutes accounts_;
    SyncRoutes sync_;
    UpdateRoutes updates_;
    FeedbackRoutes feedback_;
    WebPages web_;
    int listenSocket_ = -1;
};

}  // namespace vmp::service
