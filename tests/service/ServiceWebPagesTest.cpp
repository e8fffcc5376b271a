/*
 * Drives the service's web pages. Most tests run one scenario of a Node browser script in a shared
 * headless Chromium, reached through its DevTools address. The outcome is then checked through the
 * API, the program's list commands or direct SQL. Other tests post forms over plain HTTP, using a
 * session cookie and CSRF token taken from a page, to check token refusal, escaping, the shared
 * sign-in lock-out and the cookie's flags. WebPagesTest runs on SQLite only;
 * WebPagesOnBothStoresTest is the same fixture on both stores.
 */
#include "ServiceTestFixture.h"

#include "service/Totp.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <thread>

namespace vmp::service::test {
namespace {

// The script lies next to this source file, and __FILE__ gives that source path at build time, so
// the tests need the source tree where they run.
const std::string kBrowserScript =
    (std::filesystem::path(__FILE__).parent_path() / "WebPagesBrowser.mjs").string();

// One headless Chromium for the whole test program, as starting it takes
// longer than most scenarios; each scenario gets a private context in it.
class SharedChromium {
  public:
    // --remote-debugging-port=0 lets Chromium pick a free port and print its DevTools websocket
    // address to stderr; the loop below reads that from the errors file.
    SharedChromium() {
        process_.start(
            {"/usr/bin/chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
             "--remote-debugging-port=0", "--user-data-dir=" + folder_.file("profile"), "about:blank"},
            {}, folder_.file("out"), folder_.file("errors"));
        const std::regex listening("DevTools listening on (ws://\\S+)");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::smatch found;
        // Polls every 50 ms for up to 30 s and stops early once wait(0) is true. On failure
        // endpoint_ stays empty, and runBrowser passes that empty address on.
        while (std::chrono::steady_clock::now() < deadline && !process_.wait(0)) {
            const std::string errors = readTextFile(folder_.file("errors"));
            if (std::regex_search(errors, found, listening)) {
                endpoint_ = found[1];
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "Chromium did not start: " << readTextFile(folder_.file("errors"));
    }
    // The DevTools address, empty when Chromium did not start.
    const std::string& endpoint() const { return endpoint_; }

  private:
    TempFolder folder_;
    ChildProcess process_;
    std::string endpoint_;
};

SharedChromium& chromium() {
    // The browser is built on the first call from runBrowser and ends at program exit, so tests
    // that only post forms never start Chromium.
    static SharedChromium browser;
    return browser;
}

// The website in headless Chromium: each test runs one scenario of the
// browser script against the running service and then checks the store.
class WebPagesTest : public ServiceTest {
  protected:
    // The script's exit code must be 0; answers what it printed.
    std::string runBrowser(const std::string& scenario, nlohmann::json params) {
        // The DevTools address travels inside the scenario's JSON parameters; the script's
        // standard output is what the caller gets back.
        params["browser"] = chromium().endpoint();
        const auto run =
            runCommand({"/usr/bin/env", "node", kBrowserScript, scenario, service().baseUrl(), params.dump()},
                       {}, 60000);
        EXPECT_EQ(run.exitCode, 0) << run.errors << run.output;
        return run.output;
    }

    nlohmann::json list(const char* what) {
        // Runs the service program's own list command with --json against the test's store; for
        // example, list("mail") returns the recorded mails as a JSON array.
        return nlohmann::json::parse(service().command({what, "list", "--json"}).output);
    }

    // The path of the link in the newest mail to recipient that leads to page.
    std::string mailedLink(const std::string& recipient, const std::string& page) {
        const auto mails = list("mail");
        // Walks the mails from the last one, so the newest mail to the recipient wins. The regex
        // captures the path and token that follow the base URL. If nothing matches, it records a
        // failure and answers "/" so the test can go on.
        for (auto mail = mails.rbegin(); mail != mails.rend(); ++mail) {
            std::smatch link;
            const std::string body = (*mail)["body"];
            if ((*mail)["to"] == recipient &&
                std::regex_search(body, link,
                                  std::regex(service().baseUrl() + "(" + page + "\\?token=[\\w-]+)")))
                return link[1];
        }
        ADD_FAILURE() << "no mail to " << recipient << " with a link to " << page << ": " << mails.dump();
        return "/";
    }

    // A web session's cookie and the CSRF token of the form on path.
    std::pair<std::string, std::string> formSession(const std::string& path) {
        const Answer page = service().request("GET", path);
        const std::string cookie = page.headers.find("Set-Cookie")->second;
        std::smatch token;
        // Takes the hex value of the first csrf hidden field. The cookie is cut at its first ";"
        // so that only name=value is sent back.
        std::regex_search(page.body, token, std::regex(R"re(name="csrf" value="([0-9a-f]+)")re"));
        return {cookie.substr(0, cookie.find(';')), token[1]};
    }

    Answer postForm(const std::string& path, const std::string& cookie, const std::string& fields) {
        return service().request("POST", path, fields, {},
                                 {{"Cookie", cookie}, {"Content-Type", "application/x-www-form-urlencoded"}});
    }
};

using WebPagesOnBothStoresTest = WebPagesTest;

TEST_P(WebPagesTest, SignUpConfirmSignInAndSecondFactorInTheBrowser) {
    const nlohmann::json carol = {{"email", "carol@example.org"}, {"password", "carol pass 1"}};
    // signUp registers carol; the confirmation link is then read from the mail the service
    // recorded.
    runBrowser("signUp", carol);
    nlohmann::json confirm = carol;
    confirm["link"] = mailedLink("carol@example.org", "/e-mail-bestaetigen");
    const std::string printed = runBrowser("account", confirm);
    // The account scenario prints JSON holding the TOTP secret it set up. A parse failure gives an
    // empty secret, which fails the next assertion.
    const auto secret = nlohmann::json::parse(printed, nullptr, false).value("secret", "");
    ASSERT_TRUE(isTotpSecret(secret)) << printed;
    const auto rows = service().execute(
        "SELECT email_verified, cloud_sync, totp_secret FROM users WHERE email = "
        "'carol@example.org'");
    ASSERT_EQ(rows.size(), 1u);
    // Expects a confirmed e-mail, cloud sync on and the same secret stored; SqlRow values compare
    // as text, so the flags read as "1".
    EXPECT_EQ(rows[0], (SqlRow{"1", "1", secret}));
    // Once a second factor is set, a program sign-in with the password alone is answered
    // mfa_required.
    EXPECT_EQ(login("carol@example.org", "carol pass 1").json.value("code", ""), "mfa_required");
}

TEST_P(WebPagesOnBothStoresTest, TheProgramsBrowserSignInIsConfirmedAndBackedUpDataDeleted) {
    const std::string alice = signIn(kAlice, kAlicePassword);
    // Two backed-up presets for alice, each written at base version 0.
    for (const char* name : {"A", "B"})
        ASSERT_EQ(service()
                      .requestJson("PUT", std::string("/api/v1/sync/preset/") + name,
                                   {{"base_version", 0}, {"data", {{"gain", 1}}}}, alice)
                      .status,
                  200);
    const Answer started =
        service().requestJson("POST", "/api/v1/auth/app-login/start", {{"device_name", "PC"}});
    // Until the browser step runs, polling with this token answers pending.
    const nlohmann::json poll = {{"poll_token", started.json["poll_token"]}};
    EXPECT_EQ(service().requestJson("POST", "/api/v1/auth/app-login/poll", poll).json["status"], "pending");

    // In the browser, alice signs in and enters the user code the program was given.
    runBrowser("appLogin",
               {{"email", kAlice}, {"password", kAlicePassword}, {"code", started.json["user_code"]}});

    const Answer ok = service().requestJson("POST", "/api/v1/auth/app-login/poll", poll);
    EXPECT_EQ(ok.json["status"], "ok") << ok.body;
    EXPECT_EQ(ok.json["user"]["email"], kAlice);
    // The sync list is empty afterwards, so the two presets made above are gone.
    EXPECT_EQ(service().request("GET", "/api/v1/sync", {}, alice).json["items"], nlohmann::json::array());
}

TEST_P(WebPagesTest, AForgottenPasswordIsResetThroughTheMailedLink) {
    // Signed in before the reset, so that the old tokens can be checked afterwards.
    const Answer before = login(kAlice, kAlicePassword);
    runBrowser("forgot", {{"email", kAlice}});
    const auto mails = list("mail");
    // Only one mail is expected, the one to alice.
    ASSERT_EQ(mails.size(), 1u) << "nothing for an unknown address: " << mails.dump();
    runBrowser("reset", {{"email", kAlice},
                         {"oldPassword", kAlicePassword},
                         {"newPassword", "new alice pass"},
                         {"link", mailedLink(kAlice, "/passwort-neu")}});

    // Both the refresh token and the access token from before the reset are refused with 401.
    EXPECT_EQ(
        service()
            .requestJson("POST", "/api/v1/auth/refresh", {{"refresh_token", before.json["refresh_token"]}})
            .status,
        401)
        << "a new password ends the sign-ins made with the old one";
    EXPECT_EQ(service().request("GET", "/api/v1/me", {}, before.json["access_token"]).status, 401);
    EXPECT_EQ(login(kAlice, kAlicePassword).status, 401);
    EXPECT_EQ(login(kAlice, "new alice pass").status, 200);
}

TEST_P(WebPagesTest, PagesSpeakBothLanguagesAndTakeFeedbackWithoutSignIn) {
    runBrowser("language", {{"email", kAlice}, {"password", kAlicePassword}, {"message", "Crash on start"}});
    const auto feedback = list("feedback");
    // The language scenario leaves two feedback entries in this order: a bug report rated 2, then
    // a review rated 5.
    ASSERT_EQ(feedback.size(), 2u) << feedback.dump();
    EXPECT_EQ(feedback[0]["kind"], "bug");
    EXPECT_EQ(feedback[0]["rating"], 2);
    EXPECT_EQ(feedback[0]["message"], "Crash on start");
    EXPECT_EQ(feedback[1]["kind"], "review");
    EXPECT_EQ(feedback[1]["rating"], 5);
}

TEST_P(WebPagesTest, AFormWithoutItsTokenIsRefusedInTheBrowser) {
    runBrowser("csrf", {{"email", kAlice}, {"password", kAlicePassword}});
    // No web session has a user, so the sign-in sent without its token signed nobody in.
    EXPECT_EQ(service().execute("SELECT COUNT(*) FROM web_sessions WHERE user_id IS NOT NULL")[0][0], "0");
}

// Every form, posted with a valid session but without or with another
// session's token, is refused before it does anything.
TEST_P(WebPagesOnBothStoresTest, EveryFormRefusesAPostWithoutItsToken) {
    // Two separate visits give two sessions with different tokens; the second session's token
    // serves as a wrong one.
    const auto [cookie, token] = formSession("/konto");
    const auto [otherCookie, otherToken] = formSession("/konto");
    ASSERT_FALSE(token.empty());
    ASSERT_NE(token, otherToken);
    const std::string signIn = "email=alice%40example.org&password=alice+password+1";
    const std::vector<std::string> forms = {
        "/anmelden",  "/abmelden",     "/registrieren",  "/passwort-vergessen", "/passwort-neu",
        "/feedback",  "/bewerten",     "/app-anmeldung", "/konto/cloud",        "/konto/daten-loeschen",
        "/konto/2fa", "/konto/2fa-aus"};
    for (const auto& path : forms) {
        // Each form is posted twice with the first session's cookie: once without a csrf field,
        // and once with the other session's token.
        for (const std::string& sent : {std::string(), "&csrf=" + otherToken}) {
            SCOPED_TRACE(path + sent);
            const Answer refused = postForm(path, cookie, signIn + sent);
            EXPECT_EQ(refused.status, 403);
            // The refusal page carries the form-expired message.
            EXPECT_NE(refused.body.find("Das Formular ist abgelaufen"), std::string::npos);
        }
    }
    // 303 is the redirect after a successful sign-in, so the refusals above came from the token
    // alone.
    EXPECT_EQ(postForm("/anmelden", cookie, signIn + "&csrf=" + token).status, 303)
        << "the right token works";
    // None of the refused posts left feedback or mail behind.
    EXPECT_EQ(list("feedback").size(), 0u);
    EXPECT_EQ(list("mail").size(), 0u);
}

TEST_P(WebPagesTest, WebAndProgramSignInsShareTheLockOut) {
    const auto [cookie, token] = formSession("/konto");
    // Ten wrong passwords through the web form, each answered 401.
    for (int attempt = 0; attempt < 10; ++attempt)
        ASSERT_EQ(postForm("/anmelden", cookie, "csrf=" + token + "&email=alice%40example.org&password=wrong")
                      .status,
                  401);
    // The next attempt is refused with 429 even with the right password, and the program's API
    // then reports rate_limited for the same account.
    EXPECT_EQ(postForm("/anmelden", cookie,
                       "csrf=" + token + "&email=alice%40example.org&password=alice+password+1")
                  .status,
              429);
    EXPECT_EQ(login(kAlice, kAlicePassword).json.value("code", ""), "rate_limited");
}

TEST_P(WebPagesTest, WhatVisitorsTypeIsEscaped) {
    const auto [cookie, token] = formSession("/registrieren");
    // The e-mail field holds the URL-encoded text "><script>x</script>, and the two passwords
    // differ, so the form comes back with 400.
    const Answer page =
        postForm("/registrieren", cookie,
                 "csrf=" + token + "&email=%22%3E%3Cscript%3Ex%3C%2Fscript%3E&password=a&password2=b");
    EXPECT_EQ(page.status, 400);
    // The typed address must come back HTML-escaped inside the value attribute, with no raw
    // <script> tag anywhere in the page.
    EXPECT_NE(page.body.find("value=\"&quot;&gt;&lt;script&gt;x&lt;/script&gt;\""), std::string::npos)
        << page.body;
    EXPECT_EQ(page.body.find("<script>"), std::string::npos);
}

TEST_P(WebPagesTest, SessionCookieIsHttpOnlyLaxAndOnlyItsHashIsStored) {
    const std::string cookie = service().request("GET", "/konto").headers.find("Set-Cookie")->second;
    // The cookie must be 43 characters of letters, digits, _ or -, with a Max-Age of 43200 s (12
    // hours), HttpOnly and SameSite=Lax.
    EXPECT_TRUE(
        std::regex_match(cookie, std::regex("vmp_session=[\\w-]{43}; Path=/; Max-Age=43200; HttpOnly; "
                                            "SameSite=Lax")))
        << cookie;
    // "vmp_session=" is 12 characters, so this takes the 43-character id. No row may hold it as
    // id_hash, which shows the raw id is not stored.
    const std::string id = cookie.substr(12, 43);
    EXPECT_TRUE(service().execute("SELECT 1 FROM web_sessions WHERE id_hash = '" + id + "'").empty())
        << "the store keeps only the hash";
}

// WebPagesTest runs on SQLite only; WebPagesOnBothStoresTest repeats its tests on PostgreSQL too.
INSTANTIATE_TEST_SUITE_P(Sqlite, WebPagesTest, testing::Values(Backend::Sqlite), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, WebPagesOnBothStoresTest,
                         testing::Values(Backend::Sqlite, Backend::Postgres), backendName);

}  // namespace
}  // namespace vmp::service::test
