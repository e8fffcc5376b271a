/*
 * Writes one take to the file the user chose. writeExport turns the chosen name into a target with
 * exportTarget, then sends MP3 targets to encodeMp3 and all others through a FLAC or WAV writer.
 * PCM output is written through replaceFileThroughTemporary, which passes the callback the
 * temporary file to fill. Each path returns an ExportResult, where a non-empty warning title marks
 * a failure and the message is the text the page shows.
 */
#include "studio/Export.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>

#include "engine/Pcm24.h"
#include "platform/Mp3Encoder.h"
#include "platform/ReplaceFile.h"

namespace vmp {
namespace {

constexpr int kStreamBufferBytes = 32768;
constexpr int kBitsPerSample = 24;

const juce::String kExportTitle = "Export";
const juce::String kMp3ExportTitle = "MP3-Export";

bool isMp3(const juce::File& file) {
    return file.hasFileExtension("mp3");
}

ExportResult failure(const juce::String& title, const juce::String& message) {
    return {{}, title, message};
}

bool writePcm(juce::AudioFormat& format, const std::vector<float>& samples, double sampleRate,
              const juce::File& target) {
    // The lambda's result is writePcm's result, so a false from any step below makes the whole
    // export fail.
    return replaceFileThroughTemporary(target, [&](const juce::File& temporary) {
        auto stream = std::make_unique<juce::FileOutputStream>(temporary, kStreamBufferBytes);
        if (stream->failedToOpen()) return false;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(stream.get(), sampleRate, 1, kBitsPerSample, {}, 0));
        if (writer == nullptr) return false;
        // The stream is released only once a writer exists, so if createWriterFor fails, the
        // unique_ptr still deletes the stream.
        stream.release();  // the writer owns it now
        std::vector<int> ints(samples.size());
        std::transform(samples.begin(), samples.end(), ints.begin(), toLeftJustified24);
        // The writer takes a null-terminated array of channel pointers, and here it holds one
        // channel.
        const int* channels[] = {ints.data(), nullptr};
        return writer->write(channels, static_cast<int>(ints.size()));
    });
}

ExportResult exportMp3(const std::vector<float>& samples, double sampleRate, const juce::File& target) {
    const juce::String error =
        encodeMp3(samples.data(), static_cast<int>(samples.size()), sampleRate, target);
    if (error.isNotEmpty()) return failure(kMp3ExportTitle, error);
    return {target, {}, "Exportiert (MP3, 192 kbit/s): " + target.getFullPathName()};
}

ExportResult exportPcm(const std::vector<float>& samples, double sampleRate, const juce::File& target) {
    // An empty take fails with kNoAudioDataText before any file is touched.
    if (samples.empty()) return failure(kExportTitle, kNoAudioDataText);
    std::unique_ptr<juce::AudioFormat> format;
    if (target.hasFileExtension("flac"))
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    if (!writePcm(*format, samples, sampleRate, target))
        return failure(kExportTitle, "Export fehlgeschlagen.");
    return {target, {}, "Exportiert: " + target.getFullPathName()};
}

}  // namespace

// For example, "take_bearbeitet.flac" gives "take_bearbeitet_export.wav" in the recordings folder.
juce::File suggestedExportFile(const juce::File& recordingsFolder, const juce::File& processedFile) {
    return recordingsFolder.getChildFile(processedFile.getFileNameWithoutExtension() + "_export.wav");
}

juce::File exportTarget(const juce::File& chosen) {
    // "take.ogg" becomes "take.wav", and a name with no extension gets ".wav" added.
    if (isMp3(chosen) || chosen.hasFileExtension("flac;wav")) return chosen;
    return chosen.withFileExtension(".wav");
}

ExportResult writeExport(const std::vector<float>& samples, double sampleRate, const juce::File& chosen) {
    // An empty File means nothing was chosen, and the empty result has neither a warning nor a
    // message.
    if (chosen == juce::File()) return {};
    const juce::File target = exportTarget(chosen);
    return isMp3(target) ? exportMp3(samples, sampleRate, target) : exportPcm(samples, sampleRate, target);
}

}  // namespace vmp
