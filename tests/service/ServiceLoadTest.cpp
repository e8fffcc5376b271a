/*
 * Measures the throughput and latency of one service under fifty concurrent clients, then checks
 * that no acknowledged update was lost. All clients sign in as the same user, but each owns its
 * own item. Each client thread runs runClient, signs in, increments ready and then waits for go.
 * The test sets the shared end time only after every client is ready, and then releases them. One
 * ClientResult per client collects latencies and errors; these are merged, sorted and printed as a
 * rate and percentiles, and the stored items are compared with the counts of acknowledged writes.
 */
#include "ServiceTestFixture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vmp::service::test {
namespace {

constexpr int kClients = 50;
constexpr int kRequestsPerSignIn = 30;

// Seconds of load: short in CI, longer for the figures
// (VMP_SERVICE_LOAD_SECONDS=30).
int loadSeconds() {
    const char* value = std::getenv("VMP_SERVICE_LOAD_SECONDS");
    // Unset gives 3 seconds; a value that atoi reads as 0 or less, such as "abc", is raised to 1.
    return value != nullptr ? std::max(1, std::atoi(value)) : 3;
}

struct ClientResult {
    // One entry per timed request; sign-ins after the first are included.
    std::vector<double> latenciesMs;
    int errors = 0;
    // PUTs answered with 200; the final checks expect the stored version and data to follow from
    // this count.
    long long acknowledgedPuts = 0;
};

// One client: signs in, then lists, reads and writes its own item, signing
// in again now and then, until the time is up. The first sign-in comes before
// the clock starts, so the window measures steady traffic rather than fifty
// password hashes at once.
ClientResult runClient(const ServiceUnderTest& service, int client, const std::atomic<bool>& go,
                       const std::chrono::steady_clock::time_point& end, const std::string& email,
                       const std::string& password, std::atomic<int>& ready) {
    ClientResult result;
    const std::string path = "/api/v1/sync/preset/load-" + std::to_string(client);
    std::string token;
    // Version of the client's item after its last acknowledged PUT. Starting at 0 creates the item
    // on the first write, and each later PUT must name the current version.
    long long version = 0;
    const auto timed = [&](auto request, int expected) {
        const auto start = std::chrono::steady_clock::now();
        Answer answer = request();
        result.latenciesMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        // Every unexpected status is counted, but only the first two per client are reported, so a
        // broken run does not flood the log.
        if (answer.status != expected && ++result.errors <= 2)
            ADD_FAILURE() << "client " << client << ": " << answer.status << " " << answer.body;
        return answer;
    };
    const auto signIn = [&] {
        return service.requestJson("POST", "/api/v1/auth/login",
                                   nlohmann::json{{"email", email}, {"password", password}});
    };
    const Answer first = signIn();
    if (first.status != 200)
        ADD_FAILURE() << "client " << client << " sign-in: " << first.status << " " << first.body;
    // A failed first sign-in leaves an empty token, so the later requests fail and are counted as
    // errors instead of stopping the client.
    token = first.status == 200 ? first.json.value("access_token", "") : "";
    ++ready;
    // Sleeping, not spinning: fifty spinning threads would starve the service.
    while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
        // Signs in again on iterations 30, 60 and so on, and times that sign-in with the rest.
        if (n > 0 && n % kRequestsPerSignIn == 0) {
            const Answer again = timed(signIn, 200);
            if (again.status == 200) token = again.json.value("access_token", "");
        }
        timed([&] { return service.request("GET", "/api/v1/sync", std::string(), token); }, 200);
        const Answer written = timed(
            [&] {
                return service.requestJson(
                    "PUT", path, nlohmann::json{{"base_version", version}, {"data", {{"n", n}}}}, token);
            },
            200);
        if (written.status == 200) {
            // If a PUT fails, version stays the same and the next PUT tries the same base again.
            version = written.json["version"];
            ++result.acknowledgedPuts;
        }
        timed([&] { return service.request("GET", path, std::string(), token); }, 200);
    }
    return result;
}

TEST_P(ServiceTest, FiftyClientsUnderLoadGetNoErrorAndLoseNoUpdate) {
    std::atomic<bool> go{false};
    std::atomic<int> ready{0};
    std::chrono::steady_clock::time_point end;
    // Each thread writes only its own slot, and the main thread reads the slots only after join.
    std::vector<ClientResult> results(kClients);
    std::vector<std::thread> clients;
    for (int client = 0; client < kClients; ++client)
        clients.emplace_back([&, client] {
            results[client] = runClient(service(), client, go, end, kAlice, kAlicePassword, ready);
        });
    while (ready < kClients) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto start = std::chrono::steady_clock::now();
    end = start + std::chrono::seconds(loadSeconds());
    go = true;
    for (auto& thread : clients) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::vector<double> latencies;
    int errors = 0;
    for (const auto& result : results) {
        latencies.insert(latencies.end(), result.latenciesMs.begin(), result.latenciesMs.end());
        errors += result.errors;
    }
    std::sort(latencies.begin(), latencies.end());
    const auto percentile = [&](double p) {
        // The index is p times (count − 1), truncated. With 1000 latencies, p99 is 0.99 × 999 =
        // 989.01, which gives element 989.
        return latencies[static_cast<size_t>(p * static_cast<double>(latencies.size() - 1))];
    };
    std::cout << (GetParam() == Backend::Sqlite ? "SQLite" : "PostgreSQL") << ": " << latencies.size()
              << " requests in " << seconds << " s = " << static_cast<double>(latencies.size()) / seconds
              << " per second, p50 " << percentile(0.5) << " ms, p99 " << percentile(0.99) << " ms, errors "
              << errors << '\n';
    EXPECT_EQ(errors, 0);

    const std::string token = signIn(kAlice, kAlicePassword);
    for (int client = 0; client < kClients; ++client) {
        const Answer item = service().request("GET", "/api/v1/sync/preset/load-" + std::to_string(client),
                                              std::string(), token);
        ASSERT_EQ(item.status, 200) << item.body;
        // n starts at 0 and every iteration writes n, so with no failed PUT the stored n is one
        // less than the acknowledged count. For example, writes with n = 0, 1, 2 give 3
        // acknowledged PUTs and a stored n of 2.
        EXPECT_EQ(item.json["data"]["n"].get<long long>() + 1, results[client].acknowledgedPuts)
            << "the last acknowledged write of client " << client << " is the stored one";
    }
    const Answer list = service().request("GET", "/api/v1/sync", std::string(), token);
    for (const auto& item : list.json["items"]) {
        // Strips the "load-" prefix to get the client number.
        const int client = std::stoi(item["name"].get<std::string>().substr(5));
        // Versions start at 1 and rise by one per acknowledged write, so the version equals the
        // count.
        EXPECT_EQ(item["version"], results[client].acknowledgedPuts) << "one version per acknowledged write";
    }
}

}  // namespace
}  // namespace vmp::service::test
