/*
 * Implements ClickProbe and its helpers. The constructor creates the named device, opens only
 * input channel 0 and starts it; the audio callback scans each block for samples of magnitude 0.1
 * or more, treats one at least 0.1 s after the last as a click, and timestamps it. pairClicks
 * matches each reference click to the next delayed one, delayBetween reduces those delays to a
 * median and range, and writeClickTrain writes a matching test signal.
 */
#include "ClickProbe.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace vmp::test {

ClickProbe::ClickProbe(juce::AudioIODeviceType& type, const juce::String& name, double rate, int buffer,
                       size_t maxClicks)
    : device_(type.createDevice({}, name)) {
    // The reserved capacity is the cap: the callback appends only below it, so push_back never
    // reallocates on the device's thread.
    clicks_.reserve(maxClicks);
    juce::BigInteger channels;
    channels.setBit(0);
    // A missing device or a non-empty error from open leaves started_ false, and opened() reports
    // that.
    if (device_ == nullptr || device_->open(channels, {}, rate, buffer).isNotEmpty()) return;
    device_->start(this);
    started_ = true;
}

ClickProbe::~ClickProbe() {
    if (device_ != nullptr) device_->close();
}

const std::vector<double>& ClickProbe::stopAndTakeClicks() {
    if (device_ != nullptr) device_->stop();
    return clicks_;
}

void ClickProbe::audioDeviceAboutToStart(juce::AudioIODevice* device) {
    rate_ = device->getCurrentSampleRate();
}

void ClickProbe::audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const*,
                                                  int, int numSamples,
                                                  const juce::AudioIODeviceCallbackContext&) {
    if (numInputs < 1) return;
    // The block's arrival is now less the input latency converted from samples to milliseconds.
    const double arrival =
        juce::Time::getMillisecondCounterHiRes() - device_->getInputLatencyInSamples() * 1000.0 / rate_;
    for (int i = 0; i < numSamples; ++i, ++position_) {
        // The last click's position holds off 0.1 s of samples, so one click's ringing counts
        // once; the initial -1e12 lets the first loud sample always count.
        if (std::fabs(inputs[0][i]) < 0.1f || position_ - lastClick_ < rate_ * 0.1) continue;
        lastClick_ = position_;
        if (clicks_.size() < clicks_.capacity())
            clicks_.push_back(arrival - (numSamples - i) * 1000.0 / rate_);
    }
}

std::vector<std::pair<double, double>> pairClicks(const std::vector<double>& reference,
                                                  const std::vector<double>& delayed) {
    std::vector<std::pair<double, double>> pairs;
    for (double t : reference) {
        // upper_bound needs delayed in ascending order, as a probe appends it, and finds the first
        // click strictly later.
        const auto next = std::upper_bound(delayed.begin(), delayed.end(), t);
        if (next != delayed.end() && *next - t < 400.0) pairs.emplace_back(t, *next - t);
    }
    return pairs;
}

ClickDelay delayBetween(const std::vector<double>& reference, const std::vector<double>& delayed) {
    std::vector<double> delays;
    for (const auto& [time, delay] : pairClicks(reference, delayed)) delays.push_back(delay);
    if (delays.empty()) return {};
    std::sort(delays.begin(), delays.end());
    // With an even count, size / 2 takes the upper of the two middle delays.
    return {delays[delays.size() / 2], delays.front(), delays.back(), delays.size()};
}

bool writeClickTrain(const juce::File& file, double rate, int clicks, double spacingSeconds) {
    // Length is every spacing plus one second: the first click at 0.5 s leaves half a second of
    // silence after the last spacing's start.
    const auto length = static_cast<int>(rate * (clicks * spacingSeconds + 1.0));
    juce::AudioBuffer<float> buffer(2, length);
    buffer.clear();
    for (int click = 0; click < clicks; ++click) {
        const auto start = static_cast<int>(rate * (0.5 + click * spacingSeconds));
        for (int channel = 0; channel < 2; ++channel) buffer.getWritePointer(channel, start)[0] = 0.8f;
    }
    // Deleting first keeps the stream from writing after an existing file's old bytes.
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(file.createOutputStream().release(), rate, 2, 16, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer(buffer, 0, length);
}

}  // namespace vmp::test
