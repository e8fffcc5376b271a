/*
 * Exercises the sync item API over HTTP. It covers versioned writes with conflict detection,
 * deletions that leave tombstones, isolation between users, the store's limit on live items, and
 * feedback read back through the command line. Most tests sign in through the fixture, send JSON
 * requests and check status codes and the version each answer reports. ItemCountIsLimited calls
 * Store directly instead.
 */
#include "ServiceTestFixture.h"

#include "service/Totp.h"

#include <ctime>

namespace vmp::service::test {
namespace {

// A name with a blank, an umlaut and a "%" travels URL-escaped.
constexpr const char* kItemPath = "/api/v1/sync/preset/Podcast%20Stimme%20%C3%A4%2550";

nlohmann::json put(long long baseVersion, const nlohmann::json& data) {
    // Body for a PUT: the version the writer last saw, the new data and the device name.
    return {{"base_version", baseVersion}, {"data", data}, {"device_name", "Test-PC"}};
}

TEST_P(ServiceTest, ItemVersionsConflictsAndTombstones) {
    const std::string token = signIn(kAlice, kAlicePassword);
    // The name equals the escaped item path once that path is decoded.
    const nlohmann::json first = {{"name", "Podcast Stimme ä%50"}, {"gain", 1.5}};
    const nlohmann::json second = {{"name", "Podcast Stimme ä%50"}, {"gain", -2}};
    struct Step {
        const char* label;
        const char* method;
        std::string path;
        nlohmann::json body;
        int status;
        long long version;  // the answer's "version" (also on a conflict)
    };
    const std::string path = kItemPath;
    // Trace of versions: 0 becomes 1; a stale 0 conflicts and reports 1; 1 becomes 2; a delete on
    // 1 conflicts; a delete on 2 leaves tombstone 3; a write on 2 conflicts; a write on 3 revives
    // the item at 4.
    const std::vector<Step> steps = {
        {"new item", "PUT", path, put(0, first), 200, 1},
        {"second device still on 0", "PUT", path, put(0, second), 409, 1},
        {"change on the current version", "PUT", path, put(1, second), 200, 2},
        {"delete on an old version", "DELETE", path + "?base_version=1&device_name=Test-PC", {}, 409, 2},
        {"delete on the current version", "DELETE", path + "?base_version=2&device_name=Test-PC", {}, 200, 3},
        {"write back on the version before the deletion", "PUT", path, put(2, first), 409, 3},
        {"write back on the tombstone's version", "PUT", path, put(3, first), 200, 4},
    };
    std::vector<nlohmann::json> listed;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        const Answer answer =
            service().request(step.method, step.path, step.body.is_null() ? "" : step.body.dump(), token);
        EXPECT_EQ(answer.status, step.status) << answer.body;
        EXPECT_EQ(answer.json.value("version", -1LL), step.version);
        // The list is taken after every step, so listed[4] is the state after the deletion and
        // listed[6] the state after the write-back.
        listed.push_back(service().request("GET", "/api/v1/sync", std::string(), token).json["items"]);
    }
    const nlohmann::json tombstone = {
        {"kind", "preset"}, {"name", "Podcast Stimme ä%50"}, {"version", 3}, {"deleted", true}};
    // The tombstone keeps kind, name and version and is flagged as deleted; it has no data.
    EXPECT_EQ(listed[4], nlohmann::json::array({tombstone}));
    EXPECT_EQ(listed[6][0]["deleted"], false);
    // The revived item holds the data of the last write, not the data from before the deletion.
    EXPECT_EQ(service().request("GET", path, std::string(), token).json["data"], first);
}

TEST_P(ServiceTest, AnotherUsersItemsAreInvisible) {
    const std::string alice = signIn(kAlice, kAlicePassword);
    // Bob's sign-in needs a TOTP code computed from his secret for the current time.
    const std::string bob = signIn(kBob, kBobPassword, *totpCode(kBobTotp, std::time(nullptr)));
    ASSERT_EQ(
        service().requestJson("PUT", "/api/v1/sync/settings/main", put(0, {{"uiMode", 2}}), alice).status,
        200);
    EXPECT_EQ(service().request("GET", "/api/v1/sync", std::string(), bob).json["items"],
              nlohmann::json::array());
    // Alice's item is reported as not found to Bob, for reads and deletes alike.
    EXPECT_EQ(service().request("GET", "/api/v1/sync/settings/main", std::string(), bob).status, 404);
    EXPECT_EQ(
        service().request("DELETE", "/api/v1/sync/settings/main?base_version=1", std::string(), bob).status,
        404);
    const Answer own =
        service().requestJson("PUT", "/api/v1/sync/settings/main", put(0, {{"uiMode", 0}}), bob);
    // Version 1 shows that Bob's item starts fresh instead of building on Alice's.
    EXPECT_EQ(own.json["version"], 1) << "bob's item of the same key is his own";
    EXPECT_EQ(
        service().request("GET", "/api/v1/sync/settings/main", std::string(), alice).json["data"]["uiMode"],
        2);
}

TEST_P(ServiceTest, ItemCountIsLimited) {
    Store store = service().openStore();
    const long long alice = store.userByEmail(kAlice)->id;
    // Writes the named item at the given base directly through the store. With the arguments used
    // here, the outcomes below show room for two live items.
    const auto write = [&](const char* name, long long base) {
        return store.putItem(alice, {"preset", name, 0, false}, base, "{}", "Test-PC", 1, 2).outcome;
    };
    EXPECT_EQ(write("a", 0), WriteOutcome::Written);
    EXPECT_EQ(write("b", 0), WriteOutcome::Written);
    // A third new item is refused.
    EXPECT_EQ(write("c", 0), WriteOutcome::LimitReached);
    EXPECT_EQ(write("a", 1), WriteOutcome::Written) << "changing an item needs no room";
    ASSERT_EQ(store.deleteItem(alice, {"preset", "b", 0, false}, 1, "Test-PC", 1).outcome,
              WriteOutcome::Written);
    // After b becomes a tombstone, only a is live, so c fits.
    EXPECT_EQ(write("c", 0), WriteOutcome::Written) << "a tombstone takes no room";
}

TEST_P(ServiceTest, FeedbackIsStoredWithItsDetails) {
    const std::string token = signIn(kAlice, kAlicePassword);
    const nlohmann::json feedback = {{"kind", "bug"},
                                     {"message", "Knackt beim Umschalten"},
                                     {"rating", 3},
                                     {"app_version", "1.1.0"},
                                     {"os_info", "Windows 10"}};
    const Answer sent = service().requestJson("POST", "/api/v1/feedback", feedback, token);
    EXPECT_EQ(sent.status, 201) << sent.body;
    // Reads the feedback back through the command line rather than through the API.
    const auto listed = nlohmann::json::parse(service().command({"feedback", "list", "--json"}).output);
    ASSERT_EQ(listed.size(), 1u);
    nlohmann::json expected = feedback;
    expected["email"] = kAlice;
    // The service sets the creation time, so it is copied from the listing. Every other field must
    // match exactly, plus Alice's email.
    expected["created"] = listed[0]["created"];
    EXPECT_EQ(listed[0], expected);
}

}  // namespace
}  // namespace vmp::service::test
