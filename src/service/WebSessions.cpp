/*
 * Every website handler runs through wrapped: it builds the visit from the language and session
 * cookies, starting a new anonymous session when the session cookie is missing or not found in the
 * store, and for forms demands that the posted csrf parameter equal the token derived from the
 * session id. A RequestError thrown by the handler becomes a refusal page with its status. The raw
 * session id lives only in the cookie; the store sees its SHA-256 hash.
 */
#include "service/WebSessions.h"

#include "service/Crypto.h"
#include "service/HtmlPage.h"

#include <algorithm>
#include <sstream>

namespace vmp::service {
namespace {

constexpr const char* kSessionCookie = "vmp_session";
constexpr const char* kLanguageCookie = "vmp_lang";
constexpr long long kLanguageSeconds = 365LL * 24 * 3600;

// Splits the Cookie header at ';', drops leading spaces and returns the value of the first "name="
// entry, or empty: for "a=1; vmp_lang=en" and name "vmp_lang" it returns "en".
std::string cookieValue(const httplib::Request& request, const std::string& name) {
    std::stringstream cookies(request.get_header_value("Cookie"));
    std::string entry;
    while (std::getline(cookies, entry, ';')) {
        entry.erase(0, entry.find_first_not_of(' '));
        if (entry.compare(0, name.size() + 1, name + "=") == 0) return entry.substr(name.size() + 1);
    }
    return {};
}

// Derived from the raw id, so it needs no storage of its own, and it changes whenever signIn or
// signOut gives the visit a new id.
std::string csrfToken(const std::string& sessionId) {
    return sha256Hex("csrf:" + sessionId);
}

void showRefusal(const WebVisit& visit, const RequestError& error, httplib::Response& response) {
    // Status 403 comes from the CSRF check in wrapped.
    const bool forged = error.status == 403;
    HtmlPage page(visit, forged ? "Formular abgelaufen" : "Das hat nicht geklappt");
    page.section();
    if (forged)
        page.noticeKey(
            "Das Formular ist abgelaufen oder kam nicht von dieser Seite. Bitte lade die Seite neu.", false);
    else
        page.errorNotice(error.code);
    page.link("/konto", "Zum Konto").send(response, error.status);
}

}  // namespace

httplib::Server::Handler WebSessions::page(WebHandler handler) {
    return wrapped(std::move(handler), false);
}

httplib::Server::Handler WebSessions::form(WebHandler handler) {
    return wrapped(std::move(handler), true);
}

httplib::Server::Handler WebSessions::wrapped(WebHandler handler, bool form) {
    return [this, handler, form](const httplib::Request& request, httplib::Response& response) {
        // Built outside the try so the refusal page has a visit to render with.
        WebVisit current = visit(request, response);
        try {
            const std::string sent = request.get_param_value("csrf");
            // An empty posted token is refused explicitly, before the comparison.
            if (form && (sent.empty() || sent != current.csrf)) throw RequestError{403, "csrf"};
            handler(request, response, current);
        } catch (const RequestError& error) {
            showRefusal(current, error, response);
        }
    };
}

WebVisit WebSessions::visit(const httplib::Request& request, httplib::Response& response) {
    WebVisit visit;
    const std::string language = cookieValue(request, kLanguageCookie);
    // A language cookie set through switchLanguage wins over the request's own preference.
    visit.english = language.empty() ? prefersEnglish(request) : language == "en";
    // Path plus the original query string, e.g. "/app-anmeldung?code=ABCD".
    visit.target = request.path;
    if (const auto query = request.target.find('?'); query != std::string::npos)
        visit.target += request.target.substr(query);
    const std::string id = cookieValue(request, kSessionCookie);
    if (!id.empty()) {
        // Looked up by hash together with the current time; no user found falls through to a new
        // session.
        if (const auto userId = context_.store.webSessionUser(sha256Hex(id), unixNow())) {
            visit.idHash = sha256Hex(id);
            visit.csrf = csrfToken(id);
            visit.userId = *userId;
            return visit;
        }
    }
    // userId 0 marks an anonymous session; its cookie is set on this response.
    start(visit, 0, response);
    return visit;
}

void WebSessions::start(WebVisit& visit, long long userId, httplib::Response& response) {
    // Only the hash goes to the store; the raw id goes to the browser alone, and both the row and
    // the cookie expire after kWebSessionSeconds.
    const std::string id = randomToken();
    visit.idHash = sha256Hex(id);
    visit.csrf = csrfToken(id);
    visit.userId = userId;
    context_.store.createWebSession(visit.idHash, userId, unixNow() + ServiceContext::kWebSessionSeconds,
                                    unixNow());
    response.set_header("Set-Cookie", cookie(kSessionCookie, id, ServiceContext::kWebSessionSeconds));
}

void WebSessions::signIn(WebVisit& visit, long long userId, httplib::Response& response) {
    // Updates visit in place, so the rest of the handler, and its redirect, use the new id and
    // token.
    context_.store.endWebSession(visit.idHash);
    start(visit, userId, response);
}

void WebSessions::signOut(WebVisit& visit, httplib::Response& response) {
    context_.store.endWebSession(visit.idHash);
    start(visit, 0, response);
}

// Lax, not Strict: a signed-in visitor who follows a link from a mail or
// from the program to "/konto" must arrive signed in; POSTs from other sites
// still come without the cookie, and the CSRF token stops the rest.
std::string WebSessions::cookie(const std::string& name, const std::string& value, long long maxAge) const {
    const bool tls = context_.publicUrl.rfind("https://", 0) == 0;
    return name + "=" + value + "; Path=/; Max-Age=" + std::to_string(maxAge) + "; HttpOnly; SameSite=Lax" +
           (tls ? "; Secure" : "");
}

void WebSessions::switchLanguage(const httplib::Request& request, httplib::Response& response) {
    // The route's pattern allows only "de" or "en" as this capture.
    const std::string language = request.matches[1];
    response.set_header("Set-Cookie", cookie(kLanguageCookie, language, kLanguageSeconds));
    redirect(response, safeNext(request.get_param_value("next")));
}

std::string WebSessions::safeNext(const std::string& next) {
    // "/konto?x=1" passes; "konto", "//host/x", "/a\b" and anything with a control character give
    // "/".
    const bool local =
        next.size() >= 1 && next[0] == '/' && next.find("//") == std::string::npos &&
        next.find('\\') == std::string::npos &&
        std::none_of(next.begin(), next.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    return local ? next : "/";
}

void WebSessions::redirect(httplib::Response& response, const std::string& path) {
    // 303 makes the browser follow with a GET, so reloading the target does not resend a posted
    // form; no-store keeps the redirect out of caches.
    response.status = 303;
    response.set_header("Location", path);
    response.set_header("Cache-Control", "no-store");
}

}  // namespace vmp::service
