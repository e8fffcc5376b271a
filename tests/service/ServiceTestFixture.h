#pragma once

#include "ServiceUnderTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vmp::service::test {

// Two accounts on a running service: alice (confirmed) and bob (beta tester
// with a second factor). Each test gets a fresh store, so failed sign-ins and
// items never leak from one test into another.
class ServiceTest : public testing::TestWithParam<Backend> {
  protected:
    static constexpr const char* kAlice = "alice@example.org";
    static constexpr const char* kAlicePassword = "alice password 1";
    static constexpr const char* kBob = "bob@example.org";
    static constexpr const char* kBobPassword = "bob-password-22";
    static constexpr const char* kBobTotp = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";

    void SetUp() override {
        service_ = std::make_unique<ServiceUnderTest>(GetParam());
        if (!service_->error().empty()) GTEST_FAIL() << service_->error();
        addUser(kAlice, kAlicePassword, {"--verified"});
        addUser(kBob, kBobPassword, {"--beta", "--totp-secret", kBobTotp});
        ASSERT_TRUE(service_->start());
    }

    void addUser(const std::string& email, const std::string& password, std::vector<std::string> flags) {
        std::vector<std::string> words = {"user", "add", email};
        words.insert(words.end(), flags.begin(), flags.end());
        const auto added = service_->command(words, password + "\n");
        ASSERT_EQ(added.exitCode, 0) << added.errors;
    }

    Answer login(const std::string& email, const std::string& password, const std::string& totp = "") const {
        return service_->requestJson("POST", "/api/v1/auth/login",
                                     nlohmann::json{{"email", email},
                                                    {"password", password},
                                                    {"totp", totp},
                                                    {"device_name", "Test-PC"},
                                                    {"remember", true}});
    }

    // The access token of a fresh sign-in.
    std::string signIn(const std::string& email, const std::string& password,
                       const std::string& totp = "") const {
        const Answer answer = login(email, password, totp);
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.json.value("access_token", "");
    }

    ServiceUnderTest& service() { return *service_; }

  private:
    std::unique_ptr<ServiceUnderTest> service_;
};

}  // namespace vmp::service::test
