#pragma once

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <map>
#include <memory>

#include "engine/AudioEngine.h"
#include "state/AppState.h"
#include "tests/support/LogCollector.h"
#include "tests/support/TemporaryPath.h"

namespace vmp::test {

// An engine and a settings folder of the test's own; the test's thread is the
// message thread. The engine is made in SetUp, after any audio server of a
// derived fixture has been pointed at.
class StateFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        ASSERT_TRUE(folder_.createDirectory());
        engine_ = std::make_unique<AudioEngine>();
    }

    void TearDown() override {
        engine_.reset();
        folder_.deleteRecursively();
    }

    std::unique_ptr<AppState> makeState() { return std::make_unique<AppState>(*engine_, folder_); }

    juce::File settingsFile() const { return folder_.getChildFile(AppState::kSettingsFileName); }

    // Writes a settings file as a previous run would have left it.
    void writeSettings(const std::map<juce::String, juce::String>& values) const {
        juce::PropertiesFile file(settingsFile(), AppState::settingsOptions());
        file.clear();
        for (const auto& [key, value] : values) file.setValue(key, value);
        ASSERT_TRUE(file.save());
    }

    // A value as the file on disk holds it now.
    juce::String settingOnDisk(const juce::String& key) const {
        const auto xml = juce::parseXML(settingsFile());
        if (xml == nullptr) return {};
        for (auto* value : xml->getChildWithTagNameIterator("VALUE"))
            if (value->getStringAttribute("name") == key) return value->getStringAttribute("val");
        return {};
    }

    static void runFor(int milliseconds) {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }

    juce::File folder_ = test::uniqueTemporaryPath("vmp-state");
    LogCollector log_;
    std::unique_ptr<AudioEngine> engine_;
};

}  // namespace vmp::test
