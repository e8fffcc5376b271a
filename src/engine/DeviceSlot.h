#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace vmp {

// One of the engine's three device places (microphone, cable, monitor): its own
// device manager, so each device runs on its own thread with its own clock.
// Message thread only.
class DeviceSlot {
  public:
    DeviceSlot(juce::AudioIODeviceCallback& callback, bool isInput);
    ~DeviceSlot();

    // Closes the slot, then opens the named device of the given type with the
    // wanted format, falling back to the device's own format. "" closes only.
    // Returns the error text, "" on success.
    juce::String open(const juce::String& typeName, const juce::String& name, double sampleRate,
                      int bufferSize);
    void close();
    // Starts the slot's callback on the open device; false when there is none.
    bool attachCallback();

    juce::AudioDeviceManager& manager() noexcept { return manager_; }
    juce::AudioIODevice* device() const noexcept { return manager_.getCurrentAudioDevice(); }
    // The device runs and is the one the user wants.
    bool isRunning(const juce::String& wanted) const;
    bool isInput() const noexcept { return isInput_; }

    juce::String wanted;

  private:
    // Puts the platform's own device types (PulseAudio on Linux) before the framework's.
    class Manager : public juce::AudioDeviceManager {
      public:
        void createAudioDeviceTypes(juce::OwnedArray<juce::AudioIODeviceType>& types) override;
    };

    juce::String tryOpen(const juce::String& name, double sampleRate, int bufferSize);

    Manager manager_;
    juce::AudioIODeviceCallback& callback_;
    const bool isInput_;
};

}  // namespace vmp
