#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/AudioEngine.h"
#include "i18n/Translation.h"
#include "state/AppState.h"
#include "tests/support/TemporaryPath.h"
#include "tests/ui/main/OnlineServicesForTest.h"
#include "ui/look/Palette.h"

namespace vmp::ui::test {

// The first component of this type below root (depth first) that matches.
template <typename Found>
Found* findChild(juce::Component& root, const std::function<bool(Found&)>& matches) {
    for (auto* child : root.getChildren()) {
        if (auto* typed = dynamic_cast<Found*>(child); typed != nullptr && matches(*typed)) return typed;
        if (auto* found = findChild(*child, matches)) return found;
    }
    return nullptr;
}

// The framework's windows of this kind now on the desktop (message boxes, call-outs).
template <typename Window>
std::vector<Window*> desktopWindows() {
    std::vector<Window*> found;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<Window*>(desktop.getComponent(i))) found.push_back(window);
    return found;
}

// An engine without devices and a settings folder of the test's own, with
// the framework set up for components; German and the light theme again at
// the end, since both are process-wide.
class StateWithInterface : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.createDirectory());
        engine_ = std::make_unique<AudioEngine>();
        state_ = std::make_unique<AppState>(*engine_, folder_);
    }

    void TearDown() override {
        online_.reset();
        state_.reset();
        engine_.reset();
        folder_.deleteRecursively();
        setLanguage("de");
        applyTheme(false);
    }

    // A click as the user makes it: the button's handlers, then the messages they posted.
    static void click(juce::Button& button) {
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    }

    // The online objects for the main component and the account page, made on first use.
    OnlineServices online() {
        if (online_ == nullptr) online_ = std::make_unique<OnlineServicesForTest>(*state_, folder_);
        return online_->services();
    }

    juce::ScopedJuceInitialiser_GUI gui_;
    juce::File folder_ = vmp::test::uniqueTemporaryPath("vmp-ui");
    std::unique_ptr<AudioEngine> engine_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<OnlineServicesForTest> online_;
};

}  // namespace vmp::ui::test
