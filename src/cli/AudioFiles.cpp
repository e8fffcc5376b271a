/*
 * Reads audio files into one mono channel and writes one channel back out for the command-line
 * tools, turning export results into text in the active language. readMonoRecording picks or mixes
 * channels into a MonoRecording, and warnIfTruncated reports one that ran short. writeAudioFile
 * passes through writeExport and reports either an error text or, through shownInfo, the success
 * message.
 */
#include "cli/AudioFiles.h"

#include <memory>

#include "i18n/Translation.h"
#include "studio/AudioFileContents.h"
#include "studio/Export.h"

namespace vmp::cli {
namespace {

// The message ends with the written file's path, which is no text to translate.
juce::String shownInfo(const ExportResult& result) {
    const juce::String path = result.file.getFullPathName();
    // Only the text before the path is translated, so the path itself is never changed by the
    // translation lookup; with no path at the end the whole message is translated.
    if (path.isEmpty() || !result.message.endsWith(path)) return vmp::translate(result.message);
    return vmp::translate(result.message.dropLastCharacters(path.length())) + path;
}

}  // namespace

std::optional<MonoRecording> readMonoRecording(const juce::File& file, int channelChoice) {
    const AudioFileContents contents = readAudioFile(file, 2);
    const int channels = contents.channels.getNumChannels();
    const int length = contents.channels.getNumSamples();
    if (channels == 0 || length == 0) return std::nullopt;

    MonoRecording recording{std::vector<float>(static_cast<size_t>(length)), contents.sampleRate,
                            contents.truncated};
    const float* left = contents.channels.getReadPointer(0);
    // The last channel serves as the right, so a mono file reads the same channel for both sides
    // and the mix gives back the signal itself, as 0.5 * (x + x) = x.
    const float* right = contents.channels.getReadPointer(channels - 1);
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

void warnIfTruncated(std::ostream& err, const juce::File& file, const MonoRecording& recording) {
    if (!recording.truncated) return;
    // For example, 96000 samples at 48000 Hz print as 2.00 s.
    const double seconds = static_cast<double>(recording.samples.size()) / recording.sampleRate;
    err << "warning: " << file.getFullPathName() << " ends before the length its header gives; only the "
        << juce::String(seconds, 2) << " s really in it are used\n";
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
    // Failure text is the translated message with the target path in parentheses after it; success
    // returns an empty string, which callers test for.
    return vmp::translate(result.message).toStdString() + " (" + file.getFullPathName().toStdString() + ")";
}

}  // namespace vmp::cli
