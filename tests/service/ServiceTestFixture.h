#pragma once

#include "ServiceUnderTest.h"
#include "TestAccounts.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vmp::service::test {

// Two accounts on a running service: alice (confirmed) and bob (beta tester
// with a second factor). Each test gets a fresh store, so failed sign-ins and
// items never leak from one test into another.
class ServiceTest : public testing::TestWithParam<Backend>, protected TestAccounts {
  protected:
    void SetUp() override {
        service_ = std::make_unique<ServiceUnderTest>(GetParam());
        if (!service_->error().empty()) GTEST_FAIL() << service_->error();
        ASSERT_TRUE(addTo(*service_));
        ASSERT_TRUE(service_->start());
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
