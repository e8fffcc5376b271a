#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "engine/AudioEngine.h"
#include "state/AppState.h"
#include "tests/support/LogCollector.h"
#include "tests/support/TemporaryPath.h"
#include "tests/ui/look/LookTestSupport.h"

namespace vmp::ui::test {

// A mouse event at a point of the component, as the framework would deliver
// it; the left button by default.
inline juce::MouseEvent mouseAt(juce::Component& component, juce::Point<float> position,
                                juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                int clicks = 1) {
    const auto now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            position,
            modifiers,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &component,
            &component,
            now,
            position,
            now,
            clicks,
            false};
}

// The look test with a real engine and AppState on a settings folder of the
// test's own; no device is opened.
class StateLookTest : public LookTest {
  protected:
    StateLookTest() {
        folder_.createDirectory();
        engine_ = std::make_unique<AudioEngine>();
        state_ = std::make_unique<AppState>(*engine_, folder_);
    }
    ~StateLookTest() override {
        state_.reset();
        engine_.reset();
        folder_.deleteRecursively();
    }

    vmp::test::LogCollector log_;
    juce::File folder_ = vmp::test::uniqueTemporaryPath("vmp-ui");
    std::unique_ptr<AudioEngine> engine_;
    std::unique_ptr<AppState> state_;
};

}  // namespace vmp::ui::test
