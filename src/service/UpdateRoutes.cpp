/*
 * Answers update checks and serves the installers they point to. check parses the installed
 * version, works out whether beta releases may be offered and which platform applies, and leaves
 * the choice to chooseRelease. The chosen release's metadata is returned with a download_url under
 * /downloads/, which download serves by base64-decoding the content held in Store.
 */
#include "service/UpdateRoutes.h"

#include "service/Crypto.h"
#include "service/Releases.h"

namespace vmp::service {

void UpdateRoutes::registerOn(httplib::Server& server) {
    server.Get("/api/v1/updates/check", bound(this, &UpdateRoutes::check));
    server.Get(R"(/downloads/([^/]+))", bound(this, &UpdateRoutes::download));
}

void UpdateRoutes::check(const httplib::Request& request, httplib::Response& response) {
    const std::string installedText = request.get_param_value("version");
    const auto installed = parseVersion(installedText);
    // An installed version that parseVersion refuses ends with 400 before any session or store
    // work.
    if (!installed) throw RequestError{400, "invalid_version"};
    // Beta releases only for accounts marked as testers, whatever the client asks.
    bool betaAllowed = false;
    // Signing in is optional here; beta needs a session, a request for the beta channel and a user
    // that exists with betaTester set.
    if (const auto session = sessions_.optional(request);
        session && request.get_param_value("channel") == "beta") {
        const auto user = context_.store.userById(session->userId);
        betaAllowed = user && user->betaTester;
    }
    // Linux programs ask for their packages; a client that names no platform is a Windows one.
    const std::string platform = request.get_param_value("platform") == "linux" ? "linux" : "windows";
    const auto offer =
        chooseRelease(context_.store.releases(), *installed, installedText, betaAllowed, platform);
    if (!offer) {
        sendJson(response, 200, {{"update", false}});
        return;
    }
    const Release& release = offer->release;
    sendJson(response, 200,
             {{"update", true},
              {"release",
               {{"version", release.version},
                {"manifest", release.manifest},
                {"signature", release.signature},
                {"kind", offer->rollback ? "rollback" : "upgrade"},
                {"notes", release.notes},
                {"critical", release.critical},
                {"download_url", context_.publicUrl + "/downloads/" + release.fileName}}}});
}

void UpdateRoutes::download(const httplib::Request& request, httplib::Response& response) {
    const std::string fileName = request.matches[1].str();
    // A name refused by validInstallerName never reaches the store. An unknown file and content
    // that is not valid base64 end in the same 404.
    const auto content =
        validInstallerName(fileName) ? context_.store.releaseContent(fileName) : std::nullopt;
    const auto bytes = content ? base64Decode(*content) : std::nullopt;
    if (!bytes) throw RequestError{404, "not_found"};
    response.status = 200;
    response.set_header("Content-Disposition", "attachment; filename=\"" + fileName + "\"");
    response.set_content(*bytes, "application/octet-stream");
}

}  // namespace vmp::service
