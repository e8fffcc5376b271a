/*
 * Checks that writes survive a hard kill. Several threads write new sync items as fast as they
 * can, and each thread records a name once the service answers 200. The service is killed in the
 * middle of this burst. After a restart, every recorded name must be listed, and on SQLite the
 * integrity check must pass as well. A mutex guards the shared set of names, and the atomic flag
 * stops the writers.
 */
#include "ServiceTestFixture.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace vmp::service::test {
namespace {

constexpr int kWriters = 4;

TEST_P(ServiceTest, EveryAcknowledgedWriteSurvivesAKilledService) {
    const std::string token = signIn(kAlice, kAlicePassword);
    std::mutex mutex;
    std::set<std::string> acknowledged;
    std::atomic<bool> killed{false};
    std::vector<std::thread> writers;
    for (int writer = 0; writer < kWriters; ++writer)
        writers.emplace_back([&, writer] {
            // Each name is new, so base_version 0 never conflicts; only a failure, such as the
            // killed service, ends the loop.
            for (int n = 0; !killed; ++n) {
                const std::string name = "w" + std::to_string(writer) + "-" + std::to_string(n);
                const Answer answer =
                    service().requestJson("PUT", "/api/v1/sync/preset/" + name,
                                          nlohmann::json{{"base_version", 0}, {"data", {{"n", n}}}}, token);
                if (answer.status != 200) return;
                std::lock_guard lock(mutex);
                // A name is recorded only after its 200 arrives, so a write that was committed but
                // never answered need not exist; the check below accepts extra stored names.
                acknowledged.insert(name);
            }
        });
    // Killed in the middle of the burst, however slow the machine is today.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto acknowledgedCount = [&] {
        std::lock_guard lock(mutex);
        return acknowledged.size();
    };
    // Waits for 20 acknowledgements or 30 seconds. The assertion below only needs more than 10, so
    // a slow run that reached 15 still passes.
    while (acknowledgedCount() < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    service().kill();
    // The flag is set after the kill, so a writer in the middle of a request gets the failed
    // answer and returns.
    killed = true;
    for (auto& thread : writers) thread.join();
    ASSERT_GT(acknowledged.size(), 10u) << "the burst was under way";

    if (GetParam() == Backend::Sqlite) {
        // Runs before the restart, on the store exactly as the killed process left it.
        const auto check = service().execute("PRAGMA integrity_check");
        ASSERT_EQ(check.size(), 1u);
        EXPECT_EQ(check[0][0].value_or(""), "ok");
    }
    ASSERT_TRUE(service().start());
    const Answer list = service().request("GET", "/api/v1/sync", std::string(), token);
    ASSERT_EQ(list.status, 200) << list.body;
    std::set<std::string> stored;
    for (const auto& item : list.json["items"]) stored.insert(item["name"].get<std::string>());
    for (const auto& name : acknowledged)
        EXPECT_EQ(stored.count(name), 1u) << name << " was acknowledged but is gone";
}

}  // namespace
}  // namespace vmp::service::test
