#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vmp::cli {

struct MonoRecording {
    std::vector<float> samples;
    double sampleRate = 0.0;
    bool truncated = false;  // the file ended before its header's length; samples hold what is there
};

// Reads a WAV or FLAC file as one channel: channel 0 mixes the first two
// channels, 1 takes the left, 2 the right (the left when there is only one).
// Nothing when no format reads it or it holds no samples at all.
std::optional<MonoRecording> readMonoRecording(const juce::File& file, int channelChoice);
// Tells on err when the recording is shorter than its file promised.
void warnIfTruncated(std::ostream& err, const juce::File& file, const MonoRecording& recording);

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
