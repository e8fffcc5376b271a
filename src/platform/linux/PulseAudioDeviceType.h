#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include "PulseDeviceList.h"

namespace vmp {

// The "PulseAudio" device type: every source and sink of the PulseAudio or
// PipeWire server by its description. A device is either an input or an
// output; duplex needs two devices. Message thread only.
class PulseAudioDeviceType : public juce::AudioIODeviceType {
  public:
    PulseAudioDeviceType();

    // True when a server answers; the probe takes a few milliseconds.
    static bool isServerAvailable();

    void scanForDevices() override;
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // Null unless exactly one of the names is given.
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

  private:
    PulseDeviceList devices_;
};

}  // namespace vmp
