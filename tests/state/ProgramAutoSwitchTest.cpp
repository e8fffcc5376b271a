// The program auto-switch of AppState against real processes: copies of
// sleep under names of the test's own choosing.
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <memory>

#include "chain/FactoryPresets.h"
#include "tests/state/StateTestSupport.h"
#include "tests/support/NamedProgram.h"

namespace vmp {
namespace {

using test::StateFixture;

// startProgram runs a copy of a program under the chosen name from the test folder. first_ and
// second_ hold the names of factory presets 1 and 2 as juce strings.
class ProgramAutoSwitch : public StateFixture {
  protected:
    std::unique_ptr<test::Subprocess> startProgram(const juce::String& name) {
        return test::startNamedProgram(folder_, name);
    }

    const juce::String first_ = juce::String::fromUTF8(factoryPresets()[1].name.c_str());
    const juce::String second_ = juce::String::fromUTF8(factoryPresets()[2].name.c_str());
};

// Rules are tried in list order and the first running program's rule wins. Once none matches, the
// params from before the first switch return with their modified flag and "Natural Studio" as the
// name.
TEST_F(ProgramAutoSwitch, TheUpperRuleWinsAndTheSettingFromBeforeComesBack) {
    auto state = makeState();
    state->editParams([](ChainParams& p) { p.output.gainDb = 2.0f; });
    const ChainParams before = state->params();
    // " VMP-Chat-Test " matches the process "vmp-chat-test", so names are trimmed and compared
    // without case.
    state->saveAppRules({{true, " VMP-Chat-Test ", first_}, {true, "vmp-stream-test", second_}});
    state->setAppAutoSwitch(true);
    // Switching on with no matching program running applies nothing.
    EXPECT_EQ(state->activeProgram(), "");

    auto chat = startProgram("vmp-chat-test");
    auto stream = startProgram("vmp-stream-test");
    ASSERT_TRUE(chat && stream);
    // The check is called directly, so the test waits on no timer.
    state->checkProgramProfiles();
    EXPECT_EQ(state->activeProgram(), "vmp-chat-test");
    EXPECT_EQ(state->presetName(), first_);
    EXPECT_TRUE(log_.contains("Programm-Profil aktiv: vmp-chat-test -> " + first_));

    // With the chat program gone, the stream rule becomes the first match.
    chat->terminate();
    state->checkProgramProfiles();
    EXPECT_EQ(state->presetName(), second_);

    stream->terminate();
    state->checkProgramProfiles();
    EXPECT_EQ(state->activeProgram(), "");
    EXPECT_EQ(state->params(), before);
    EXPECT_EQ(state->presetName(), "Natural Studio");
    EXPECT_TRUE(state->isModified());
    EXPECT_TRUE(log_.contains("Programm-Profil beendet: vmp-stream-test"));
}

// Disabled rules, rules with an empty program or preset, and partial names like "vmp-chat" never
// match.
TEST_F(ProgramAutoSwitch, SwitchingOffRestoresAtOnceAndIncompleteRulesNeverMatch) {
    auto state = makeState();
    auto chat = startProgram("vmp-chat-test");
    ASSERT_TRUE(chat);
    state->saveAppRules({{false, "vmp-chat-test", second_},
                         {true, "vmp-chat-test", ""},
                         {true, "", second_},
                         {true, "vmp-chat", second_},
                         {true, "vmp-chat-test", "No Such Preset"},
                         {true, "vmp-chat-test", first_}});
    const auto rules = state->loadAppRules();
    ASSERT_EQ(rules.size(), 6u);
    EXPECT_FALSE(rules[0].enabled);
    // Switching on checks at once, which is why activeProgram can be tested right after.
    state->setAppAutoSwitch(true);
    // A missing preset of the first match stops the search: nothing is applied.
    EXPECT_EQ(state->activeProgram(), "");
    EXPECT_EQ(state->presetName(), "Natural Studio");

    // Saving rules re-checks at once: first_ is applied without a checkProgramProfiles call.
    state->saveAppRules({{true, "vmp-chat-test", first_}});
    EXPECT_EQ(state->presetName(), first_);
    // Switching off restores the earlier setting at once and logs the end of the profile.
    state->setAppAutoSwitch(false);
    EXPECT_EQ(state->presetName(), "Natural Studio");
    EXPECT_EQ(state->activeProgram(), "");
    EXPECT_TRUE(log_.contains("Programm-Profil beendet: vmp-chat-test"));
}

}  // namespace
}  // namespace vmp
