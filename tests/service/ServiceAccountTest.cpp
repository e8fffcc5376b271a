/*
 * Tests of the service's account API: sign-up, verification mail, sign-in with an optional
 * one-time code, tokens, limits per client, the profile and sign-in through the browser. Each test
 * runs once per database backend through the parameterised ServiceTest fixture, whose service()
 * sends HTTP requests, runs command-line subcommands and executes SQL directly. The SQL is used to
 * age rows, which stands in for waiting fifteen or ten minutes. The users and one-time-code secret
 * come from the fixture.
 */
#include "ServiceTestFixture.h"

#include "service/ErrorTexts.h"
#include "service/Totp.h"

#include <ctime>
#include <regex>

namespace vmp::service::test {
namespace {

// Which token a case sends: none, a real access token of kAlice, or the literal text "forged".
enum class Auth { None, Alice, Forged };

// One refused request: its label, request, token choice, and the status and error code expected.
struct ErrorCase {
    const char* label;
    const char* method;
    const char* path;
    std::string body;
    Auth auth;
    int status;
    const char* code;
};

// 2 MiB of spaces, which is not even JSON, yet the expected code is body_too_large, so the size
// check comes before parsing.
const std::string kHugeBody(2 * 1024 * 1024, ' ');
// Valid JSON with a 300 KiB text. It is refused as item_too_large and not as body_too_large, so
// the item limit lies below the body limit.
const std::string kHugeItem = R"({"base_version":0,"data":{"text":")" + std::string(300 * 1024, 'a') + "\"}}";

// Every refusal the API makes, each with its status, code and message.
const std::vector<ErrorCase> kErrorCases = {
    {"malformed JSON", "POST", "/api/v1/auth/login", R"({"email": )", Auth::None, 400, "invalid_json"},
    {"JSON that is no object", "POST", "/api/v1/auth/login", "[1, 2]", Auth::None, 400, "invalid_json"},
    {"e-mail of the wrong type", "POST", "/api/v1/auth/login", R"({"email": 7, "password": "x"})", Auth::None,
     400, "invalid_field"},
    {"password missing", "POST", "/api/v1/auth/login", R"({"email": "a@b.de"})", Auth::None, 400,
     "invalid_field"},
    {"remember of the wrong type", "POST", "/api/v1/auth/login",
     R"({"email": "a@b.de", "password": "x", "remember": "yes"})", Auth::None, 400, "invalid_field"},
    {"oversized body", "POST", "/api/v1/auth/login", kHugeBody, Auth::None, 413, "body_too_large"},
    {"wrong password", "POST", "/api/v1/auth/login", R"({"email": "alice@example.org", "password": "guess"})",
     Auth::None, 401, "invalid_credentials"},
    {"unknown address", "POST", "/api/v1/auth/login",
     R"({"email": "nobody@example.org", "password": "guess"})", Auth::None, 401, "invalid_credentials"},
    {"sign-up with a bad address", "POST", "/api/v1/auth/register",
     R"({"email": "no-at-sign", "password": "long enough"})", Auth::None, 400, "invalid_email"},
    {"sign-up with a short password", "POST", "/api/v1/auth/register",
     R"({"email": "c@example.org", "password": "short"})", Auth::None, 400, "weak_password"},
    {"sign-up with a taken address", "POST", "/api/v1/auth/register",
     R"({"email": " Alice@Example.org", "password": "long enough"})", Auth::None, 409, "email_taken"},
    {"unknown refresh token", "POST", "/api/v1/auth/refresh", R"({"refresh_token": "made-up"})", Auth::None,
     401, "invalid_token"},
    {"unknown poll token", "POST", "/api/v1/auth/app-login/poll", R"({"poll_token": "made-up"})", Auth::None,
     404, "app_login_unknown"},
    {"profile without token", "GET", "/api/v1/me", "", Auth::None, 401, "unauthorized"},
    {"profile with a forged token", "GET", "/api/v1/me", "", Auth::Forged, 401, "invalid_token"},
    {"logout without token", "POST", "/api/v1/auth/logout", "{}", Auth::None, 401, "unauthorized"},
    {"cloud switch of the wrong type", "PATCH", "/api/v1/me", R"({"cloud_sync": "on"})", Auth::Alice, 400,
     "invalid_field"},
    {"sync list without token", "GET", "/api/v1/sync", "", Auth::None, 401, "unauthorized"},
    {"missing item", "GET", "/api/v1/sync/preset/Missing", "", Auth::Alice, 404, "not_found"},
    {"kind with capitals", "PUT", "/api/v1/sync/Preset/A", R"({"base_version": 0, "data": {}})", Auth::Alice,
     400, "invalid_item"},
    {"name with a control character", "GET", "/api/v1/sync/preset/a%01b", "", Auth::Alice, 400,
     "invalid_item"},
    {"name that is no UTF-8", "GET", "/api/v1/sync/preset/a%FFb", "", Auth::Alice, 400, "invalid_item"},
    {"base version as text", "PUT", "/api/v1/sync/preset/A", R"({"base_version": "0", "data": {}})",
     Auth::Alice, 400, "invalid_field"},
    {"negative base version", "PUT", "/api/v1/sync/preset/A", R"({"base_version": -1, "data": {}})",
     Auth::Alice, 400, "invalid_field"},
    {"item without data", "PUT", "/api/v1/sync/preset/A", R"({"base_version": 0})", Auth::Alice, 400,
     "invalid_field"},
    {"stale base version on a new item", "PUT", "/api/v1/sync/preset/A", R"({"base_version": 3, "data": {}})",
     Auth::Alice, 409, "version_conflict"},
    {"item too large", "PUT", "/api/v1/sync/preset/A", kHugeItem, Auth::Alice, 413, "item_too_large"},
    {"delete without base version", "DELETE", "/api/v1/sync/preset/A", "", Auth::Alice, 400, "invalid_field"},
    {"delete of a missing item", "DELETE", "/api/v1/sync/preset/A?base_version=1", "", Auth::Alice, 404,
     "not_found"},
    {"update check with a bad version", "GET", "/api/v1/updates/check?version=1.2&device=x&channel=stable",
     "", Auth::None, 400, "invalid_version"},
    {"feedback without token", "POST", "/api/v1/feedback", R"({"kind": "idea", "message": "Hallo"})",
     Auth::None, 401, "unauthorized"},
    {"feedback of an unknown kind", "POST", "/api/v1/feedback", R"({"kind": "rant", "message": "Hallo"})",
     Auth::Alice, 400, "invalid_feedback"},
    {"feedback with six stars", "POST", "/api/v1/feedback",
     R"({"kind": "idea", "message": "Hallo", "rating": 6})", Auth::Alice, 400, "invalid_feedback"},
    {"unknown path", "GET", "/api/v1/nothing", "", Auth::None, 404, "not_found"},
};

// Each case runs once without a language header and once with German weighted 0.5 and English (GB)
// 0.9. The expected message is German in the first run and English in the second, so the higher
// weight wins and a regional tag matches its language. The final request checks that the service
// still answers after all the refusals, including the oversized bodies.
TEST_P(ServiceTest, EveryRefusalCarriesStatusCodeAndMessageInTheRequestedLanguage) {
    const std::string alice = signIn(kAlice, kAlicePassword);
    for (const bool english : {false, true}) {
        for (const auto& c : kErrorCases) {
            SCOPED_TRACE(std::string(c.label) + (english ? " (English)" : ""));
            // Only kAlice's real token or the forged text is ever sent. Auth::None sends an empty
            // token.
            const std::string token = c.auth == Auth::Alice ? alice : c.auth == Auth::Forged ? "forged" : "";
            httplib::Headers headers;
            if (english) headers.emplace("Accept-Language", "de;q=0.5, en-GB;q=0.9");
            const Answer answer = service().request(c.method, c.path, c.body, token, headers);
            EXPECT_EQ(answer.status, c.status) << answer.body;
            EXPECT_EQ(answer.json.value("code", ""), c.code);
            const auto& text = errorText(c.code);
            EXPECT_EQ(answer.json.value("message", ""), english ? text.english : text.german);
        }
    }
    EXPECT_EQ(service().request("GET", "/api/v1/me", std::string(), alice).status, 200) << "still serving";
}

TEST_P(ServiceTest, SignUpIsConfirmedThroughTheOutboxLink) {
    // The address is sent padded and in capitals, and signing in with the trimmed lower-case form
    // must work.
    const Answer created =
        service().requestJson("POST", "/api/v1/auth/register",
                              nlohmann::json{{"email", " Carol@Example.org "}, {"password", "carol pass"}});
    ASSERT_EQ(created.status, 201) << created.body;
    const std::string token = signIn("carol@example.org", "carol pass");
    // The default of true in value() makes a missing field fail this check too.
    EXPECT_EQ(service().request("GET", "/api/v1/me", std::string(), token).json.value("email_verified", true),
              false);
    EXPECT_EQ(
        service().request("POST", "/api/v1/auth/resend-verification", std::string(), token).json["sent"],
        true);

    // The outbox is read through the command line as JSON. It holds the sign-up mail and the
    // resent one, in that order.
    const auto mails = nlohmann::json::parse(service().command({"mail", "list", "--json"}).output);
    ASSERT_EQ(mails.size(), 2u) << "the sign-up mail and the one sent again";
    EXPECT_EQ(mails[1]["to"], "carol@example.org");
    const std::string body = mails[1]["body"];
    const std::string prefix = service().baseUrl() + "/e-mail-bestaetigen?token=";
    const auto link = body.find(prefix);
    ASSERT_NE(link, std::string::npos) << body;
    // The path starts after the base URL and runs to the end of the link's line, so the request
    // goes to the path with its token.
    const std::string path = body.substr(link + service().baseUrl().size(),
                                         body.find('\n', link) - link - service().baseUrl().size());
    EXPECT_EQ(service().request("GET", path).status, 200);
    EXPECT_EQ(service().request("GET", path).status, 400) << "a link works once";

    const Answer profile = service().request("GET", "/api/v1/me", std::string(), token);
    // The whole profile is compared, so any extra or missing field fails.
    EXPECT_EQ(profile.json, (nlohmann::json{{"email", "carol@example.org"},
                                            {"email_verified", true},
                                            {"cloud_sync", false},
                                            {"beta_tester", false},
                                            {"totp_enabled", false}}));
    // Once verified, a resend sends nothing.
    EXPECT_EQ(
        service().request("POST", "/api/v1/auth/resend-verification", std::string(), token).json["sent"],
        false);
}

TEST_P(ServiceTest, SecondFactorIsAskedForAndChecked) {
    // Without a one-time code the right password gives mfa_required. A code from 300 seconds ago
    // gives mfa_invalid.
    EXPECT_EQ(login(kBob, kBobPassword).json.value("code", ""), "mfa_required");
    const std::string wrong = *totpCode(kBobTotp, std::time(nullptr) - 300);
    EXPECT_EQ(login(kBob, kBobPassword, wrong).json.value("code", ""), "mfa_invalid");
    // With a wrong password and a valid code, the answer is invalid_credentials rather than an
    // error about the code.
    EXPECT_EQ(login(kBob, "wrong password", *totpCode(kBobTotp, std::time(nullptr))).json.value("code", ""),
              "invalid_credentials");
    // Spaces around the code are accepted.
    const Answer signedIn = login(kBob, kBobPassword, " " + *totpCode(kBobTotp, std::time(nullptr)) + " ");
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    EXPECT_EQ(signedIn.json["user"]["beta_tester"], true);
    EXPECT_EQ(signedIn.json["user"]["totp_enabled"], true);
}

TEST_P(ServiceTest, AOneTimeCodeIsAcceptedOnlyOnce) {
    const std::string code = *totpCode(kBobTotp, std::time(nullptr));
    ASSERT_EQ(login(kBob, kBobPassword, code).status, 200);
    const Answer replayed = login(kBob, kBobPassword, code);
    EXPECT_EQ(replayed.status, 401);
    EXPECT_EQ(replayed.json.value("code", ""), "mfa_invalid");
    // The code for the next 30-second step is taken, so the replay check does not block later
    // codes.
    EXPECT_EQ(login(kBob, kBobPassword, *totpCode(kBobTotp, std::time(nullptr) + 30)).status, 200)
        << "the next step's code still works";
}

// One limited endpoint and how many requests it allows.
struct LimitCase {
    const char* label;
    const char* path;
    int allowed;  // requests per client address in 15 minutes
};

// Requests that cost the service a mail or a row are limited per client address.
TEST_P(ServiceTest, SignUpsMailsAndBrowserSignInsAreLimitedPerClient) {
    // Every request carries kAlice's token. Marking all users unverified gives resend-verification
    // a mail to send each time.
    const std::string alice = signIn(kAlice, kAlicePassword);
    service().execute("UPDATE users SET email_verified = 0");
    const std::vector<LimitCase> cases = {{"sign-up", "/api/v1/auth/register", 10},
                                          {"resend verification", "/api/v1/auth/resend-verification", 5},
                                          {"browser sign-in start", "/api/v1/auth/app-login/start", 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each request uses a new address, so sign-ups never meet email_taken. Endpoints that do
        // not expect these fields get them too.
        const auto send = [&](int n) {
            return service().requestJson(
                "POST", c.path,
                {{"email", "new" + std::to_string(n) + "@example.org"}, {"password", "long enough"}}, alice);
        };
        // Each endpoint has its own counter: after 10 sign-ups, the browser start still allows its
        // full 20.
        for (int n = 0; n < c.allowed; ++n) ASSERT_LT(send(n).status, 300) << n;
        const Answer refused = send(c.allowed);
        EXPECT_EQ(refused.status, 429);
        EXPECT_EQ(refused.json.value("code", ""), "rate_limited");
    }
    // Moves every recorded attempt 901 seconds into the past, one second beyond fifteen minutes.
    service().execute("UPDATE login_failures SET at = at - 901");
    EXPECT_EQ(service().requestJson("POST", "/api/v1/auth/app-login/start", nlohmann::json::object()).status,
              200)
        << "fifteen minutes later";
}

TEST_P(ServiceTest, TenFailedSignInsLockTheAddressAndTheClient) {
    // Ten wrong passwords in a row. The eleventh attempt is refused even with the right password.
    for (int attempt = 0; attempt < 10; ++attempt)
        ASSERT_EQ(login(kAlice, "wrong " + std::to_string(attempt)).status, 401);
    const Answer locked = login(kAlice, kAlicePassword);
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.json.value("code", ""), "rate_limited");
    // kBob's correct password is refused as well, so the lock counts per client address, not only
    // per account.
    EXPECT_EQ(login(kBob, kBobPassword).status, 429) << "the same client address is locked too";

    // Fifteen minutes later the lock is over.
    service().execute("UPDATE login_failures SET at = at - 901");
    EXPECT_EQ(login(kAlice, kAlicePassword).status, 200);
}

// A refresh returns a new refresh token, and the old one stops working.
TEST_P(ServiceTest, RefreshTokensRotateAndAReusedOneEndsTheSignIn) {
    const Answer first = login(kAlice, kAlicePassword);
    const std::string oldRefresh = first.json["refresh_token"];
    const Answer renewed =
        service().requestJson("POST", "/api/v1/auth/refresh", nlohmann::json{{"refresh_token", oldRefresh}});
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    EXPECT_NE(renewed.json["refresh_token"], oldRefresh);
    EXPECT_EQ(service().request("GET", "/api/v1/me", std::string(), renewed.json["access_token"]).status,
              200);

    const Answer reused =
        service().requestJson("POST", "/api/v1/auth/refresh", nlohmann::json{{"refresh_token", oldRefresh}});
    // Presenting a used refresh token gives token_reused and also ends the renewed refresh and
    // access tokens of that sign-in.
    EXPECT_EQ(reused.status, 401);
    EXPECT_EQ(reused.json.value("code", ""), "token_reused");
    EXPECT_EQ(service()
                  .requestJson("POST", "/api/v1/auth/refresh",
                               nlohmann::json{{"refresh_token", renewed.json["refresh_token"]}})
                  .status,
              401);
    EXPECT_EQ(service().request("GET", "/api/v1/me", std::string(), renewed.json["access_token"]).status,
              401);
    // A separate sign-in of the same user still works.
    EXPECT_EQ(service().request("GET", "/api/v1/me", std::string(), signIn(kAlice, kAlicePassword)).status,
              200)
        << "other sign-ins go on";
}

TEST_P(ServiceTest, AnExpiredAccessTokenIsRefusedAndRenewedByTheRefreshToken) {
    const Answer signedIn = login(kAlice, kAlicePassword);
    // Access tokens last 900 seconds.
    EXPECT_EQ(signedIn.json["expires_in"], 900);
    // Expiring every access token in the database stands in for waiting. The refresh token still
    // renews the sign-in.
    service().execute("UPDATE access_tokens SET expires = 0");
    const Answer expired =
        service().request("GET", "/api/v1/me", std::string(), signedIn.json["access_token"]);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.json.value("code", ""), "token_expired");
    const Answer renewed = service().requestJson(
        "POST", "/api/v1/auth/refresh", nlohmann::json{{"refresh_token", signedIn.json["refresh_token"]}});
    EXPECT_EQ(service().request("GET", "/api/v1/me", std::string(), renewed.json["access_token"]).status,
              200);
}

// Logging out with the access token also ends the refresh token of that sign-in.
TEST_P(ServiceTest, LogoutEndsBothTokens) {
    const Answer signedIn = login(kAlice, kAlicePassword);
    EXPECT_EQ(service().request("POST", "/api/v1/auth/logout", "{}", signedIn.json["access_token"]).status,
              200);
    EXPECT_EQ(service().request("GET", "/api/v1/me", std::string(), signedIn.json["access_token"]).status,
              401);
    EXPECT_EQ(service()
                  .requestJson("POST", "/api/v1/auth/refresh",
                               nlohmann::json{{"refresh_token", signedIn.json["refresh_token"]}})
                  .status,
              401);
}

// The switch is stored per user: kBob's profile, signed in with his one-time code, still shows it
// off.
TEST_P(ServiceTest, ProfileCloudSwitchIsStored) {
    const std::string token = signIn(kAlice, kAlicePassword);
    const Answer patched =
        service().requestJson("PATCH", "/api/v1/me", nlohmann::json{{"cloud_sync", true}}, token);
    ASSERT_EQ(patched.status, 200) << patched.body;
    EXPECT_EQ(patched.json["cloud_sync"], true);
    EXPECT_EQ(service().request("GET", "/api/v1/me", std::string(), token).json["cloud_sync"], true);
    EXPECT_EQ(service()
                  .request("GET", "/api/v1/me", std::string(),
                           signIn(kBob, kBobPassword, *totpCode(kBobTotp, std::time(nullptr))))
                  .json["cloud_sync"],
              false);
}

TEST_P(ServiceTest, BrowserSignInIsPendingUntilConfirmedAndTakenOnce) {
    const Answer started = service().requestJson("POST", "/api/v1/auth/app-login/start",
                                                 nlohmann::json{{"device_name", "Studio-PC"}});
    ASSERT_EQ(started.status, 200) << started.body;
    EXPECT_EQ(started.json["url"], service().baseUrl() + "/app-anmeldung");
    const std::string code = started.json["user_code"];
    // Two groups of four characters. The alphabet leaves out I, O, 0 and 1.
    EXPECT_TRUE(std::regex_match(code, std::regex("[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}"))) << code;
    const nlohmann::json poll = {{"poll_token", started.json["poll_token"]}};
    EXPECT_EQ(service().requestJson("POST", "/api/v1/auth/app-login/poll", poll).json["status"], "pending");

    // The confirmation the website's page makes for the signed-in user.
    Store store = service().openStore();
    ASSERT_TRUE(store.confirmAppLogin(code, store.userByEmail(kAlice)->id, std::time(nullptr)));
    const Answer ok = service().requestJson("POST", "/api/v1/auth/app-login/poll", poll);
    ASSERT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(ok.json["status"], "ok");
    EXPECT_EQ(ok.json["user"]["email"], kAlice);
    EXPECT_EQ(service().request("GET", "/api/v1/me", std::string(), ok.json["access_token"]).status, 200);
    // After the tokens have been handed out once, a further poll gives app_login_expired.
    EXPECT_EQ(service().requestJson("POST", "/api/v1/auth/app-login/poll", poll).json.value("code", ""),
              "app_login_expired")
        << "the tokens are handed out once";

    const Answer late =
        service().requestJson("POST", "/api/v1/auth/app-login/start", nlohmann::json::object());
    // Moves the expiry of the new attempt back 601 seconds, so polling it answers 410.
    service().execute("UPDATE app_logins SET expires = expires - 601");
    EXPECT_EQ(service()
                  .requestJson("POST", "/api/v1/auth/app-login/poll",
                               nlohmann::json{{"poll_token", late.json["poll_token"]}})
                  .status,
              410)
        << "ten minutes later the attempt is over";
}

// Every test runs against SQLite and PostgreSQL, and backendName names each instance.
INSTANTIATE_TEST_SUITE_P(Backends, ServiceTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

}  // namespace
}  // namespace vmp::service::test
