#pragma once

#include "account/AccountManager.h"
#include "tests/service/ServiceUnderTest.h"
#include "tests/service/TestAccounts.h"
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
class OnlineTest : public testing::Test, protected service::test::TestAccounts {
  protected:
    void SetUp() override {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        service_ = std::make_unique<service::test::ServiceUnderTest>(service::test::Backend::Sqlite);
        if (!service_->error().empty()) GTEST_FAIL() << service_->error();
        ASSERT_TRUE(addTo(*service_));
        ASSERT_TRUE(service_->start());
        settings_.setValue("serverUrl", juce::String(service_->baseUrl()));
        ASSERT_TRUE(dataFolder_.createDirectory());
    }
    void TearDown() override { dataFolder_.deleteRecursively(); }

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
