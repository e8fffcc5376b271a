#pragma once

#include <functional>
#include <memory>

#include "engine/EngineStatus.h"
#include "platform/AudioEndpoints.h"
#include "ui/Page.h"
#include "ui/controls/Section.h"
#include "ui/controls/StatusTile.h"

namespace vmp::ui {

// Whether the virtual cable is there and used, the cable choice and the
// sending switch, the system's default microphone, and how to set it all up.
// Message thread only.
class VirtualMicPage : public Page {
  public:
    explicit VirtualMicPage(AppState& state);

    // Message thread, every frame; asks the system for its default microphone
    // only on the first call and every 15th after it.
    void refresh() override;
    int contentHeightFor(int width) override;
    void devicesChanged() override;

    juce::ToggleButton& sendingSwitch() { return sending_; }
    juce::ComboBox& cableBox() { return cable_; }
    juce::TextButton& setDefaultButton() { return setDefault_; }
    juce::TextButton& restoreButton() { return restore_; }
    juce::TextButton& connectButton() { return connect_; }
    const StatusTile& installedTile() const { return installed_; }
    const StatusTile& outputTile() const { return output_; }
    const StatusTile& formatTile() const { return format_; }
    const StatusTile& latencyTile() const { return latency_; }
    const juce::Label& defaultMicLabel() const { return defaultMic_; }
    const juce::Label& setupHint() const { return *setupHint_; }
    const juce::Label& programsHint() const { return *programsHint_; }

    // Shows a non-empty message of an operation; a warning box unless replaced.
    std::function<void(const juce::String& title, const juce::String& message)> onWarning;

  private:
    void buildStatusSection();
    void buildSetupSection();
    void refillCableList();
    void changeDefaultMic(juce::String result);
    void connectAutomatically();
    void showTiles(const EngineStatus& status);
    void showDefaultMic();
    void layoutStatus();
    void layoutSetup();

    std::unique_ptr<AudioEndpoints> endpoints_ = createAudioEndpoints();

    Section statusSection_{"Status"};
    Section setupSection_;
    Section programsSection_;
    juce::Component statusBody_, setupBody_, programsBody_;

    StatusTile installed_;
    StatusTile output_{"Ausgabe an virtuelles Mikrofon"};
    StatusTile format_{"Format"};
    StatusTile latency_;
    juce::ToggleButton sending_{"Bearbeitete Stimme an das virtuelle Mikrofon senden"};
    juce::ComboBox cable_;
    juce::TextButton setDefault_;
    juce::TextButton restore_{"Vorheriges Mikrofon wiederherstellen"};
    juce::Label defaultMic_;

    std::unique_ptr<juce::Label> setupHint_;
    juce::TextButton connect_{"Automatisch verbinden"};
    // Windows: downloads the cable driver; Linux: makes the program's own cable.
    juce::TextButton cableSetup_;
    juce::TextButton soundSettings_;
    juce::TextButton privacy_{juce::String::fromUTF8("Mikrofon-Datenschutz öffnen")};
    std::unique_ptr<juce::Label> programsHint_;

    int refreshCount_ = 0;
};

}  // namespace vmp::ui
