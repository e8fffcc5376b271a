#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vmp {

// The original take beside a processed one: the same name with every
// "_bearbeitet" replaced by "_original". It may not exist.
juce::File originalFileFor(const juce::File& processedFile);

// All samples of the file's first channel, read by the first of the
// framework's basic formats that takes the file. sampleRate becomes the
// file's rate; a file no format can open gives no samples and leaves it as
// it was. *truncated tells whether the file ended before its header's length
// (only what is there is returned). Message thread (reads the whole file).
std::vector<float> readFirstChannel(const juce::File& file, double& sampleRate, bool* truncated = nullptr);

}  // namespace vmp
