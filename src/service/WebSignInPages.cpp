/*
 * Handles website sign-in and sign-out, and the page where a signed-in user confirms the code the
 * program shows for its own sign-in. Sign-in asks Accounts to check the credentials, then replaces
 * the visit's session with one for the user and redirects to a sanitised next path; a refusal
 * shows the form again with the email kept. App codes are brought to the program's "ABCD-EFGH"
 * form, limited per client address and confirmed in the store for the signed-in user.
 */
#include "service/WebSignInPages.h"

#include <algorithm>

namespace vmp::service {
namespace {

constexpr const char* kAppLogin = "/app-anmeldung";

// The code as the program shows it ("ABCD-EFGH"), however it was typed.
std::string normalisedUserCode(std::string text) {
    // Drops everything but letters and digits, then upper-cases: "abcd efgh" and "ABCD-efgh" both
    // give "ABCD-EFGH"; a result that is not 8 long is returned without a dash.
    text.erase(std::remove_if(text.begin(), text.end(), [](unsigned char c) { return !std::isalnum(c); }),
               text.end());
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text.size() == 8 ? text.substr(0, 4) + "-" + text.substr(4) : text;
}

}  // namespace

void WebSignInPages::registerOn(httplib::Server& server) {
    server.Post("/anmelden", sessions_.form([this](const auto& request, auto& response, WebVisit& visit) {
        signIn(request, response, visit);
    }));
    server.Post("/abmelden", sessions_.form([this](const auto&, auto& response, WebVisit& visit) {
        // Sign-out starts a new anonymous session, so the redirected account page shows the
        // sign-in form.
        sessions_.signOut(visit, response);
        WebSessions::redirect(response, "/konto");
    }));
    server.Get(kAppLogin, sessions_.page([this](const auto& request, auto& response, WebVisit& visit) {
        appLoginPage(request, response, visit);
    }));
    server.Post(kAppLogin, sessions_.form([this](const auto& request, auto& response, WebVisit& visit) {
        confirmAppLogin(request, response, visit);
    }));
}

// Shared by the sign-in page, its refusals and other pages that need a user; next rides in a
// hidden field and the password is never prefilled.
void WebSignInPages::addSignInForm(HtmlPage& page, const std::string& next, const std::string& email) {
    page.section()
        .form("/anmelden")
        .hidden("next", next)
        .input("email", "E-Mail-Adresse", "email", email, "autocomplete=\"username\" required")
        .input("password", "Passwort", "password", {}, "autocomplete=\"current-password\" required")
        .input("totp", "Bestätigungscode (2FA), nur wenn eingerichtet", "text", {},
               "inputmode=\"numeric\" autocomplete=\"one-time-code\" maxlength=\"6\"")
        .button("Anmelden")
        .endForm()
        .link("/passwort-vergessen", "Passwort vergessen?")
        .link("/registrieren", "Noch kein Konto? Konto erstellen");
}

void WebSignInPages::showSignIn(const WebVisit& visit, const std::string& next, httplib::Response& response) {
    HtmlPage page(visit, "Anmelden");
    addSignInForm(page, next);
    page.send(response);
}

void WebSignInPages::signIn(const httplib::Request& request, httplib::Response& response, WebVisit& visit) {
    // Sanitised first, so both the redirect and a redisplayed form carry only a local path.
    const std::string next = WebSessions::safeNext(request.get_param_value("next"));
    const std::string email = request.get_param_value("email");
    try {
        const User user = accounts_.signIn(email, request.get_param_value("password"),
                                           request.get_param_value("totp"), request.remote_addr);
        // Replacing the session before the redirect puts the new cookie into this 303 response.
        sessions_.signIn(visit, user.id, response);
        WebSessions::redirect(response, next);
    } catch (const RequestError& error) {
        HtmlPage page(visit, "Anmelden");
        page.section().errorNotice(error.code);
        addSignInForm(page, next, email);
        // The refusal's own status is sent, not a fixed 400.
        page.send(response, error.status);
    }
}

void WebSignInPages::appLoginPage(const httplib::Request& request, httplib::Response& response,
                                  WebVisit& visit) {
    // After signing in the visitor returns to the bare app-login path.
    if (!visit.signedIn()) return showSignIn(visit, kAppLogin, response);
    HtmlPage page(visit, "Anmeldung im Programm");
    // A code in the query, as in a link from the program, is prefilled in normalised form.
    page.section()
        .paragraph(
            "Gib den Code ein, den das Programm anzeigt, und bestätige. Danach ist das Programm mit "
            "deinem Konto angemeldet.")
        .value("Angemeldet als", accounts_.user(visit.userId).email, "signed-in-email")
        .form(kAppLogin)
        .input("code", "Code aus dem Programm", "text", normalisedUserCode(request.get_param_value("code")),
               "autocomplete=\"off\" autocapitalize=\"characters\" required")
        .button("Anmeldung bestätigen")
        .endForm();
    page.send(response);
}

void WebSignInPages::confirmAppLogin(const httplib::Request& request, httplib::Response& response,
                                     WebVisit& visit) {
    if (!visit.signedIn()) return showSignIn(visit, kAppLogin, response);
    const std::string code = normalisedUserCode(request.get_param_value("code"));
    // Guessing codes costs attempts like guessing passwords does.
    accounts_.limitAttempts({"app-code:" + request.remote_addr}, ServiceContext::kMaxAppLoginStarts);
    // False covers a code the store does not confirm for any reason; the page asks for a restart
    // and answers 400.
    const bool confirmed = context_.store.confirmAppLogin(code, visit.userId, unixNow());
    HtmlPage page(visit, "Anmeldung im Programm");
    page.section();
    if (confirmed)
        page.noticeKey("Das Programm ist jetzt angemeldet. Du kannst dieses Fenster schließen.", true);
    else
        page.noticeKey(
                "Dieser Code ist unbekannt oder abgelaufen. Bitte starte die Anmeldung im Programm neu.",
                false)
            .link(kAppLogin, "Anderen Code eingeben");
    page.send(response, confirmed ? 200 : 400);
}

}  // namespace vmp::service
