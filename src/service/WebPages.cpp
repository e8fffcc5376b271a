/*
 * Registers the language switch and every page group on one server; all groups share the one
 * WebSessions member.
 */
#include "service/WebPages.h"

namespace vmp::service {

void WebPages::registerOn(httplib::Server& server) {
    server.Get(R"(/sprache/(de|en))", [this](const httplib::Request& request, httplib::Response& response) {
        sessions_.switchLanguage(request, response);
    });
    signIn_.registerOn(server);
    account_.registerOn(server);
    signUp_.registerOn(server);
    feedback_.registerOn(server);
}

}  // namespace vmp::service
