/*
 * Tests the account manager end to end: against the reference service with its test accounts for
 * password, second-factor and browser sign-in, sealing of the token, renewal and sign-out, and
 * against a scripted HTTP server for the renewal edges that service never produces. Each test
 * drives the message loop until a completion arrives or no request is pending, then checks what
 * the manager, the data folder and the service's store show.
 */
#include "account/ServiceClient.h"

#include "AccountTestSupport.h"
#include "ScriptedHttpServer.h"
#include "service/Totp.h"
#include "tests/support/FakeBrowser.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/SecretServiceKeyring.h"

namespace vmp::test {
namespace {

// Every file under folder as one text, for secrets that must not be there.
juce::String everythingIn(const juce::File& folder) {
    // Reads every file below the folder recursively and joins their contents, so a single contains
    // check covers them all.
    juce::String all;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFiles))
        all << entry.getFile().loadFileAsString();
    return all;
}

class AccountManagerTest : public OnlineTest {};

TEST_F(AccountManagerTest, PasswordSignInSealsTheTokenSurvivesARestartAndSignOutEndsIt) {
    SecretServiceKeyring keyring;
    ASSERT_TRUE(keyring.start());
    auto account = makeAccount();
    const HttpResponse answer =
        awaitCompletion([&](auto done) { account->signIn("  alice@example.org \t", kAlicePassword, "  ", done); });
    ASSERT_EQ(answer.status, 200) << errorMessage(answer);
    settle(*account);
    EXPECT_TRUE(account->isSignedIn());
    // A running keyring is present here, so the token is sealed to disk rather than kept in memory
    // only.
    EXPECT_FALSE(account->signInKeptInMemoryOnly());
    EXPECT_EQ(account->email(), kAlice);
    EXPECT_TRUE(static_cast<bool>(account->user().getProperty("email_verified", false)));
    const juce::File tokenFile = dataFolder_.getChildFile("account.dat");
    ASSERT_TRUE(tokenFile.existsAsFile());
    const juce::String refreshToken = account->refreshToken();
    // Neither the refresh token nor the password may appear in plain text in any file the manager
    // wrote.
    EXPECT_FALSE(everythingIn(dataFolder_).contains(refreshToken));
    EXPECT_FALSE(everythingIn(dataFolder_).contains(kAlicePassword));
    // Destroying the manager stands for quitting; the next one must sign in again from the sealed
    // file alone.
    account.reset();

    // A restart: the sealed token brings the sign-in back, renewing on the first request.
    auto restarted = makeAccount();
    // Signed in at once from the file, before any request; the first request then renews and so
    // rotates the refresh token.
    EXPECT_TRUE(restarted->isSignedIn());
    EXPECT_EQ(restarted->email(), kAlice);
    settle(*restarted);
    EXPECT_EQ(restarted->user().getProperty("email", {}).toString(), kAlice);
    EXPECT_NE(restarted->refreshToken(), refreshToken) << "renewal rotates the refresh token";
    const juce::String lastRefresh = restarted->refreshToken();

    restarted->signOut();
    settle(*restarted);
    EXPECT_FALSE(restarted->isSignedIn());
    EXPECT_FALSE(tokenFile.exists());
    EXPECT_EQ(restarted->statusText(), "Abgemeldet.");
    EXPECT_TRUE(restarted->email().isEmpty());
    // Reusing the last refresh token after sign-out must fail with 401, proving the sign-out
    // reached the service and not only the local file.
    const auto reuse = service().requestJson("POST", "/api/v1/auth/refresh",
                                             {{"refresh_token", lastRefresh.toStdString()}});
    EXPECT_EQ(reuse.status, 401) << "the service ended the sign-in";
}

TEST_F(AccountManagerTest, WithoutSecretServiceTheSignInLastsOnlyAsLongAsTheProcess) {
    // The bus address points at nothing and DISPLAY is unset so no bus can be started on demand;
    // with no keyring reachable the sign-in must stay in memory and leave no token file behind.
    const ScopedEnvironmentVariable noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const ScopedEnvironmentVariable noAutolaunch("DISPLAY", nullptr);
    auto account = makeAccount();
    ASSERT_EQ(signInAlice(*account).status, 200);
    EXPECT_TRUE(account->isSignedIn());
    EXPECT_TRUE(account->signInKeptInMemoryOnly());
    EXPECT_FALSE(dataFolder_.getChildFile("account.dat").exists());
    settle(*account);
    account.reset();
    // A fresh manager finds nothing to restore, so the sign-in ended with the process.
    EXPECT_FALSE(makeAccount()->isSignedIn());
}

TEST_F(AccountManagerTest, ASecondFactorIsAskedForThenCheckedThenAccepted) {
    auto account = makeAccount();
    // A code for the current time from the second account's secret, valid for the last step.
    const auto code = service::totpCode(kBobTotp, std::time(nullptr));
    ASSERT_TRUE(code);
    struct Step {
        const char* code;
        const char* expectedCode;
        int status;
    };
    // The same manager goes through three tries: no code asks for one, a wrong code is refused as
    // invalid, and the real code signs in.
    const Step steps[] = {{"", "mfa_required", 401}, {"000000", "mfa_invalid", 401}, {code->c_str(), "", 200}};
    for (const Step& step : steps) {
        const HttpResponse answer =
            awaitCompletion([&](auto done) { account->signIn(kBob, kBobPassword, step.code, done); });
        EXPECT_EQ(answer.status, step.status) << step.code;
        EXPECT_EQ(errorCode(answer), step.expectedCode) << step.code;
        EXPECT_EQ(account->isSignedIn(), step.status == 200);
    }
    const HttpResponse wrongPassword =
        awaitCompletion([&](auto done) { account->signIn(kBob, " bob-password-22", *code, done); });
    EXPECT_EQ(wrongPassword.status, 401) << "the password is sent exactly as typed";
    settle(*account);
}

TEST_F(AccountManagerTest, BrowserSignInCompletesOnceTheCodeIsConfirmedOnTheWebsite) {
    FakeBrowser browser;
    auto account = makeAccount();
    juce::String shownCode;
    const HttpResponse answer = awaitCompletion([&](auto done) {
        // The code-display callback confirms the code directly in the service's store, as the user
        // would on the website, so the polling finds it confirmed.
        account->startBrowserSignIn([&](const juce::String& code) {
            shownCode = code;
            auto store = service().openStore();
            ASSERT_TRUE(store.confirmAppLogin(code.toStdString(), store.userByEmail(kAlice)->id, std::time(nullptr)));
        }, done);
    });
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.json.getProperty("status", {}).toString(), "ok");
    EXPECT_FALSE(shownCode.isEmpty());
    EXPECT_TRUE(account->isSignedIn());
    // The fake browser records the opened address in a file; the loop waits for it before its
    // content is checked.
    runMessageLoopUntil([&] { return browser.opened().existsAsFile(); });
    EXPECT_TRUE(browser.opened().loadFileAsString().contains("/app-anmeldung"));
    settle(*account);
    EXPECT_EQ(account->email(), kAlice);
}

TEST_F(AccountManagerTest, ACancelledBrowserSignInStopsPollingAndCallsNothing) {
    FakeBrowser browser;
    auto account = makeAccount();
    bool shown = false;
    bool completed = false;
    // The display callback only records that a code was shown; the completion must never run after
    // the cancel.
    account->startBrowserSignIn([&](const juce::String&) { shown = true; }, [&](const HttpResponse&) { completed = true; });
    runMessageLoopUntil([&] { return shown; });
    ASSERT_TRUE(shown);
    account->cancelBrowserSignIn();
    const auto cancelledAt = juce::Time::getMillisecondCounter();
    settle(*account);
    // Pending requests must drain within 2.5 seconds of cancelling, which shows the polling
    // stopped instead of waiting for a timeout.
    EXPECT_LT(juce::Time::getMillisecondCounter() - cancelledAt, 2500u);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(account->isSignedIn());
}

TEST_F(AccountManagerTest, AnExpiredAccessTokenIsRenewedOnceAndARevokedSignInSignsOut) {
    auto account = makeAccount();
    ASSERT_EQ(signInAlice(*account).status, 200);
    settle(*account);
    const juce::String firstRefresh = account->refreshToken();
    // Expiring every access token forces the next request to renew; the request still answers 200
    // and the refresh token changes.
    service().execute("UPDATE access_tokens SET expires = 0");
    EXPECT_EQ(awaitCompletion([&](auto done) { account->fetchProfile(done); }).status, 200);
    EXPECT_NE(account->refreshToken(), firstRefresh);

    // With the sessions revoked, the renewal itself is refused, so the request returns 401 and the
    // manager signs out with the service's message as its status.
    service().execute("UPDATE sessions SET revoked = 1");
    service().execute("UPDATE access_tokens SET expires = 0");
    const HttpResponse refused = awaitCompletion([&](auto done) { account->fetchProfile(done); });
    EXPECT_EQ(refused.status, 401);
    runMessageLoopUntil([&] { return !account->isSignedIn(); });
    EXPECT_FALSE(account->isSignedIn());
    EXPECT_EQ(account->statusText(), errorMessage(refused));
    EXPECT_FALSE(account->statusText().isEmpty());
}

// The protocol edges the reference service never shows on purpose.
class AccountRenewalTest : public testing::Test {
  protected:
    void SetUp() override {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        settings_.setValue("serverUrl", juce::String(server_.url()));
        folder_.createDirectory();
        account_ = std::make_unique<AccountManager>(settings_, folder_);
        // The sign-in answer and one profile answer, since a sign-in also fetches the profile.
        server_.script({{200, R"({"access_token": "a1", "refresh_token": "r1", "user": {"email": "x@y.z"}})"},
                        {200, R"({"email": "x@y.z"})"}});
        awaitCompletion([&](auto done) { account_->signIn("x@y.z", "pw", {}, done); });
        runMessageLoopUntil([&] { return account_->pendingRequests() == 0; });
    }
    void TearDown() override {
        account_.reset();
        folder_.deleteRecursively();
    }
    ScriptedHttpServer server_;
    juce::PropertySet settings_;
    juce::File folder_ = uniqueTemporaryPath("velmora-renewal");
    std::unique_ptr<AccountManager> account_;
};

TEST_F(AccountRenewalTest, ASecond401AfterRenewalIsReturnedWithoutAnotherRound) {
    // A 401, a successful renewal and another 401: the manager must retry exactly once with the
    // new token and then hand the second 401 back.
    server_.script({{401, {}}, {200, R"({"access_token": "a2", "refresh_token": "r2"})"}, {401, {}}});
    const auto before = server_.received().size();
    const HttpResponse answer = awaitCompletion([&](auto done) { account_->fetchProfile(done); });
    EXPECT_EQ(answer.status, 401);
    const auto received = server_.received();
    ASSERT_EQ(received.size(), before + 3);
    // The first request carries the old token, the renewal sends the old refresh token, and the
    // retry carries the renewed access token.
    EXPECT_EQ(received[before].headers.find("Authorization")->second, "Bearer a1");
    EXPECT_EQ(received[before + 1].path, "/api/v1/auth/refresh");
    EXPECT_EQ(received[before + 1].body, R"({"refresh_token": "r1"})");
    EXPECT_EQ(received[before + 2].headers.find("Authorization")->second, "Bearer a2");
    EXPECT_EQ(account_->refreshToken(), "r2");
}

TEST_F(AccountRenewalTest, ARenewalRefusedWith403SignsOutWithTheServicesMessage) {
    // A renewal refused with 403 signs out, and the status shows the message from the refusal's
    // body.
    server_.script({{401, {}}, {403, R"({"message": "Konto gesperrt.", "code": "account_locked"})"}});
    awaitCompletion([&](auto done) { account_->resendVerification(done); });
    runMessageLoopUntil([&] { return !account_->isSignedIn(); });
    EXPECT_FALSE(account_->isSignedIn());
    EXPECT_EQ(account_->statusText(), "Konto gesperrt.");
}

TEST_F(AccountRenewalTest, ARenewalThatCannotConnectKeepsTheSignIn) {
    // A 503 on renewal counts as no connection: the caller gets 503 and the sign-in stays.
    server_.script({{401, {}}, {503, {}}});
    EXPECT_EQ(awaitCompletion([&](auto done) { account_->fetchProfile(done); }).status, 503);
    EXPECT_TRUE(account_->isSignedIn());
}

}  // namespace
}  // namespace vmp::test
