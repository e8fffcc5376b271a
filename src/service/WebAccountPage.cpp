/*
 * Serves the signed-in account pages under "/konto". Each route is wrapped by signedIn, which
 * turns an Action member into a session page or a CSRF-checked form handler, sends visitors
 * without a user to the sign-in form, and otherwise loads the user and passes a Call to the
 * action. Actions change the store and then render through show, which reads the user again so the
 * page reflects the change just made. Two-factor setup spans two requests: the GET makes a secret
 * and carries it in a hidden field, and the POST checks a code against it before storing it.
 */
#include "service/WebAccountPage.h"

#include "service/WebSignInPages.h"

namespace vmp::service {
namespace {

// Besides being the overview page, this is the next target after signing in from any of these
// routes and the target of every Cancel link.
constexpr const char* kAccount = "/konto";
constexpr const char* kTotp = "/konto/2fa";

}  // namespace

void WebAccountPage::registerOn(httplib::Server& server) {
    // The site root has no page of its own; it answers with a 303 to the account page.
    server.Get("/", [](const httplib::Request&, httplib::Response& response) {
        WebSessions::redirect(response, kAccount);
    });
    // The bool picks the wrapper: false for pages reached by GET, true for POSTs, which must carry
    // the session's CSRF token.
    server.Get(kAccount, signedIn(&WebAccountPage::overview, false));
    server.Post("/konto/cloud", signedIn(&WebAccountPage::switchCloud, true));
    server.Post("/konto/daten-loeschen", signedIn(&WebAccountPage::deleteData, true));
    server.Get(kTotp, signedIn(&WebAccountPage::totpSetup, false));
    server.Post(kTotp, signedIn(&WebAccountPage::totpActivate, true));
    server.Post("/konto/2fa-aus", signedIn(&WebAccountPage::totpOff, true));
}

httplib::Server::Handler WebAccountPage::signedIn(Action action, bool form) {
    // Runs inside the session wrapper, so a RequestError thrown by the action becomes its refusal
    // page. The Call refers to the local user, which lives only until this lambda returns.
    WebHandler handler = [this, action](const httplib::Request& request, httplib::Response& response,
                                        WebVisit& visit) {
        // Signed-out visitors get the sign-in form with next set to the account page, whichever
        // account route they asked for.
        if (!visit.signedIn()) return WebSignInPages::showSignIn(visit, kAccount, response);
        const User user = accounts_.user(visit.userId);
        (this->*action)({request, response, visit, user});
    };
    return form ? sessions_.form(handler) : sessions_.page(handler);
}

void WebAccountPage::show(const Call& call, std::string_view notice, bool good) {
    // Read again rather than taken from call.user, which was loaded before the action changed the
    // store; after switchCloud this shows the new setting.
    const User user = accounts_.user(call.user.id);
    HtmlPage page(call.visit, "Dein Konto");
    if (!notice.empty()) {
        page.section();
        // A good notice is a confirmation text; otherwise notice is an error code handed to
        // errorNotice.
        good ? page.noticeKey(notice, true) : page.errorNotice(std::string(notice));
    }
    page.section("Konto").value("Angemeldet als", user.email, "account-email");
    if (!user.emailVerified)
        page.paragraph("Bitte bestätige deine E-Mail-Adresse (Link in deinem Postfach).", "hint");
    page.form("/abmelden").button("Abmelden", "secondary").endForm();

    // The hidden "on" field carries the opposite of the current setting, so one button toggles:
    // with cloudSync on it posts "0".
    page.section("Cloud-Sicherung")
        .paragraph(user.cloudSync ? "Die Cloud-Sicherung ist eingeschaltet."
                                  : "Die Cloud-Sicherung ist ausgeschaltet.")
        .form("/konto/cloud")
        .hidden("on", user.cloudSync ? "0" : "1")
        .button(user.cloudSync ? "Cloud-Sicherung ausschalten" : "Cloud-Sicherung einschalten")
        .endForm()
        .paragraph(
            "Gesicherte Daten löschen entfernt alle Einstellungen, Presets und Mikrofonprofile aus der "
            "Cloud. Die Daten auf deinen PCs bleiben erhalten.",
            "hint")
        .form("/konto/daten-loeschen")
        .button("Gesicherte Daten löschen …", "danger")
        .endForm();

    page.section("Zwei-Faktor-Anmeldung");
    if (user.totpSecret.empty()) {
        page.paragraph("Schütze dein Konto zusätzlich mit Codes aus einer Authenticator-App.")
            .link(kTotp, "Zwei-Faktor-Anmeldung einrichten");
    } else {
        page.paragraph("Die Zwei-Faktor-Anmeldung ist eingeschaltet.")
            .form("/konto/2fa-aus")
            .input("code", "Aktueller Code zum Ausschalten", "text", {},
                   "inputmode=\"numeric\" autocomplete=\"one-time-code\" maxlength=\"6\" required")
            .button("Zwei-Faktor-Anmeldung ausschalten", "secondary")
            .endForm();
    }
    // A refusal shown here is answered with 400, so the status matches the error notice.
    page.send(call.response, good ? 200 : 400);
}

void WebAccountPage::switchCloud(const Call& call) {
    // Any value other than exactly "1" switches the backup off.
    const bool on = call.request.get_param_value("on") == "1";
    context_.store.setCloudSync(call.user.id, on);
    show(call, on ? "Cloud-Sicherung eingeschaltet." : "Cloud-Sicherung ausgeschaltet.");
}

// The first press asks; only the confirming form deletes.
void WebAccountPage::deleteData(const Call& call) {
    // "yes" comes from the hidden field of the page built below; a request without it only renders
    // that page, with status 200.
    if (call.request.get_param_value("confirm") == "yes") {
        context_.store.deleteItems(call.user.id);
        return show(call, "Deine gesicherten Daten sind gelöscht.");
    }
    HtmlPage page(call.visit, "Gesicherte Daten löschen");
    page.section()
        .paragraph(
            "Alle in der Cloud gesicherten Einstellungen, Presets und Mikrofonprofile werden endgültig "
            "gelöscht. Die Daten auf deinen PCs bleiben erhalten.")
        .form("/konto/daten-loeschen")
        .hidden("confirm", "yes")
        .button("Endgültig löschen", "danger")
        .endForm()
        .link(kAccount, "Abbrechen");
    page.send(call.response);
}

void WebAccountPage::showTotpSetup(const Call& call, const std::string& secret, bool wrongCode) {
    HtmlPage page(call.visit, "Zwei-Faktor-Anmeldung einrichten");
    page.section();
    // mfa_invalid is the error code for a code that did not match the shown secret.
    if (wrongCode) page.errorNotice("mfa_invalid");
    // The secret travels in a hidden field so totpActivate can check the code against the same
    // secret; nothing is stored before that.
    page.paragraph(
            "Füge in deiner Authenticator-App ein Konto mit diesem Schlüssel hinzu (oder öffne den "
            "Link auf dem Gerät mit der App). Gib dann den angezeigten 6-stelligen Code ein.")
        .value("Schlüssel", secret, "totp-secret")
        .value("Link für Authenticator-Apps", totpUri(secret, call.user.email), "totp-uri")
        .form(kTotp)
        .hidden("secret", secret)
        .input("code", "6-stelliger Code", "text", {},
               "inputmode=\"numeric\" autocomplete=\"one-time-code\" maxlength=\"6\" required")
        .button("Einschalten")
        .endForm()
        .link(kAccount, "Abbrechen");
    page.send(call.response, wrongCode ? 400 : 200);
}

void WebAccountPage::totpActivate(const Call& call) {
    const std::string secret = call.request.get_param_value("secret");
    // A malformed secret is a refused form (400, shown by the session wrapper), not a wrong code,
    // so the setup page is not shown again.
    if (!isTotpSecret(secret)) throw RequestError{400, "invalid_field"};
    // The code is checked against the posted secret before it is saved, so a secret is stored only
    // once the app produces matching codes. A wrong code shows setup again with the same secret
    // and 400.
    if (!accounts_.acceptCode(call.user.id, secret, call.request.get_param_value("code")))
        return showTotpSetup(call, secret, true);
    context_.store.setTotpSecret(call.user.id, secret);
    show(call, "Die Zwei-Faktor-Anmeldung ist eingeschaltet.");
}

void WebAccountPage::totpOff(const Call& call) {
    // With no secret stored there is nothing to switch off; the plain overview is shown.
    if (call.user.totpSecret.empty()) return show(call, {});
    // Switching off needs a current code for the stored secret; a wrong one returns the overview
    // with the mfa_invalid error and 400.
    if (!accounts_.acceptCode(call.user.id, call.user.totpSecret, call.request.get_param_value("code")))
        return show(call, "mfa_invalid", false);
    // An empty secret is what show and the check above treat as two-factor off.
    context_.store.setTotpSecret(call.user.id, {});
    show(call, "Die Zwei-Faktor-Anmeldung ist ausgeschaltet.");
}

}  // namespace vmp::service
