/*
 * Serves account creation, email confirmation and password reset. Each POST handler checks its
 * form, calls Accounts or the store, and either sends a confirmation page or shows its form again
 * with the error code; a RequestError is how any step refuses. Tokens arrive in links as a "token"
 * query field: the email token is looked up by its hash, and the reset token is carried from the
 * GET page into a hidden field of the POST form.
 */
#include "service/WebSignUpPages.h"

#include "service/Crypto.h"

namespace vmp::service {
namespace {

constexpr const char* kSignUp = "/registrieren";
constexpr const char* kForgot = "/passwort-vergessen";
constexpr const char* kNewPassword = "/passwort-neu";
// A check in the browser only; the number comes from Accounts::kMinPasswordBytes, while the
// label's "8" is separate text.
const std::string kMinLength = "minlength=\"" + std::to_string(Accounts::kMinPasswordBytes) + "\" required";

// A refusal of the form when the two password fields differ.
void checkRepeated(const httplib::Request& request) {
    // Thrown before Accounts is called, so a mismatch never creates an account or spends a reset
    // token.
    if (request.get_param_value("password") != request.get_param_value("password2"))
        throw RequestError{400, "password_mismatch"};
}

// Returns the page so callers can keep chaining; the attribute text is built for each call.
HtmlPage& passwordFields(HtmlPage& page) {
    return page
        .input("password", "Passwort (mindestens 8 Zeichen)", "password", {},
               ("autocomplete=\"new-password\" " + kMinLength).c_str())
        .input("password2", "Passwort wiederholen", "password", {},
               ("autocomplete=\"new-password\" " + kMinLength).c_str());
}

}  // namespace

void WebSignUpPages::registerOn(httplib::Server& server) {
    server.Get(kSignUp, sessions_.page([this](const auto&, auto& response, WebVisit& visit) {
        signUpForm(visit, response);
    }));
    server.Post(kSignUp, sessions_.form([this](const auto& request, auto& response, WebVisit& visit) {
        signUp(request, response, visit);
    }));
    server.Get("/e-mail-bestaetigen",
               sessions_.page([this](const auto& request, auto& response, WebVisit& visit) {
                   confirmEmail(request, response, visit);
               }));
    server.Get(kForgot, sessions_.page([this](const auto&, auto& response, WebVisit& visit) {
        forgotForm(visit, response);
    }));
    server.Post(kForgot, sessions_.form([this](const auto& request, auto& response, WebVisit& visit) {
        forgot(request, response, visit);
    }));
    server.Get(kNewPassword, sessions_.page([this](const auto& request, auto& response, WebVisit& visit) {
        newPasswordForm(visit, response, request.get_param_value("token"));
    }));
    server.Post(kNewPassword, sessions_.form([this](const auto& request, auto& response, WebVisit& visit) {
        newPassword(request, response, visit);
    }));
}

// After a refusal the typed email is filled in again; the password fields always start empty.
void WebSignUpPages::signUpForm(const WebVisit& visit, httplib::Response& response, const std::string& email,
                                const std::string& error) {
    HtmlPage page(visit, "Konto erstellen");
    page.section();
    if (!error.empty()) page.errorNotice(error);
    page.paragraph(
            "Mit einem Konto sicherst du Einstellungen, Presets und Mikrofonprofile und gleichst sie "
            "zwischen deinen PCs ab.")
        .form(kSignUp)
        .input("email", "E-Mail-Adresse", "email", email, "autocomplete=\"email\" required");
    passwordFields(page).button("Konto erstellen").endForm().link("/konto", "Schon ein Konto? Anmelden");
    page.send(response, error.empty() ? 200 : 400);
}

void WebSignUpPages::signUp(const httplib::Request& request, httplib::Response& response, WebVisit& visit) {
    const std::string email = request.get_param_value("email");
    try {
        checkRepeated(request);
        // Any refusal, from the mismatch check or from Accounts, shows the form again with the
        // email kept and 400.
        accounts_.signUp(email, request.get_param_value("password"), request.remote_addr);
    } catch (const RequestError& error) {
        return signUpForm(visit, response, email, error.code);
    }
    HtmlPage::sendConfirmation(
        visit, response, "Fast geschafft",
        "Wir haben dir eine E-Mail geschickt. Bitte bestätige deine Adresse über den Link darin.");
}

void WebSignUpPages::confirmEmail(const httplib::Request& request, httplib::Response& response,
                                  WebVisit& visit) {
    // The link's token is hashed before the store is asked, along with the current time; false
    // gives the invalid_email_token notice and 400.
    const bool confirmed =
        context_.store.confirmEmail(sha256Hex(request.get_param_value("token")), unixNow());
    HtmlPage page(visit, "E-Mail-Adresse bestätigen");
    page.section();
    if (confirmed)
        page.noticeKey("Deine E-Mail-Adresse ist bestätigt.", true);
    else
        page.errorNotice("invalid_email_token");
    page.link("/konto", "Zum Konto").send(response, confirmed ? 200 : 400);
}

void WebSignUpPages::forgotForm(const WebVisit& visit, httplib::Response& response,
                                const std::string& error) {
    HtmlPage page(visit, "Passwort vergessen");
    page.section();
    if (!error.empty()) page.errorNotice(error);
    page.paragraph(
            "Gib die E-Mail-Adresse deines Kontos ein. Wir schicken dir einen Link, mit dem du ein neues "
            "Passwort festlegst.")
        .form(kForgot)
        .input("email", "E-Mail-Adresse", "email", {}, "autocomplete=\"email\" required")
        .button("Link senden")
        .endForm();
    // Every refusal from sendPasswordReset is answered with 429 here.
    page.send(response, error.empty() ? 200 : 429);
}

void WebSignUpPages::forgot(const httplib::Request& request, httplib::Response& response, WebVisit& visit) {
    try {
        // Unless this throws, the same confirmation follows, with wording that does not say
        // whether the address has an account.
        accounts_.sendPasswordReset(request.get_param_value("email"), request.remote_addr);
    } catch (const RequestError& error) {
        return forgotForm(visit, response, error.code);
    }
    HtmlPage::sendConfirmation(
        visit, response, "Passwort vergessen",
        "Wenn es für diese Adresse ein Konto gibt, haben wir dir einen Link geschickt. Er gilt eine Stunde.");
}

void WebSignUpPages::newPasswordForm(const WebVisit& visit, httplib::Response& response,
                                     const std::string& token, const std::string& error) {
    HtmlPage page(visit, "Neues Passwort");
    page.section();
    if (!error.empty()) page.errorNotice(error);
    // The token from the link's query moves into a hidden field so the POST sends it back.
    page.form(kNewPassword).hidden("token", token);
    passwordFields(page).button("Passwort speichern").endForm();
    page.send(response, error.empty() ? 200 : 400);
}

void WebSignUpPages::newPassword(const httplib::Request& request, httplib::Response& response,
                                 WebVisit& visit) {
    const std::string token = request.get_param_value("token");
    try {
        checkRepeated(request);
        // A false result becomes a RequestError so it shares the redisplay path below.
        if (!accounts_.resetPassword(token, request.get_param_value("password")))
            throw RequestError{400, "invalid_reset_token"};
    } catch (const RequestError& error) {
        // The token stays in the redisplayed form, so a password mismatch can be corrected without
        // a new link.
        return newPasswordForm(visit, response, token, error.code);
    }
    HtmlPage::sendConfirmation(
        visit, response, "Neues Passwort",
        "Dein Passwort ist geändert. Alle Anmeldungen wurden beendet – bitte melde dich neu an.");
}

}  // namespace vmp::service
