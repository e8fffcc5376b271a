#include "studio/TakeFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/TakeNames.h"

namespace vmp {

juce::File originalFileFor(const juce::File& processedFile) {
    return processedFile.getSiblingFile(
        processedFile.getFileName().replace(kProcessedTakeTag, kOriginalTakeTag));
}

std::vector<float> readFirstChannel(const juce::File& file, double& sampleRate) {
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr) return {};
    sampleRate = reader->sampleRate;
    // The framework's buffers count in int; longer takes are cut there.
    const auto length = static_cast<int>(
        std::clamp<juce::int64>(reader->lengthInSamples, 0, std::numeric_limits<int>::max()));
    juce::AudioBuffer<float> buffer(1, length);
    reader->read(&buffer, 0, length, 0, true, false);
    const float* samples = buffer.getReadPointer(0);
    return std::vector<float>(samples, samples + length);
}

}  // namespace vmp
