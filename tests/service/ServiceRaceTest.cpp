/*
 * Runs two service processes on one store and sends concurrent writes to the same item through
 * both of them, checking versioned writes across processes. The fixture starts the second process
 * after the base fixture and signs in once. Even-numbered clients go to the first process and
 * odd-numbered ones to the second. race releases all client threads together. One test requires
 * exactly one winner per base version; the other has writers re-read and retry until each write
 * lands with its own version.
 */
#include "ServiceTestFixture.h"

#include <atomic>
#include <set>
#include <thread>

namespace vmp::service::test {
namespace {

constexpr const char* kItem = "/api/v1/sync/preset/Shared";
constexpr int kClients = 8;
constexpr int kWritesPerClient = 5;

// Two service processes on one store, clients split between them.
class ServiceRaceTest : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Skips the second process if the base fixture already failed, since that process opens
        // the same store.
        if (HasFatalFailure()) return;
        second_ = service().sameStore();
        ASSERT_TRUE(second_->start());
        token_ = signIn(kAlice, kAlicePassword);
    }

    // Client 0 uses the first process and client 1 the second, so winner + 1 below always lands on
    // the other process.
    const ServiceUnderTest& process(int client) { return client % 2 == 0 ? service() : *second_; }

    Answer put(int client, long long baseVersion, int sequence) {
        const nlohmann::json body = {{"base_version", baseVersion},
                                     {"data", {{"client", client}, {"sequence", sequence}}},
                                     {"device_name", "PC-" + std::to_string(client)}};
        return process(client).requestJson("PUT", kItem, body, token_);
    }

    // Runs body(client) on every client at the same moment.
    template <class Body>
    void race(Body body) {
        std::atomic<bool> go{false};
        std::vector<std::thread> clients;
        for (int client = 0; client < kClients; ++client)
            clients.emplace_back([&, client] {
                while (!go) std::this_thread::yield();
                body(client);
            });
        go = true;
        for (auto& thread : clients) thread.join();
    }

    std::unique_ptr<ServiceUnderTest> second_;
    std::string token_;
};

TEST_P(ServiceRaceTest, OfWritersOnTheSameBaseVersionExactlyOneWins) {
    // Creates the item at version 1 so that the first round's base matches.
    ASSERT_EQ(put(0, 0, 0).status, 200);
    for (long long base = 1; base <= 5; ++base) {
        std::vector<Answer> answers(kClients);
        race([&](int client) { answers[client] = put(client, base, static_cast<int>(base)); });
        int winners = 0;
        int winner = -1;
        for (int client = 0; client < kClients; ++client) {
            SCOPED_TRACE("client " + std::to_string(client) + ": " + answers[client].body);
            EXPECT_TRUE(answers[client].status == 200 || answers[client].status == 409);
            // Both the winner's 200 and each loser's 409 carry base + 1, the version after the
            // winning write.
            EXPECT_EQ(answers[client].json.value("version", -1LL), base + 1);
            if (answers[client].status == 200) ++winners, winner = client;
        }
        // Each round leaves the item at base + 1, which is the next round's base.
        ASSERT_EQ(winners, 1) << "round " << base;
        EXPECT_EQ(process(winner + 1).request("GET", kItem, std::string(), token_).json["data"]["client"],
                  winner)
            << "the winner's data, seen through the other process";
    }
}

TEST_P(ServiceRaceTest, RetryingWritersLoseNoUpdate) {
    ASSERT_EQ(put(0, 0, 0).status, 200);
    std::vector<std::vector<long long>> versions(kClients);
    race([&](int client) {
        for (int sequence = 0; sequence < kWritesPerClient;) {
            const Answer current = process(client).request("GET", "/api/v1/sync", std::string(), token_);
            // Takes the first listed item, relying on the shared item being the only one.
            const long long base = current.json["items"][0]["version"];
            const Answer written = put(client, base, sequence);
            if (written.status == 200) {
                versions[client].push_back(written.json["version"]);
                ++sequence;
            } else if (written.status != 409) {
                ADD_FAILURE() << written.body;
                return;
            }
        }
    });
    std::set<long long> all;
    for (const auto& list : versions) all.insert(list.begin(), list.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kClients * kWritesPerClient))
        << "every acknowledged write has its own version";
    // Starting from version 1, the 8 × 5 = 40 acknowledged writes must take every version from 2
    // to 41, with no gaps and no repeats.
    EXPECT_EQ(*all.begin(), 2);
    EXPECT_EQ(*all.rbegin(), 1 + kClients * kWritesPerClient);
}

// Instantiated separately because ServiceRaceTest is its own fixture; backendName names each
// instance.
INSTANTIATE_TEST_SUITE_P(Backends, ServiceRaceTest, testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendName);

}  // namespace
}  // namespace vmp::service::test
