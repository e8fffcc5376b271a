// The account page in a real window on Xvfb, driven through its controls
// against the reference service on loopback (updates also against a
// scripted server, which can offer this platform's package).
#include "ui/pages/AccountPage.h"

#include "account/ServiceClient.h"
#include "i18n/Utf8.h"
#include "service/Crypto.h"
#include "service/Totp.h"
#include "tests/account/ScriptedHttpServer.h"
#include "tests/account/UpdateTestSupport.h"
#include "tests/service/ServiceUnderTest.h"
#include "tests/support/FakeBrowser.h"
#include "tests/support/MessageLoop.h"
#include "tests/ui/main/DisplayTestSupport.h"
#include "ui/main/MainComponent.h"

namespace vmp::ui {
namespace {

using Tone = MessageLine::Tone;
using vmp::test::runMessageLoopUntil;

// Three accounts are added before the service starts: kAlice verified, kBob verified with a second
// factor made from kBobTotp, and kCarol unconfirmed.
constexpr const char* kAlice = "alice@example.org";
constexpr const char* kAlicePassword = "alice password 1";
constexpr const char* kBob = "bob@example.org";
constexpr const char* kBobPassword = "bob-password-22";
// Given to the service when kBob is added, and to service::totpCode to compute a current code in
// the sign-in test.
constexpr const char* kBobTotp = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";
constexpr const char* kCarol = "carol@example.org";  // has not confirmed her address
constexpr const char* kCarolPassword = "carol-password-3";

// Each test gets its own service on SQLite with the three users, and the settings' serverUrl
// points at it before any request is made.
class AccountPageOnService : public test::StateOnDisplay {
  protected:
    void SetUp() override {
        StateOnDisplay::SetUp();
        service_ = std::make_unique<service::test::ServiceUnderTest>(service::test::Backend::Sqlite);
        // An empty error text means the service could be set up; otherwise the text explains why
        // it could not.
        ASSERT_TRUE(service_->error().empty()) << service_->error();
        addUser(kAlice, kAlicePassword, {"--verified"});
        addUser(kBob, kBobPassword, {"--verified", "--totp-secret", kBobTotp});
        addUser(kCarol, kCarolPassword, {});
        ASSERT_TRUE(service_->start());
        // Requests from the page's online objects go to this address; AccountPageUpdates::offer
        // later points the same key at the scripted server.
        state_->settings().setValue("serverUrl", juce::String(service_->baseUrl()));
    }

    // Alerts are closed and the page, which refers to the state and online objects, is destroyed
    // before the base teardown runs; the service stops only after that.
    void TearDown() override {
        closeAlerts();
        page_.reset();
        StateOnDisplay::TearDown();
        service_.reset();
    }

    // Runs the service's "user add" command with the extra flags; the password goes on standard
    // input followed by a newline, and a nonzero exit code fails the test with the command's error
    // output.
    void addUser(const std::string& email, const std::string& password, std::vector<std::string> flags) {
        std::vector<std::string> words = {"user", "add", email};
        words.insert(words.end(), flags.begin(), flags.end());
        const auto added = service_->command(words, password + "\n");
        ASSERT_EQ(added.exitCode, 0) << added.errors;
    }

    // The page as the main window shows it; the online objects are made first.
    AccountPage& page() {
        // Made on first use, so a test that replaces online_ beforehand (useUpdateKey) gets a page
        // on the new objects. Adding it to the desktop gives it a real window, which isShowing
        // needs to report true.
        if (page_ == nullptr) {
            page_ = std::make_unique<AccountPage>(*state_, online());
            page_->setBounds(0, 0, 1083, 803);
            page_->addToDesktop(0);
            page_->setVisible(true);
        }
        return *page_;
    }
    // Valid only once page() or online() has created online_.
    AccountManager& account() { return online_->account; }

    // Controls are found by their German caption or hint, so these helpers work only while the
    // language is German. A missing control throws instead of returning null, so the test stops
    // right there.
    juce::Button& button(const juce::String& german) {
        auto* found = test::findChild<juce::Button>(
            page(), [&](juce::Button& candidate) { return candidate.getButtonText() == german; });
        if (found == nullptr) throw std::runtime_error("no button " + german.toStdString());
        return *found;
    }
    HintTextEditor& field(const juce::String& hint) {
        auto* found = test::findChild<HintTextEditor>(
            page(), [&](HintTextEditor& candidate) { return candidate.hint() == hint; });
        if (found == nullptr) throw std::runtime_error("no field " + hint.toStdString());
        return *found;
    }
    HintTextEditor& email() { return field("E-Mail-Adresse"); }
    HintTextEditor& password() { return field("Passwort"); }
    HintTextEditor& code() { return field(utf8("6-stelliger Code (E-Mail oder Authenticator-App)")); }

    // Clicks and waits until every request it started has come back and
    // shown its message.
    void press(const juce::String& german) {
        click(button(german));
        settle();
    }
    // Waits up to 20 s until no account request is pending, cloud sync is idle and the update
    // manager is neither checking nor downloading. It then runs the loop once more so the messages
    // posted by the replies reach the page.
    void settle() {
        runMessageLoopUntil(
            [&] {
                const auto update = online_->updates.state();
                return account().pendingRequests() == 0 && !online_->cloudSync.isRunning() &&
                       update != UpdateManager::checking && update != UpdateManager::downloading;
            },
            20000);
        runMessageLoop();
    }

    // The code field is always set, and cleared when no code is given, so a code typed in an
    // earlier step does not carry over.
    void signInThroughTheForm(const juce::String& address, const juce::String& secret,
                              const juce::String& oneTime = {}) {
        email().setText(address);
        password().setText(secret);
        code().setText(oneTime);
        press("Anmelden");
    }

    // The service's German text for a sign-in it refuses.
    juce::String refusal(const std::string& email, const std::string& password) const {
        // Asks the service directly and formats its answer with errorMessage from the client code,
        // so expected texts follow the service's own wording. The device name is arbitrary.
        const auto answer = service_->requestJson(
            "POST", "/api/v1/auth/login", {{"email", email}, {"password", password}, {"device_name", "x"}});
        return errorMessage(HttpResponse{answer.status, juce::JSON::parse(juce::String(answer.body)), {}});
    }

    static void expectStatus(MessageLine& line, const juce::String& text, Tone tone) {
        EXPECT_EQ(line.text(), text);
        EXPECT_EQ(line.tone(), tone) << line.text();
    }

    std::unique_ptr<service::test::ServiceUnderTest> service_;
    std::unique_ptr<AccountPage> page_;
};

TEST_F(AccountPageOnService, SignInShowsTheServicesAnswersAndTheCodeFieldWhenAsked) {
    // Computed once, at the start, from the current clock.
    const auto oneTime = service::totpCode(kBobTotp, std::time(nullptr));
    ASSERT_TRUE(oneTime.has_value());
    struct Step {
        const char* label;
        juce::String email, password, code, status;
        Tone tone;
        bool codeShown;
    };
    // The steps run in order on one page. An empty or blank-only address gets the form's own
    // message rather than the service's. The code field appears once the service asks kBob for a
    // second factor, stays while sign-in keeps failing, and goes away after success.
    const std::vector<Step> steps = {
        {"nothing typed", "", "", "", "Bitte E-Mail und Passwort eingeben.", Tone::Bad, false},
        {"only blanks as address", "   ", kAlicePassword, "", "Bitte E-Mail und Passwort eingeben.",
         Tone::Bad, false},
        {"wrong password", kAlice, "wrong", "", refusal(kAlice, "wrong"), Tone::Bad, false},
        {"second factor missing", kBob, kBobPassword, "", refusal(kBob, kBobPassword), Tone::Bad, true},
        {"wrong password after that", kBob, "wrong", "123456", refusal(kBob, "wrong"), Tone::Bad, true},
        {"with the code", kBob, kBobPassword, juce::String(*oneTime), juce::String("Angemeldet als ") + kBob,
         Tone::Text, false},
    };
    auto& status = page().accountSection().status();
    expectStatus(status, "Nicht angemeldet.", Tone::Dim);
    EXPECT_FALSE(code().isShowing());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        signInThroughTheForm(step.email, step.password, step.code);
        expectStatus(status, step.status, step.tone);
        // A refusal() that came back empty would let the comparison pass on a blank line, so the
        // text is required to be non-empty.
        EXPECT_TRUE(step.status.isNotEmpty());
        EXPECT_EQ(code().isShowing(), step.codeShown);
    }
    EXPECT_TRUE(account().isSignedIn());
    // After a successful sign-in the form gives way to the sign-out button and keeps neither the
    // password nor the code.
    EXPECT_TRUE(password().isEmpty()) << "the password is not kept in the form";
    EXPECT_TRUE(code().isEmpty());
    EXPECT_FALSE(email().isShowing());
    EXPECT_TRUE(button("Abmelden").isShowing());
}

TEST_F(AccountPageOnService, SignedInShowsTheAddressAndAsksForItsConfirmation) {
    struct Case {
        const char* email;
        const char* password;
        bool verified;
    };
    // For an unconfirmed address this is appended to the signed-in text and the tone becomes Warn.
    const auto confirm = utf8("\nBitte bestätige deine E-Mail-Adresse (Link in deinem Postfach).");
    auto& status = page().accountSection().status();
    // Both accounts use the same page. Each case ends by signing out, so the next one starts from
    // the empty form.
    for (const Case& c : {Case{kAlice, kAlicePassword, true}, Case{kCarol, kCarolPassword, false}}) {
        SCOPED_TRACE(c.email);
        signInThroughTheForm(c.email, c.password);
        expectStatus(status,
                     "Angemeldet als " + juce::String(c.email) + (c.verified ? juce::String() : confirm),
                     c.verified ? Tone::Text : Tone::Warn);
        auto& resend = button(utf8("Bestätigungs-E-Mail erneut senden"));
        EXPECT_EQ(resend.isShowing(), !c.verified);
        // The note about keeping the sign-in only in memory must exist and be shown exactly when
        // the account manager reports that it keeps the sign-in in memory only.
        auto* memoryOnly = test::findChild<juce::Label>(page(), [](juce::Label& label) {
            return label.getText().startsWith(utf8("Kein Schlüsselbund"));
        });
        ASSERT_NE(memoryOnly, nullptr);
        EXPECT_EQ(memoryOnly->isShowing(), account().signInKeptInMemoryOnly());
        // The resend button is shown only for the unconfirmed account, and pressing it reports
        // success in the Good tone.
        if (!c.verified) {
            press(utf8("Bestätigungs-E-Mail erneut senden"));
            expectStatus(status, utf8("Bestätigungs-E-Mail wurde gesendet. Bitte schau in dein Postfach."),
                         Tone::Good);
        }
        press("Abmelden");
        expectStatus(status, "Abgemeldet.", Tone::Good);
        EXPECT_FALSE(account().isSignedIn());
        EXPECT_TRUE(email().isShowing());
        EXPECT_FALSE(button("Abmelden").isShowing());
    }
}

// The first browser sign-in is cancelled. The second runs in English and is confirmed directly in
// the service's store for kAlice; the fake browser records the page it was asked to open.
TEST_F(AccountPageOnService, BrowserSignInShowsTheCodeAndCanBeCancelled) {
    vmp::test::FakeBrowser browser;
    auto& status = page().accountSection().status();
    const auto codeShown = [&] { return status.text().contains("Code: "); };
    const juce::String browserButton = utf8("Im Browser anmelden (Google, Discord …)");

    // This is a click rather than press, so the test waits only until the code appears in the
    // status line.
    click(button(browserButton));
    runMessageLoopUntil(codeShown, 20000);
    ASSERT_TRUE(codeShown());
    EXPECT_TRUE(status.text().endsWith(utf8("  – prüfe, dass im Browser derselbe Code steht.")));
    EXPECT_FALSE(email().isShowing());
    EXPECT_FALSE(button(browserButton).isShowing());
    press("Abbrechen");
    expectStatus(status, "Abgebrochen.", Tone::Dim);
    EXPECT_TRUE(email().isShowing());
    EXPECT_FALSE(button("Abbrechen").isShowing());

    setLanguage("en");
    click(button(browserButton));
    runMessageLoopUntil(codeShown, 20000);
    ASSERT_TRUE(codeShown());
    // The code is the text between "Code: " and the next blank; for example, "Code: ABCD-1234  –
    // …" gives "ABCD-1234".
    const juce::String userCode =
        status.text().fromFirstOccurrenceOf("Code: ", false, false).upToFirstOccurrenceOf(" ", false, false);
    EXPECT_EQ(status.text(), "Please sign in and confirm in the browser.  Code: " + userCode +
                                 utf8("  – check that the browser shows the same code."));
    // German is restored before the store is touched, because the later checks and button lookups
    // expect German text.
    setLanguage("de");
    auto store = service_->openStore();
    ASSERT_TRUE(
        store.confirmAppLogin(userCode.toStdString(), store.userByEmail(kAlice)->id, std::time(nullptr)));
    // The page notices the confirmation on its own, and settle then lets the final status message
    // arrive.
    runMessageLoopUntil([&] { return account().isSignedIn(); }, 20000);
    settle();
    expectStatus(status, juce::String("Angemeldet als ") + kAlice, Tone::Text);
    EXPECT_FALSE(page().accountSection().browserPending());
    EXPECT_TRUE(browser.opened().loadFileAsString().contains("/app-anmeldung"));
}

TEST_F(AccountPageOnService, FeedbackIsRefusedSentOrHandedToTheWebsite) {
    vmp::test::FakeBrowser browser;
    struct Case {
        const char* label;
        bool signedIn;
        const char* message;
        // kind and rating are item positions in the two combo boxes; rating 0 means no rating was
        // given.
        int kind, rating;  // positions in the two choices
        juce::String status;
        Tone tone;
        const char* storedKind;  // nullptr: nothing reaches the service
    };
    // After trimming, four letters are refused and five are accepted. Signed out, the message goes
    // to the website and nothing is stored. Signed in, the service stores the kind, the rating,
    // the trimmed text and the account's address.
    const std::vector<Case> cases = {
        {"four letters and blanks", false, "  abcd \n ", 0, 0, "Bitte schreib ein paar Worte.", Tone::Bad,
         nullptr},
        {"signed out", false, "Hallo", 0, 0,
         utf8("Ohne Anmeldung geht es über die Website – sie wurde im Browser geöffnet."), Tone::Dim,
         nullptr},
        {"five letters with umlauts, three stars", true, " Grüße ", 1, 3,
         utf8("Danke für dein Feedback! Wir lesen jede Nachricht."), Tone::Good, "bug"},
        {"no rating", true, "Tolles Programm", 3, 0,
         utf8("Danke für dein Feedback! Wir lesen jede Nachricht."), Tone::Good, "other"},
    };
    auto& section = page().feedbackSection();
    auto& message =
        field(utf8("Was können wir besser machen? Bei Fehlern: Was hast du gemacht, was ist passiert?"));
    // The two boxes are told apart by their item counts: four kinds, and six rating entries (none
    // plus one to five stars).
    auto* kind =
        test::findChild<juce::ComboBox>(section, [](juce::ComboBox& box) { return box.getNumItems() == 4; });
    auto* rating =
        test::findChild<juce::ComboBox>(section, [](juce::ComboBox& box) { return box.getNumItems() == 6; });
    ASSERT_TRUE(kind != nullptr && rating != nullptr);
    EXPECT_EQ(rating->getItemText(0), "Bewertung: keine Angabe");
    EXPECT_EQ(rating->getItemText(3), utf8("★★★☆☆"));
    // The number of feedback rows the service should hold so far; it is raised only for cases that
    // reach the service.
    std::size_t stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Signs in only for the first case that needs it; the session then stays signed in for the
        // later cases.
        if (c.signedIn && !account().isSignedIn()) signInThroughTheForm(kAlice, kAlicePassword);
        message.setText(utf8(c.message));
        kind->setSelectedItemIndex(c.kind);
        rating->setSelectedItemIndex(c.rating);
        press("Feedback senden");
        expectStatus(section.status(), c.status, c.tone);
        const auto feedback = service_->openStore().feedback();
        if (c.storedKind == nullptr) {
            EXPECT_EQ(feedback.size(), stored);
            continue;
        }
        ASSERT_EQ(feedback.size(), ++stored);
        EXPECT_EQ(feedback.back().kind, c.storedKind);
        EXPECT_EQ(feedback.back().rating, c.rating);
        EXPECT_EQ(juce::String::fromUTF8(feedback.back().message.c_str()), utf8(c.message).trim());
        EXPECT_EQ(feedback.back().email, kAlice);
        // After sending, the form clears the text, resets the rating to none and enables the send
        // button again.
        EXPECT_TRUE(message.isEmpty());
        EXPECT_EQ(rating->getSelectedItemIndex(), 0);
        EXPECT_TRUE(button("Feedback senden").isEnabled());
    }
    // Positions outside the four kinds are clamped: -1 gives the first kind, "idea", and 4 gives
    // the last kind, "other".
    EXPECT_EQ(feedbackKind(-1), "idea") << "clamped";
    EXPECT_EQ(feedbackKind(4), "other") << "clamped";
    // The fake browser lists each opened address on its own line, so exactly one line means only
    // the signed-out case opened the website.
    const auto opened = juce::StringArray::fromLines(browser.opened().loadFileAsString().trim());
    ASSERT_EQ(opened.size(), 1) << "only the signed-out message opens the website";
    EXPECT_EQ(opened[0], juce::String(service_->baseUrl()) + "/feedback");
}

// The switch only appears after sign-in. Turning it on runs a sync and records its time. Turning
// it off again reports success. With the service killed, turning it on sets the switch back off
// and shows the connection error.
TEST_F(AccountPageOnService, TheCloudSwitchSyncsAndFlipsBackWhenTheServiceFails) {
    auto& status = page().cloudSection().status();
    auto& cloudSwitch = button("Cloud-Sicherung einschalten");
    expectStatus(status, utf8("Nach der Anmeldung verfügbar."), Tone::Dim);
    EXPECT_FALSE(cloudSwitch.isShowing());

    signInThroughTheForm(kAlice, kAlicePassword);
    expectStatus(status, "Ausgeschaltet. Einschalten, um Presets und Profile zu sichern.", Tone::Dim);
    ASSERT_TRUE(cloudSwitch.isShowing());
    press("Cloud-Sicherung einschalten");
    EXPECT_TRUE(account().cloudSyncOn());
    EXPECT_TRUE(cloudSwitch.getToggleState());
    EXPECT_TRUE(status.text().startsWith("Zuletzt abgeglichen: ")) << status.text();
    EXPECT_EQ(status.tone(), Tone::Good);
    EXPECT_GT(online_->cloudSync.lastSync(), 0);

    press("Jetzt abgleichen");
    EXPECT_TRUE(status.text().startsWith("Zuletzt abgeglichen: ")) << status.text();
    press("Cloud-Sicherung einschalten");
    expectStatus(
        status,
        utf8("Cloud-Sicherung ausgeschaltet. Bereits gesicherte Daten kannst du in deinem Konto auf der "
             "Website löschen."),
        Tone::Good);
    EXPECT_FALSE(cloudSwitch.getToggleState());

    // With the service gone, the next request cannot connect.
    service_->kill();
    press("Cloud-Sicherung einschalten");
    EXPECT_FALSE(cloudSwitch.getToggleState()) << "back where it was";
    EXPECT_TRUE(status.text().startsWith("Keine Verbindung zum Server.")) << status.text();
    EXPECT_EQ(status.tone(), Tone::Bad);
}

// Updates: a development build, a build with the key of a release process of
// the test's own, and offers the scripted server makes with that key.
class AccountPageUpdates : public AccountPageOnService {
  protected:
    // Replaces the online objects with ones holding the test's own public key, base64-encoded.
    // This must happen before page() first builds the page on them.
    void useUpdateKey() {
        online_ = std::make_unique<test::OnlineServicesForTest>(
            *state_, folder_, juce::String(service::base64Encode(keys_.publicKey)));
    }
    // Scripts two answers on the scripted server: an update check signed with the test's own key
    // that offers version 1.2.0 at the server's download address, then the installer's bytes.
    // serverUrl is then pointed at the scripted server.
    void offer(bool critical) {
        const std::string text =
            vmp::test::TestReleaseSigner::manifest("1.2.0", vmp::test::installerBytes("1.2.0")).dump();
        const std::string url = scripted_.url() + "/downloads/" + vmp::test::packageName("1.2.0");
        scripted_.script({{200, signer_.checkAnswer(text, signer_.sign(text), url, "upgrade", critical)},
                          {200, vmp::test::installerBytes("1.2.0")}});
        state_->settings().setValue("serverUrl", juce::String(scripted_.url()));
    }
    // The single alert window on the desktop, or null when there is none or more than one.
    juce::AlertWindow* confirmation() {
        const auto alerts = test::desktopWindows<juce::AlertWindow>();
        return alerts.size() == 1 ? alerts.front() : nullptr;
    }
    // Clicks the alert button with this German caption and runs the loop so the answer's effects
    // arrive.
    void answer(juce::AlertWindow& alert, const juce::String& german) {
        auto* pressed = test::findChild<juce::Button>(
            alert, [&](juce::Button& candidate) { return candidate.getButtonText() == german; });
        ASSERT_NE(pressed, nullptr) << german;
        click(*pressed);
        runMessageLoop();
    }

    // A fresh key pair per test; signer_ signs with its secret half and useUpdateKey installs the
    // public half.
    service::SigningKeys keys_ = service::generateSigningKeys();
    vmp::test::TestReleaseSigner signer_{keys_.secretKey};
    vmp::test::ScriptedHttpServer scripted_;
};

// Without an update key the section says updates are off, hides the download and install controls,
// and a manual check reports the missing key in the Bad tone.
TEST_F(AccountPageUpdates, ADevelopmentBuildSaysUpdatesAreOff) {
    auto& section = page().updateSection();
    expectStatus(section.status(), "Updates sind in dieser Entwicklungsversion deaktiviert.", Tone::Text);
    for (const char* hidden : {"Update herunterladen", "Installieren & neu starten"})
        EXPECT_FALSE(button(hidden).isShowing()) << hidden;
    EXPECT_FALSE(section.notes().isShowing());
    EXPECT_FALSE(section.progressBar().isShowing());
    press("Nach Updates suchen");
    expectStatus(section.status(),
                 utf8("In diesem Build ist kein Update-Schlüssel hinterlegt (Entwicklungsversion)."),
                 Tone::Bad);
}

// With the key, the check goes to the reference service, which reports that the program is up to
// date and leaves the check button enabled.
TEST_F(AccountPageUpdates, WithTheKeyTheServiceSaysTheProgramIsUpToDate) {
    useUpdateKey();
    auto& section = page().updateSection();
    expectStatus(section.status(), utf8("Automatische Prüfung alle 6 Stunden."), Tone::Text);
    press("Nach Updates suchen");
    expectStatus(section.status(), "Velmora Pro ist aktuell (1.1.0).", Tone::Text);
    EXPECT_TRUE(button("Nach Updates suchen").isEnabled());
}

// A MainComponent on the same online objects shows that the header follows the offer: first
// offering the update, then offering to install it. Answering "Später" leaves the update ready.
// Answering "Jetzt installieren" fails, because no updater is present, and the program does not
// quit.
TEST_F(AccountPageUpdates, AnOfferIsDownloadedAndInstalledOnlyAfterConfirmation) {
    useUpdateKey();
    MainComponent main(*state_, online());
    auto& section = page().updateSection();
    offer(false);
    press("Nach Updates suchen");
    expectStatus(section.status(), utf8("Neue Version 1.2.0 verfügbar"), Tone::Accent);
    EXPECT_TRUE(button("Update herunterladen").isShowing());
    EXPECT_TRUE(section.notes().isShowing());
    EXPECT_EQ(section.notes().getText(), "Neu: Hall");
    // The header is refreshed explicitly before its button is read.
    main.refreshHeader();
    EXPECT_TRUE(main.updateButton().isVisible());
    EXPECT_EQ(main.updateButton().getButtonText(), utf8("Update verfügbar"));

    press("Update herunterladen");
    ASSERT_EQ(online_->updates.state(), UpdateManager::ready) << online_->updates.statusText();
    expectStatus(section.status(), "Update 1.2.0 ist bereit zur Installation.", Tone::Accent);
    EXPECT_FALSE(button("Update herunterladen").isShowing());
    EXPECT_TRUE(section.notes().isShowing());
    main.refreshHeader();
    EXPECT_EQ(main.updateButton().getButtonText(), "Update installieren");

    press("Installieren & neu starten");
    auto* alert = confirmation();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "Update installieren?");
    answer(*alert, utf8("Später"));
    EXPECT_EQ(online_->updates.state(), UpdateManager::ready);
    EXPECT_TRUE(button("Installieren & neu starten").isShowing());
    expectStatus(section.status(), "Update 1.2.0 ist bereit zur Installation.", Tone::Accent);

    // The test's program folder holds no updater, so the hand-over fails and says why.
    press("Installieren & neu starten");
    alert = confirmation();
    ASSERT_NE(alert, nullptr);
    // A quit would have incremented online_->quits, so zero shows that the failed hand-over did
    // not quit the program.
    answer(*alert, "Jetzt installieren");
    EXPECT_EQ(section.status().tone(), Tone::Bad);
    EXPECT_TRUE(section.status().text().isNotEmpty());
    EXPECT_EQ(online_->quits, 0);
}

// A critical offer appends the security note and turns the tone from Accent to Warn.
TEST_F(AccountPageUpdates, ACriticalOfferIsShownAsAWarning) {
    useUpdateKey();
    auto& section = page().updateSection();
    offer(true);
    press("Nach Updates suchen");
    expectStatus(section.status(), utf8("Neue Version 1.2.0 verfügbar – wichtiges Sicherheitsupdate"),
                 Tone::Warn);
}

}  // namespace
}  // namespace vmp::ui
