#include "cli/AudioFiles.h"

#include <memory>

#include "i18n/Translation.h"
#include "studio/Export.h"

namespace vmp::cli {
namespace {

// The message ends with the written file's path, which is no text to translate.
juce::String shownInfo(const ExportResult& result) {
    const juce::String path = result.file.getFullPathName();
    if (path.isEmpty() || !result.message.endsWith(path)) return vmp::translate(result.message);
    return vmp::translate(result.message.dropLastCharacters(path.length())) + path;
}

}  // namespace

std::optional<MonoRecording> readMonoRecording(const juce::File& file, int channelChoice) {
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0 ||
        reader->lengthInSamples > std::numeric_limits<int>::max())
        return std::nullopt;

    const int length = static_cast<int>(reader->lengthInSamples);
    const int channels = static_cast<int>(std::min(reader->numChannels, 2u));
    juce::AudioBuffer<float> buffer(channels, length);
    if (!reader->read(&buffer, 0, length, 0, true, channels > 1)) return std::nullopt;

    MonoRecording recording{std::vector<float>(static_cast<size_t>(length)), reader->sampleRate};
    const float* left = buffer.getReadPointer(0);
    const float* right = buffer.getReadPointer(channels - 1);
    for (int i = 0; i < length; ++i) {
        const auto at = static_cast<size_t>(i);
        if (channelChoice == 1)
            recording.samples[at] = left[i];
        else if (channelChoice == 2)
            recording.samples[at] = right[i];
        else
            recording.samples[at] = 0.5f * (left[i] + right[i]);
    }
    return recording;
}

bool isExportableAudioFile(const juce::File& file) {
    return file.hasFileExtension("wav;flac;mp3");
}

std::string writeAudioFile(const juce::File& file, const std::vector<float>& samples, double sampleRate,
                           juce::String* info) {
    const ExportResult result = writeExport(samples, sampleRate, file);
    if (!result.failed()) {
        if (info != nullptr) *info = shownInfo(result);
        return {};
    }
    return vmp::translate(result.message).toStdString() + " (" + file.getFullPathName().toStdString() + ")";
}

}  // namespace vmp::cli
