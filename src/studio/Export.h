#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vmp {

// Saving the processed take of the recording page as WAV, FLAC or MP3; the
// format follows the chosen name's extension. Any thread (blocks while
// writing); the recording page writes on a worker.

// What the page shows: on failure a warning box (title and message), on
// success the info text; nothing at all when no file was chosen.
struct ExportResult {
    juce::File file;  // the file written
    juce::String warningTitle;
    juce::String message;

    bool failed() const { return warningTitle.isNotEmpty(); }
};

// The name offered in the chooser for a pair loaded from processedFile.
juce::File suggestedExportFile(const juce::File& recordingsFolder, const juce::File& processedFile);

// The file an export to chosen writes: MP3 and FLAC keep the name, anything
// else becomes WAV with a ".wav" extension.
juce::File exportTarget(const juce::File& chosen);

// Writes one channel: WAV and FLAC as 24-bit at sampleRate, MP3 at 192 kbit/s.
// A failure leaves any existing file of that name as it was.
ExportResult writeExport(const std::vector<float>& samples, double sampleRate, const juce::File& chosen);

}  // namespace vmp
