#pragma once

#include "account/AccountManager.h"
#include "tests/service/ServiceUnderTest.h"
#include "tests/support/MessageLoop.h"
#include "tests/support/TemporaryPath.h"

#include <gtest/gtest.h>

#include <optional>

namespace vmp::test {

// Starts an operation and runs the message loop until its completion came.
template <typename Start>
HttpResponse awaitCompletion(Start&& start, juce::uint32 timeoutMs = 20000) {
    std::optional<HttpResponse> answer;
    start([&answer](const HttpResponse& response) { answer = response; });
    runMessageLoopUntil([&] { return answer.has_value(); }, timeoutMs);
    EXPECT_TRUE(answer.has_value()) << "no completion";
    return answer.value_or(HttpResponse{-1, {}, "no completion"});
}

// The reference service with two accounts, a settings file that points the
// program at it and a program data folder: everything a signed-in program
// needs, on the test's message thread.
class OnlineTest : public testing::Test {
  protected:
    static constexpr const char* kAlice = "alice@example.org";
    static constexpr const char* kAlicePassword = "alice password 1";
    static constexpr const char* kBob = "bob@example.org";
    static constexpr const char* kBobPassword = "bob-password-22";
    static constexpr const char* kBobTotp = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";

    void SetUp() override {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        service_ = std::make_unique<service::test::ServiceUnderTest>(service::test::Backend::Sqlite);
        if (!service_->error().empty()) GTEST_FAIL() << service_->error();
        addUser(kAlice, kAlicePassword, {"--verified"});
        addUser(kBob, kBobPassword, {"--beta", "--totp-secret", kBobTotp});
        ASSERT_TRUE(service_->start());
        settings_.setValue("serverUrl", juce::String(service_->baseUrl()));
        ASSERT_TRUE(dataFolder_.createDirectory());
    }
    void TearDown() override { dataFolder_.deleteRecursively(); }

    void addUser(const std::string& email, const std::string& password, std::vector<std::string> flags) {
        std::vector<std::string> words = {"user", "add", email};
        words.insert(words.end(), flags.begin(), flags.end());
        const auto added = service_->command(words, password + "\n");
        ASSERT_EQ(added.exitCode, 0) << added.errors;
    }

    std::unique_ptr<AccountManager> makeAccount() {
        return std::make_unique<AccountManager>(settings_, dataFolder_);
    }

    static void settle(AccountManager& account) {
        runMessageLoopUntil([&] { return account.pendingRequests() == 0; }, 20000);
    }

    HttpResponse signInAlice(AccountManager& account) {
        return awaitCompletion([&](auto done) { account.signIn(kAlice, kAlicePassword, {}, done); });
    }

    service::test::ServiceUnderTest& service() { return *service_; }

    std::unique_ptr<service::test::ServiceUnderTest> service_;
    juce::PropertySet settings_;
    juce::File dataFolder_ = uniqueTemporaryPath("velmora-account");
};

}  // namespace vmp::test
