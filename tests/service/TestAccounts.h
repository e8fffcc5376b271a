#pragma once

#include "ServiceUnderTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vmp::service::test {

// The two accounts the tests start from: alice (confirmed) and bob (beta
// tester with a second factor).
struct TestAccounts {
    static constexpr const char* kAlice = "alice@example.org";
    static constexpr const char* kAlicePassword = "alice password 1";
    static constexpr const char* kBob = "bob@example.org";
    static constexpr const char* kBobPassword = "bob-password-22";
    static constexpr const char* kBobTotp = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";

    // Adds both to the store of a service that has not started yet.
    static ::testing::AssertionResult addTo(const ServiceUnderTest& service) {
        const std::vector<std::vector<std::string>> users = {
            {"user", "add", kAlice, "--verified"}, {"user", "add", kBob, "--beta", "--totp-secret", kBobTotp}};
        const std::string passwords[] = {kAlicePassword, kBobPassword};
        for (size_t i = 0; i < users.size(); ++i) {
            const auto added = service.command(users[i], passwords[i] + "\n");
            if (added.exitCode != 0) return ::testing::AssertionFailure() << added.errors;
        }
        return ::testing::AssertionSuccess();
    }
};

}  // namespace vmp::service::test
