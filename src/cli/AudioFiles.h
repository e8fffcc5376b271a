#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <string>
#include <vector>

namespace vmp::cli {

struct MonoRecording {
    std::vector<float> samples;
    double sampleRate = 0.0;
};

// Reads a WAV or FLAC file as one channel: channel 0 mixes the first two
// channels, 1 takes the left, 2 the right (the left when there is only one).
std::optional<MonoRecording> readMonoRecording(const juce::File& file, int channelChoice);

// Output names the tool writes: ".wav", ".flac" and ".mp3". The program
// itself would turn any other name into WAV; here a typo should not pass.
bool isExportableAudioFile(const juce::File& file);

// Writes one channel the way the recording studio exports: 24-bit WAV or
// FLAC, or MP3 at 192 kbit/s, through a temporary file, so a failure never
// leaves a partial file. An error text, empty on success; *info then gets
// what the program shows after an export. Both in the active language.
std::string writeAudioFile(const juce::File& file, const std::vector<float>& samples, double sampleRate,
                           juce::String* info = nullptr);

}  // namespace vmp::cli
