#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vmp::test {

// An audio file as an independent decoder (ffmpeg) reads it: the first audio
// stream's header values and its first channel, decoded as a player plays it.
struct FfmpegDecoded {
    int sampleRate = 0;
    int channels = 0;
    int bitRate = 0;
    std::vector<float> samples;
};

// Nothing when ffmpeg cannot read the file.
std::optional<FfmpegDecoded> decodeWithFfmpeg(const juce::File& file);

}  // namespace vmp::test
