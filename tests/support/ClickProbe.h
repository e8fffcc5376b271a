#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <utility>
#include <vector>

namespace vmp::test {

// Timestamps the rising edges of clicks that an input device delivers, in
// milliseconds of the high-resolution counter. A sample's time is its block's
// arrival less the samples after it and the device's own latency; the same
// error falls on every probe, so the delay between two probes is the delay
// between the places they listen to.
class ClickProbe : private juce::AudioIODeviceCallback {
  public:
    // Opens and starts the named input of the type, at rate and buffer
    // (message thread); see opened().
    ClickProbe(juce::AudioIODeviceType& type, const juce::String& name, double rate, int buffer,
               size_t maxClicks);
    ~ClickProbe() override;

    bool opened() const { return started_; }
    // Message thread: stops the device; the clicks seen until then.
    const std::vector<double>& stopAndTakeClicks();

  private:
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override {}
    // The device's thread.
    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const*, int,
                                          int numSamples, const juce::AudioIODeviceCallbackContext&) override;

    std::unique_ptr<juce::AudioIODevice> device_;
    bool started_ = false;
    double rate_ = 48000.0;
    double position_ = 0.0;
    double lastClick_ = -1e12;
    std::vector<double> clicks_;
};

struct ClickDelay {
    double median = 0.0;
    double low = 0.0;
    double high = 0.0;
    size_t matched = 0;
};

// Each reference click paired with the first later one within 400 ms, as
// the reference click's time and the delay, both in milliseconds.
std::vector<std::pair<double, double>> pairClicks(const std::vector<double>& reference,
                                                  const std::vector<double>& delayed);
// The spread of those delays.
ClickDelay delayBetween(const std::vector<double>& reference, const std::vector<double>& delayed);

// A stereo WAV at rate with a click of 0.8 every spacing seconds, the first
// after half a second, and a second of silence after the last.
bool writeClickTrain(const juce::File& file, double rate, int clicks, double spacingSeconds);

}  // namespace vmp::test
