#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace vmp {

// MP3 export of one channel at 192 kbit/s (constant bit rate) with the
// system's encoder. Returns "" on success, otherwise the message to show; a
// failure leaves the file as it was. Blocks while encoding; any thread.
juce::String encodeMp3(const float* samples, int count, double sampleRate, const juce::File& file);

// The parts every system's encoder shares.

inline const juce::String kNoAudioDataText = juce::String::fromUTF8("Keine Audiodaten.");

// The message for a failing encoder or file call, with its result code as
// eight upper-case hexadecimal digits.
juce::String mp3FailureText(std::uint32_t code);

// What the encoder is given: 16-bit samples at 32000, 44100 or 48000 Hz.
struct Mp3Input {
    std::vector<std::int16_t> samples;
    int sampleRate = 0;
};

// Rates MP3 has no setting for (after rounding) are converted to 48000 Hz by
// linear interpolation; samples are clamped to -1 ... 1 and scaled to 32767,
// halves rounded away from zero. A rate outside 1000 ... 768000 Hz (or no
// number) gives no input (sampleRate 0).
Mp3Input makeMp3Input(const float* samples, int count, double sampleRate);

}  // namespace vmp
