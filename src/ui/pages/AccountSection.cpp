/*
 * Drives the account card between three states: a sign-in form, a pending browser sign-in, and the
 * signed-in view. Each action goes to AccountManager, and each outcome appears in the inherited
 * status line. The manager's callbacks capture a SafePointer, so a card destroyed before
 * completion ignores the result. Completion handlers first set the card's flags, then queue their
 * message with showAfterUpdate, and then request the page update. update() and layOut() read those
 * flags and the manager's state to decide which controls show and where.
 */
#include "ui/pages/AccountSection.h"

#include "account/ServiceClient.h"
#include "i18n/Translation.h"
#include "i18n/Utf8.h"

namespace vmp::ui {
namespace {

constexpr int kFieldHeight = 56;
constexpr int kHintHeight = 20;
constexpr juce::juce_wchar kPasswordCharacter = 0x2022;

}  // namespace

AccountSection::AccountSection(AccountManager& account)
    : AccountPageSection("Konto", {}),
      account_(account),
      email_("E-Mail-Adresse"),
      password_("Passwort", kPasswordCharacter),
      code_(utf8("6-stelliger Code (E-Mail oder Authenticator-App)")),
      emailField_("E-Mail", email_),
      passwordField_("Passwort", password_),
      codeField_(utf8("Bestätigungscode (2FA)"), code_),
      signIn_("Anmelden"),
      browser_(utf8("Im Browser anmelden (Google, Discord …)")),
      cancel_("Abbrechen"),
      createAccount_("Konto erstellen"),
      forgotPassword_("Passwort vergessen"),
      signOut_("Abmelden"),
      openAccount_(utf8("Konto im Browser öffnen")),
      resend_(utf8("Bestätigungs-E-Mail erneut senden")),
      memoryOnlyHint_(
          makeFlushHint(utf8("Kein Schlüsselbund erreichbar – die Anmeldung gilt nur bis zum Beenden."))) {
    // All children start hidden; update() decides which of them are shown.
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &emailField_, &passwordField_, &codeField_, &signIn_, &browser_, &cancel_, &createAccount_,
             &forgotPassword_, &signOut_, &openAccount_, &resend_, memoryOnlyHint_.get()})
        addChildComponent(*child);
    // Return in the password or code editor submits the form like the sign-in button.
    password_.onReturnKey = [this] { signIn(); };
    code_.onReturnKey = [this] { signIn(); };
    signIn_.onClick = [this] { signIn(); };
    browser_.onClick = [this] { startBrowserSignIn(); };
    cancel_.onClick = [this] { cancelBrowserSignIn(); };
    createAccount_.onClick = [this] { account_.openWebsite("/registrieren"); };
    forgotPassword_.onClick = [this] { account_.openWebsite("/passwort-vergessen"); };
    signOut_.onClick = [this] { signOut(); };
    openAccount_.onClick = [this] { account_.openWebsite("/konto"); };
    resend_.onClick = [this] { resendVerification(); };
    // Until the first update, the card shows whatever status text the manager reports.
    status().show(account_.statusText(), Tone::Dim);
}

bool AccountSection::emailVerified() const {
    // A user record without this property counts as verified, so neither the warning nor the
    // resend button appears for it.
    return static_cast<bool>(account_.user().getProperty("email_verified", true));
}

void AccountSection::update() {
    const bool signedIn = account_.isSignedIn();
    // The form shows only while signed out with no browser sign-in waiting.
    const bool form = !signedIn && !browserPending_;
    for (juce::Component* field : std::initializer_list<juce::Component*>{
             &emailField_, &passwordField_, &signIn_, &browser_, &createAccount_, &forgotPassword_})
        field->setVisible(form);
    // The code field appears only after a sign-in has failed with one of the mfa error codes.
    codeField_.setVisible(form && codeRequired_);
    cancel_.setVisible(!signedIn && browserPending_);
    signOut_.setVisible(signedIn);
    openAccount_.setVisible(signedIn);
    resend_.setVisible(signedIn && !emailVerified());
    memoryOnlyHint_->setVisible(signedIn && account_.signInKeptInMemoryOnly());
    if (signedIn) {
        const bool verified = emailVerified();
        status().show(
            "Angemeldet als " + account_.email() +
                (verified ? juce::String()
                          : utf8("\nBitte bestätige deine E-Mail-Adresse (Link in deinem Postfach).")),
            verified ? Tone::Text : Tone::Warn);
    } else if (wasSignedIn_) {
        // Signed out elsewhere (an expired session, say): the manager says why.
        status().show(account_.statusText(), Tone::Dim);
    }
    // Stored so the next call can detect that change.
    wasSignedIn_ = signedIn;
}

void AccountSection::signIn() {
    // The e-mail is trimmed for this check but the password is not, so a password made only of
    // spaces still goes to the manager.
    if (email_.getText().trim().isEmpty() || password_.getText().isEmpty()) {
        status().show("Bitte E-Mail und Passwort eingeben.", Tone::Bad);
        return;
    }
    status().show(utf8("Anmeldung läuft …"), Tone::Dim);
    // The code is passed as typed, and is empty while the code field was never shown.
    account_.signIn(email_.getText(), password_.getText(), code_.getText(),
                    [section = SafePointer<AccountSection>(this)](const HttpResponse& response) {
                        if (section != nullptr) section->signInFinished(response);
                    });
}

void AccountSection::signInFinished(const HttpResponse& response) {
    if (response.succeeded()) {
        // Password and code are cleared only on success; after a failure they stay in place for
        // another try.
        password_.clear();
        code_.clear();
        showAfterUpdate("Angemeldet.", Tone::Good);
    } else {
        const juce::String code = errorCode(response);
        // Either error code reveals the code field at the next update.
        if (code == "mfa_required" || code == "mfa_invalid") codeRequired_ = true;
        showAfterUpdate(errorMessage(response), Tone::Bad);
    }
    requestPageUpdate();
}

void AccountSection::startBrowserSignIn() {
    // The flag is set and the page updated before the manager starts, so the form gives way to the
    // Cancel button at once.
    browserPending_ = true;
    status().show(utf8("Browser wird geöffnet …"), Tone::Dim);
    requestPageUpdate();
    const auto section = SafePointer<AccountSection>(this);
    account_.startBrowserSignIn(
        [section](const juce::String& code) {
            // The first callback delivers the code the user compares with the browser; the second
            // delivers the final response.
            if (section != nullptr) section->showBrowserCode(code);
        },
        [section](const HttpResponse& response) {
            if (section != nullptr) section->browserSignInFinished(response);
        });
}

void AccountSection::showBrowserCode(const juce::String& code) {
    // The text is passed as a function that translates the fixed parts around the code, while the
    // code itself is inserted exactly as received.
    status().showComposed(
        [code] {
            return vmp::translate(utf8("Bitte im Browser anmelden und bestätigen.  Code: ")) + code +
                   vmp::translate(utf8("  – prüfe, dass im Browser derselbe Code steht."));
        },
        Tone::Dim);
}

void AccountSection::browserSignInFinished(const HttpResponse& response) {
    browserPending_ = false;
    // Success requires both a succeeded response and the manager reporting a signed-in user.
    if (response.succeeded() && account_.isSignedIn())
        showAfterUpdate("Angemeldet.", Tone::Good);
    else
        showAfterUpdate(errorMessage(response), Tone::Bad);
    requestPageUpdate();
}

void AccountSection::cancelBrowserSignIn() {
    // The manager is told first; clearing the flag then lets the next update bring the form back.
    account_.cancelBrowserSignIn();
    browserPending_ = false;
    status().show("Abgebrochen.", Tone::Dim);
    requestPageUpdate();
}

void AccountSection::signOut() {
    account_.signOut();
    status().show("Abgemeldet.", Tone::Good);
    requestPageUpdate();
}

void AccountSection::resendVerification() {
    // No page update is requested here, yet the message is still queued through showAfterUpdate
    // like the others.
    account_.resendVerification([section = SafePointer<AccountSection>(this)](const HttpResponse& response) {
        if (section == nullptr) return;
        if (response.succeeded())
            section->showAfterUpdate(
                utf8("Bestätigungs-E-Mail wurde gesendet. Bitte schau in dein Postfach."), Tone::Good);
        else
            section->showAfterUpdate(errorMessage(response), Tone::Bad);
    });
}

int AccountSection::layOut(int width) {
    // Signed in, the status line sits on top with the buttons below; signed out, the form comes
    // first and the status line below it.
    const int statusWidth = width - 2 * kContentMargin;
    int y = contentTop();
    if (account_.isSignedIn()) {
        status().setBounds(kContentMargin, y, statusWidth, kStatusHeight);
        return layOutSignedIn(y + kStatusHeight + kGap) + kBottom;
    }
    y = layOutSignedOut(width, y);
    status().setBounds(kContentMargin, y, statusWidth, kStatusHeight);
    return y + kStatusHeight + kBottom;
}

int AccountSection::layOutSignedOut(int width, int y) {
    if (browserPending_) {
        placeRow({{&cancel_, 140}}, kContentMargin, y, kButtonHeight);
        return y + kButtonHeight + kGap;
    }
    // Three fields share the row with two gaps, each capped at 360: a content width of 860 after
    // the margins gives (860 − 20) / 3 = 280.
    const int fieldWidth = juce::jmin(360, (width - 2 * kContentMargin - 2 * kGap) / 3);
    // A hidden code field is skipped by placeRow, so the other two keep their width and position.
    placeRow({{&emailField_, fieldWidth}, {&passwordField_, fieldWidth}, {&codeField_, fieldWidth}},
             kContentMargin, y, kFieldHeight);
    y += kFieldHeight + kGap + 4;
    placeRow({{&signIn_, 130}, {&browser_, 320}, {&createAccount_, 170}, {&forgotPassword_, 190}},
             kContentMargin, y, kButtonHeight);
    return y + kButtonHeight + kGap;
}

int AccountSection::layOutSignedIn(int y) {
    placeRow({{&signOut_, 130}, {&openAccount_, 230}, {&resend_, 300}}, kContentMargin, y, kButtonHeight);
    y += kButtonHeight;
    // The hint, when visible, adds a gap and its height to the returned bottom edge.
    if (memoryOnlyHint_->isVisible()) {
        memoryOnlyHint_->setBounds(kContentMargin, y + kGap, 700, kHintHeight);
        y += kGap + kHintHeight;
    }
    return y;
}

}  // namespace vmp::ui
