#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

#include "chain/ChainParams.h"
#include "presets/PresetStore.h"

namespace vmp {

class AudioEngine;
struct CalibrationReport;
class AudioEndpoints;

// One rule of the program auto-switch: while the program runs, its preset is active.
struct AppRule {
    bool enabled = true;
    juce::String process;  // executable name, compared in lower case
    juce::String preset;
};

// The settings key of a microphone's profile: "profile_" and the framework's
// 64-bit hash of the name in lower-case hexadecimal.
juce::String micProfileKey(const juce::String& micName);

// The program's central state and the only owner of the settings file: the
// current chain parameters with their preset name, the current microphone's
// calibration data, the device and routing choices, one profile per
// microphone, and the program auto-switch. Everything runs on the message thread.
class AppState : private juce::Timer {
  public:
    class Listener {
      public:
        virtual ~Listener() = default;
        virtual void stateChanged() {}
        virtual void devicesChanged() {}
        virtual void uiModeChanged() {}
    };

    static inline const juce::String kSettingsFileName = "Velmora Pro.settings";
    // XML, key names case-sensitive, written one second after the last change.
    static juce::PropertiesFile::Options settingsOptions();

    // Reads the settings in dataFolder (created when missing) and the saved
    // state; touches no device until applySettingsToEngine.
    AppState(AudioEngine& engine, const juce::File& dataFolder);
    ~AppState() override;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    // Pages read the engine's status, meters and scopes; they change it only
    // through the operations below.
    AudioEngine& engine() { return engine_; }

    void addListener(Listener* listener) { listeners_.add(listener); }
    void removeListener(Listener* listener) { listeners_.remove(listener); }

    // ---- parameters ----
    const ChainParams& params() const { return params_; }
    const juce::String& presetName() const { return presetName_; }
    bool isModified() const { return modified_; }
    float noiseFloorDb() const { return noiseFloorDb_; }
    const std::vector<float>& noiseProfile() const { return noiseProfile_; }
    double noiseRate() const { return noiseRate_; }

    void pushParamsToEngine();
    void editParams(const std::function<void(ChainParams&)>& edit);
    void setMute(bool on);
    void setMacros(const MacroValues& macros);
    void applyPreset(const PresetInfo& preset);
    juce::Result saveUserPreset(const juce::String& name, const juce::String& description);
    // Takes a valid calibration over as the current setting "Kalibriert",
    // keeping the macro positions, with its noise profile for this microphone.
    void applyCalibration(const CalibrationReport& report);
    PresetStore presetStore() const { return PresetStore(presetsFolder()); }
    juce::File presetsFolder() const { return presetsFolderIn(dataFolder_); }

    void saveState();
    bool loadMicProfile(const juce::String& micName);
    void saveMicProfile(const juce::String& micName);

    // ---- devices and routing ----
    void applySettingsToEngine();
    void setInputDevice(const juce::String& name);
    void setCableDevice(const juce::String& name);
    void setMonitorDevice(const juce::String& name);
    void setDeviceType(const juce::String& name);
    void setAudioFormat(double sampleRate, int bufferSize);
    void setCableRouting(bool on);
    void setMonitoring(bool on);
    void setMonitorVolume(float gain);
    void setMonitorProcessed(bool on);
    bool ensureMonitorDevice();
    // Each returns a message text, "" on success.
    juce::String autoConnectCable();
    juce::String setCableAsDefaultMic();
    juce::String restoreDefaultMic();

    // ---- other settings ----
    // 0 Simple, 1 Advanced, 2 Studio.
    int uiMode() const;
    void setUiMode(int mode);
    void setTheme(const juce::String& theme);
    void setCloseToTray(bool on);
    juce::String inputDevice() const;
    juce::String cableDevice() const;
    juce::String theme() const;
    juce::String accentColour() const;
    juce::File recordingsFolder() const;
    juce::PropertiesFile& settings() { return *settings_; }
    // Each returns "" on success, else the message to show.
    juce::String writeBackup(const juce::File& file) const;
    juce::String restoreBackup(const juce::File& file);

    // ---- program auto-switch ----
    std::vector<AppRule> loadAppRules() const;
    void saveAppRules(const std::vector<AppRule>& rules);
    void setAppAutoSwitch(bool on);
    void checkProgramProfiles();
    const juce::String& activeProgram() const { return activeProgram_; }

    // Message thread: presets or settings changed from outside (a cloud sync
    // brought them), so lists and pages show them.
    void notifyStateChanged();

  private:
    void timerCallback() override;
    void readSavedState();
    void notify(void (Listener::*event)());
    void notifyDevicesChanged();
    void writeSetting(juce::DynamicObject& object) const;
    void readSetting(const juce::var& object);
    juce::String monitorDeviceSetting() const;
    juce::String firstMicrophone() const;
    bool matchRunningProgram(juce::String& process, juce::String& preset) const;
    void restoreBeforeProgram();

    AudioEngine& engine_;
    juce::File dataFolder_;
    std::unique_ptr<juce::PropertiesFile> settings_;
    juce::ListenerList<Listener> listeners_;
    ChainParams params_;
    juce::String presetName_;
    bool modified_ = false;
    bool statePending_ = false;
    float noiseFloorDb_ = 0.0f;
    std::vector<float> noiseProfile_;
    double noiseRate_ = 0.0;
    // Program auto-switch: the setting from before the first program preset.
    juce::String activeProgram_;
    bool switched_ = false;
    ChainParams savedParams_;
    juce::String savedPresetName_;
    bool savedModified_ = false;
    int tickCount_ = 0;
    std::unique_ptr<AudioEndpoints> endpoints_;
};

}  // namespace vmp
