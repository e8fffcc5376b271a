#pragma once

#include "ChildProcess.h"
#include "service/Store.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace vmp::service::test {

enum class Backend { Sqlite, Postgres };

struct Answer {
    int status = 0;  // 0: no answer
    nlohmann::json json;
    std::string body;
    httplib::Headers headers;
};

// A fresh, empty store on one backend and the real service program on it,
// reached over loopback HTTP. Commands run the same program against the store.
class ServiceUnderTest {
  public:
    explicit ServiceUnderTest(Backend backend);
    ~ServiceUnderTest();
    // A second service on the same store (not started yet), as a second
    // machine behind a load balancer would run it.
    std::unique_ptr<ServiceUnderTest> sameStore() const;

    // Empty when the store is ready, otherwise why not (a missing server).
    const std::string& error() const { return error_; }
    // "velmora-service" with words, plus the store option where wanted.
    CommandResult command(const std::vector<std::string>& words, const std::string& input = {},
                          bool withStore = true) const;
    std::vector<std::string> storeOption() const;
    // Starts "serve" on a free loopback port; false when it did not come up.
    bool start(const std::vector<std::string>& extra = {});
    // Requests over TLS trust only this certificate (after start with --tls-cert).
    void trustCertificate(const std::string& file) { caCertificate_ = file; }
    const std::string& baseUrl() const { return baseUrl_; }

    Answer request(const std::string& method, const std::string& path, const std::string& body = {},
                   const std::string& token = {}, const httplib::Headers& headers = {}) const;
    Answer requestJson(const std::string& method, const std::string& path, const nlohmann::json& body,
                       const std::string& token = {}) const;
    // Straight into the store's database, for what only time would do
    // (tokens that have run out).
    std::vector<SqlRow> execute(const std::string& sql) const;
    // Ends the service with SIGKILL, as a crash or power cut would.
    void kill() { service_.kill(); }
    // The same store the service uses, for what the web pages would do.
    Store openStore() const { return Store(Database::open(target_)); }

  private:
    explicit ServiceUnderTest(const DatabaseTarget& target) : target_(target) {}

    TempFolder folder_;
    DatabaseTarget target_;
    ChildProcess service_;
    std::string baseUrl_;
    std::string caCertificate_;
    std::string error_;
};

// The test parameter's name, for test names such as ".../Postgres".
std::string backendName(const testing::TestParamInfo<Backend>& info);

}  // namespace vmp::service::test
