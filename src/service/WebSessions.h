#pragma once

#include "service/HttpJson.h"
#include "service/ServiceContext.h"
#include "service/WebVisit.h"

#include <functional>

namespace vmp::service {

// A page handler with the request's visit.
using WebHandler = std::function<void(const httplib::Request&, httplib::Response&, WebVisit&)>;

// Website visits: a random session id in an HttpOnly cookie, kept in the
// store only as its hash (so any service process on the database knows it),
// the CSRF token derived from it, and the language cookie. Any thread may call.
class WebSessions {
  public:
    explicit WebSessions(ServiceContext& context) : context_(context) {}

    // A handler that gets the visit (starting a session when there is none)
    // and shows refusals as a page; forms must carry the session's token.
    httplib::Server::Handler page(WebHandler handler);
    httplib::Server::Handler form(WebHandler handler);

    // A new session for the user in place of the visit's: an id seen before
    // sign-in is worth nothing after it.
    void signIn(WebVisit& visit, long long userId, httplib::Response& response);
    void signOut(WebVisit& visit, httplib::Response& response);
    // "/sprache/en?next=…" and "/sprache/de?next=…".
    void switchLanguage(const httplib::Request& request, httplib::Response& response);

    // next when it is a path of this site, otherwise "/".
    static std::string safeNext(const std::string& next);
    static void redirect(httplib::Response& response, const std::string& path);

  private:
    WebVisit visit(const httplib::Request& request, httplib::Response& response);
    void start(WebVisit& visit, long long userId, httplib::Response& response);
    std::string cookie(const std::string& name, const std::string& value, long long maxAge) const;
    httplib::Server::Handler wrapped(WebHandler handler, bool form);

    ServiceContext& context_;
};

}  // namespace vmp::service
