/*
 * Two copies under the same random name: the later copy fails to claim, its command line reaches
 * the first copy through the message loop unchanged, and once the first copy is destroyed the name
 * can be claimed again.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "tests/support/MessageLoop.h"

namespace vmp {
namespace {

TEST(SingleInstance, ALaterCopyHandsItsCommandLineToTheFirst) {
    // The forwarded command lines are delivered through the message loop, so the test thread has
    // to be the message thread.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    const juce::String name =
        "Velmora Test " + juce::String(juce::Random::getSystemRandom().nextInt(1 << 30));
    auto first = createSingleInstance(name);
    juce::StringArray received;
    first->onAnotherInstance = [&](const juce::String& commandLine) { received.add(commandLine); };
    ASSERT_TRUE(first->claim("--first"));

    // The quotes and spaces check that the command line arrives as one unchanged string.
    for (const char* later : {"--minimized", "--screenshots=\"/tmp/a b\" --lang=en"}) {
        auto copy = createSingleInstance(name);
        EXPECT_FALSE(copy->claim(later));
    }
    test::runMessageLoopUntil([&] { return received.size() >= 2; }, 2000);
    EXPECT_EQ(received, juce::StringArray({"--minimized", "--screenshots=\"/tmp/a b\" --lang=en"}));

    // Once the first copy has gone, the next one is the first again.
    first.reset();
    EXPECT_TRUE(createSingleInstance(name)->claim("--again"));
}

}  // namespace
}  // namespace vmp
