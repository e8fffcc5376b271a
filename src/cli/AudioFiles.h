#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

namespace vmp::cli {

struct MonoRecording {
    std::vector<float> samples;
    double sampleRate = 0.0;
};

// Reads a WAV or FLAC file as one channel: channel 0 mixes the first two
// channels, 1 takes the left, 2 the right (the left when there is only one).
std::optional<MonoRecording> readMonoRecording(const juce::File& file, int channelChoice);

// Extensions the writer accepts: ".wav" and ".flac".
bool isWritableAudioFile(const juce::File& file);

// Writes 24-bit WAV or FLAC through a temporary file, so a failure never
// leaves a partial file behind. Returns an error text, empty on success.
juce::String writeMonoRecording(const juce::File& file, const std::vector<float>& samples, double sampleRate);

}  // namespace vmp::cli
