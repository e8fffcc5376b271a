#include "cli/AudioFiles.h"

#include <memory>

namespace vmp::cli {
namespace {

std::unique_ptr<juce::AudioFormat> formatFor(const juce::File& file) {
    if (file.hasFileExtension("wav")) return std::make_unique<juce::WavAudioFormat>();
    if (file.hasFileExtension("flac")) return std::make_unique<juce::FlacAudioFormat>();
    return nullptr;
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

bool isWritableAudioFile(const juce::File& file) {
    return formatFor(file) != nullptr;
}

juce::String writeMonoRecording(const juce::File& file, const std::vector<float>& samples,
                                double sampleRate) {
    auto format = formatFor(file);
    if (format == nullptr) return "unsupported output format (use .wav or .flac): " + file.getFullPathName();
    juce::TemporaryFile temporary(file);
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr) return "cannot write " + file.getFullPathName();
        std::unique_ptr<juce::OutputStream> owned(stream.release());
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format->createWriterFor(owned.get(), sampleRate, 1, 24, {}, 0));
        if (writer == nullptr) return "cannot write " + file.getFullPathName() + " at this sample rate";
        owned.release();  // the writer owns the stream now
        const float* channels[] = {samples.data()};
        if (!writer->writeFromFloatArrays(channels, 1, static_cast<int>(samples.size())))
            return "writing failed: " + file.getFullPathName();
    }
    if (!temporary.overwriteTargetFileWithTemporary()) return "cannot write " + file.getFullPathName();
    return {};
}

}  // namespace vmp::cli
