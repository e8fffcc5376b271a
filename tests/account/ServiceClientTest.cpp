/*
 * Checks the HTTP client helpers: how the base URL is taken from settings, which URLs a request
 * may go to, how a response maps to a German error text and a code, and how requests are framed.
 * The framing tests run against a ScriptedHttpServer on loopback and read back what it recorded,
 * so they see headers and bodies as actually sent. The last test checks how service timestamps are
 * formatted.
 */
#include "account/ServiceClient.h"

#include "ScriptedHttpServer.h"

#include <gtest/gtest.h>

namespace vmp {
namespace {

using test::ScriptedHttpServer;

// Blanks around the override are trimmed and every trailing slash is dropped ("velmora//" becomes
// "velmora"); an empty or blank value falls back to kDefaultServiceUrl.
TEST(ServiceClient, BaseUrlIsTheTrimmedOverrideWithoutTrailingSlashesOrTheDefault) {
    juce::PropertySet settings;
    EXPECT_EQ(baseUrl(settings), kDefaultServiceUrl);
    settings.setValue("serverUrl", "  https://example.org/velmora//  ");
    EXPECT_EQ(baseUrl(settings), "https://example.org/velmora");
    settings.setValue("serverUrl", "   ");
    EXPECT_EQ(baseUrl(settings), kDefaultServiceUrl);
}

TEST(ServiceClient, OnlyHttpsOrPlainHttpToThisMachineLeavesTheMachine) {
    struct Case {
        const char* url;
        bool safe;
    };
    const Case cases[] = {{"https://example.org/api", true},      {"http://127.0.0.1:8080/api", true},
                          {"http://localhost/api", true},         {"http://localhost", true},
                          {"http://example.org/api", false},      {"http://localhost.example.org/", false},
                          {"http://127.0.0.1.example.org/", false}, {"ftp://example.org/", false},
                          {"HTTP://example.org/", false},         {"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(isSafeServiceUrl(c.url), c.safe) << c.url;
        if (c.safe) continue;
        // A refused URL gives status 0 and a fixed error text instead of a connection attempt.
        const HttpResponse response = performRequest("GET", c.url, {}, "secret");
        EXPECT_EQ(response.status, 0) << c.url;
        EXPECT_EQ(response.error, "unsichere Serveradresse") << c.url;
    }
}

TEST(ServiceClient, ErrorTextsFollowTheStatusAndTheServicesMessage) {
    juce::var withMessage;
    juce::JSON::parse(R"({"message": "E-Mail fehlt.", "code": "invalid_email"})", withMessage);
    juce::var emptyMessage;
    juce::JSON::parse(R"({"message": "", "code": "x"})", emptyMessage);
    struct Case {
        HttpResponse response;
        const char* message;
        const char* code;
    };
    // Status 0 maps to the "offline" code and a no-connection text, with the transport error
    // appended in brackets when there is one. 503 has its own text. Otherwise the service's
    // message is used when it is not empty, else "Fehler" and the status, while the code is read
    // from the body either way.
    const Case cases[] = {
        {{0, {}, "Verbindung fehlgeschlagen"},
         "Keine Verbindung zum Server. Prüfe deine Internetverbindung. (Verbindung fehlgeschlagen)", "offline"},
        {{0, {}, {}}, "Keine Verbindung zum Server. Prüfe deine Internetverbindung.", "offline"},
        {{400, withMessage, {}}, "E-Mail fehlt.", "invalid_email"},
        {{404, {}, {}}, "Fehler 404", ""},
        {{409, emptyMessage, {}}, "Fehler 409", "x"},
        {{503, {}, {}}, "Der Server ist gerade nicht erreichbar. Bitte später erneut versuchen.", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorMessage(c.response), juce::String::fromUTF8(c.message)) << c.response.status;
        EXPECT_EQ(errorCode(c.response), c.code) << c.response.status;
    }
}

TEST(ServiceClient, BodyAndContentTypeOnlyForMethodsThatSendOne) {
    ScriptedHttpServer server;
    server.script({{200, "{}"}, {200, "{}"}, {200, "{}"}, {200, "{}"}});
    const juce::var body(new juce::DynamicObject());
    body.getDynamicObject()->setProperty("cloud_sync", true);
    // GET is given a body here, but received[0] is expected to have none.
    performRequest("GET", server.url() + "/api/v1/me", body, "tok");
    performRequest("DELETE", server.url() + "/api/v1/sync/preset/A?base_version=3", {}, "tok");
    performRequest("PATCH", server.url() + "/api/v1/me", body, "tok");
    performRequest("POST", server.url() + "/api/v1/auth/logout", {}, "");
    const auto received = server.received();
    ASSERT_EQ(received.size(), 4u);
    // Entries 0 and 1 are the GET and the DELETE: neither carries a body or Content-Type, and both
    // send the token as a Bearer header.
    for (int i : {0, 1}) {
        EXPECT_TRUE(received[i].body.empty()) << received[i].method;
        EXPECT_FALSE(received[i].headers.count("Content-Type")) << received[i].method;
        EXPECT_EQ(received[i].headers.find("Authorization")->second, "Bearer tok");
    }
    EXPECT_EQ(received[1].method, "DELETE");
    EXPECT_EQ(received[2].method, "PATCH");
    EXPECT_EQ(received[2].body, R"({"cloud_sync": true})");
    // A POST with no body still sends "{}" as JSON, and an empty token sends no Authorization
    // header at all.
    EXPECT_EQ(received[3].body, "{}");
    EXPECT_EQ(received[3].headers.find("Content-Type")->second, "application/json");
    EXPECT_FALSE(received[3].headers.count("Authorization"));
    EXPECT_EQ(received[3].headers.find("User-Agent")->second, "VelmoraPro/1.1.0");
    EXPECT_EQ(received[3].headers.find("Accept")->second, "application/json");
}

TEST(ServiceClient, ErrorAnswersKeepTheirStatusAndBodyAndRedirectsAreNotFollowed) {
    ScriptedHttpServer server;
    // Replies are consumed in order, one per request: 503, 400 with a message, a 302, and a 200
    // whose body is not JSON.
    server.script({{503, {}}, {400, R"({"message": "Passwort zu kurz.", "code": "weak_password"})"},
                   {302, {}}, {200, "not json"}});
    const HttpResponse unavailable = performRequest("GET", server.url() + "/a", {}, {});
    EXPECT_EQ(unavailable.status, 503);
    EXPECT_TRUE(unavailable.json.isVoid());
    const HttpResponse refused = performRequest("POST", server.url() + "/b", {}, {});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(errorMessage(refused), "Passwort zu kurz.");
    // The 302 comes back as it is; four requests in all show that no redirect was followed.
    EXPECT_EQ(performRequest("GET", server.url() + "/c", {}, {}).status, 302);
    const HttpResponse garbled = performRequest("GET", server.url() + "/d", {}, {});
    EXPECT_EQ(garbled.status, 200);
    EXPECT_TRUE(garbled.json.isVoid());
    EXPECT_EQ(server.received().size(), 4u);
}

// The server is destroyed at the end of the block, so its port no longer has a listener; the
// request is given a 2000 ms timeout.
TEST(ServiceClient, NoListenerGivesStatusZeroWithTheConnectionError) {
    std::string closedUrl;
    {
        ScriptedHttpServer server;
        closedUrl = server.url();
    }
    const HttpResponse response = performRequest("GET", closedUrl + "/api/v1/me", {}, {}, 2000);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, "Verbindung fehlgeschlagen");
    EXPECT_EQ(errorCode(response), "offline");
}

TEST(ServiceClient, ServiceDatesAreLocalTimeInTheGermanPattern) {
    const juce::Time local(2026, 11, 13, 9, 5);  // months count from 0
    // Month 11 counted from 0 is December, so the local time 9:05 on the 13th shows as "13.12.2026
    // 09:05".
    EXPECT_EQ(formatServiceDate(local.toMilliseconds() / 1000), "13.12.2026 09:05");
}

}  // namespace
}  // namespace vmp
