#pragma once

#include "service/Accounts.h"
#include "service/HtmlPage.h"
#include "service/Totp.h"
#include "service/WebSessions.h"

namespace vmp::service {

// "/konto": the signed-in user's address, the cloud backup switch, deleting
// the backed-up data, the second factor and signing out.
class WebAccountPage {
  public:
    WebAccountPage(ServiceContext& context, WebSessions& sessions, Accounts& accounts)
        : context_(context), sessions_(sessions), accounts_(accounts) {}
    void registerOn(httplib::Server& server);

  private:
    // What a signed-in visitor asked for.
    struct Call {
        const httplib::Request& request;
        httplib::Response& response;
        const WebVisit& visit;
        const User& user;
    };
    using Action = void (WebAccountPage::*)(const Call& call);

    // A handler for signed-in visitors; others get the sign-in form.
    httplib::Server::Handler signedIn(Action action, bool form);
    void overview(const Call& call) { show(call, {}); }
    // notice: a text to confirm with, or the error code of a refusal when not good.
    void show(const Call& call, std::string_view notice, bool good = true);
    void switchCloud(const Call& call);
    void deleteData(const Call& call);
    void totpSetup(const Call& call) { showTotpSetup(call, newTotpSecret(), false); }
    void totpActivate(const Call& call);
    void totpOff(const Call& call);
    void showTotpSetup(const Call& call, const std::string& secret, bool wrongCode);

    ServiceContext& context_;
    WebSessions& sessions_;
    Accounts& accounts_;
};

}  // namespace vmp::service
