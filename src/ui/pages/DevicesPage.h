#pragma once

#include <optional>
#include <vector>

#include "engine/EngineStatus.h"
#include "engine/PlaybackSource.h"
#include "ui/Page.h"
#include "ui/controls/Knob.h"
#include "ui/controls/LevelMeter.h"
#include "ui/controls/Section.h"

namespace vmp::ui {

// Microphone and its channel, digital gain and mute, the monitor output, and
// a five-second test recording played back as A/B. Message thread only.
class DevicesPage : public Page {
  public:
    explicit DevicesPage(AppState& state);

    // Message thread, every frame.
    void refresh() override;
    int contentHeightFor(int width) override;
    void devicesChanged() override;

    // Both refilled from the engine's device lists.
    void refillDeviceLists();

    // The device label's and the monitor label's text.
    static juce::String deviceInfoText(const EngineStatus& status);
    static juce::String monitorInfoText(const EngineStatus& status, const juce::String& monitorDevice,
                                        bool monitoring);
    // How much louder than B take A plays: the loudness difference, within ±24 dB.
    static float originalGainFor(const std::vector<float>& original, const std::vector<float>& processed);

    juce::ComboBox& inputBox() { return input_; }
    juce::ComboBox& channelBox() { return channel_; }
    juce::ComboBox& monitorBox() { return monitor_; }
    juce::TextButton& rescanButton() { return rescan_; }
    juce::ToggleButton& muteSwitch() { return mute_; }
    juce::Slider& gainSlider() { return gain_.slider(); }
    juce::ToggleButton& monitoringSwitch() { return monitoring_; }
    juce::ToggleButton& processedSwitch() { return monitorProcessed_; }
    juce::Slider& volumeSlider() { return volume_; }
    juce::TextButton& testButton() { return test_; }
    juce::TextButton& playOriginalButton() { return playOriginal_; }
    juce::TextButton& playProcessedButton() { return playProcessed_; }
    juce::TextButton& stopButton() { return stop_; }
    const juce::Label& deviceLabel() const { return deviceInfo_; }
    const juce::Label& monitorLabel() const { return monitorInfo_; }
    const juce::Label& testLabel() const { return testStatus_; }
    const juce::Label& hintLabel() const { return hint_; }
    bool isTestRunning() const { return testRunning_; }

  private:
    void buildMicrophoneSection();
    void buildMonitorSection();
    void buildTestSection();
    void layoutMicrophone();
    void layoutMonitor();
    void layoutTest();
    void startTest();
    void finishTest();
    void play(PlaybackSource source);
    void showMonitorInfo(const EngineStatus& status);

    Section micSection_;
    Section monitorSection_;
    Section testSection_;
    // Each fills its section's content area; the controls are laid out in it.
    juce::Component micBody_, monitorBody_, testBody_;

    juce::ComboBox input_;
    juce::TextButton rescan_{juce::String::fromUTF8("Geräte neu suchen")};
    juce::ComboBox channel_;
    juce::ToggleButton mute_{"Stumm"};
    Knob gain_;
    LevelMeter meter_{"Pegel"};
    juce::Label deviceInfo_;
    // What the device label shows; its text is built anew only when this changes.
    std::optional<EngineStatus> shownDevice_;
    juce::Label hint_;

    juce::ComboBox monitor_;
    juce::ToggleButton monitoring_{juce::String::fromUTF8("Mithören aktiv")};
    juce::ToggleButton monitorProcessed_{juce::String::fromUTF8("Bearbeitete Stimme hören")};
    juce::Slider volume_;
    juce::Label monitorInfo_;

    juce::TextButton test_{"5 s Testaufnahme"};
    juce::TextButton playOriginal_{"A: Original"};
    juce::TextButton playProcessed_{"B: Bearbeitet"};
    juce::TextButton stop_{"Stopp"};
    juce::Label testStatus_;
    bool testRunning_ = false;
};

}  // namespace vmp::ui
