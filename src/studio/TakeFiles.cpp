/*
 * Finds the original take beside a processed one, and reads a file's first channel into a plain
 * vector through readAudioFile.
 */
#include "studio/TakeFiles.h"

#include "engine/TakeNames.h"
#include "studio/AudioFileContents.h"

namespace vmp {

juce::File originalFileFor(const juce::File& processedFile) {
    return processedFile.getSiblingFile(
        processedFile.getFileName().replace(kProcessedTakeTag, kOriginalTakeTag));
}

std::vector<float> readFirstChannel(const juce::File& file, double& sampleRate, bool* truncated) {
    const AudioFileContents contents = readAudioFile(file, 1);
    // truncated is reported even when no format opens the file, but sampleRate changes only after
    // the check below.
    if (truncated != nullptr) *truncated = contents.truncated;
    if (contents.channels.getNumChannels() == 0) return {};
    sampleRate = contents.sampleRate;
    const float* samples = contents.channels.getReadPointer(0);
    return std::vector<float>(samples, samples + contents.channels.getNumSamples());
}

}  // namespace vmp
