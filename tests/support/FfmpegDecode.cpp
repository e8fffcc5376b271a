/*
 * Reads an audio file with the ffmpeg tools instead of the program's own decoder. ffprobe reports
 * the first audio stream's sample rate, channel count and bit rate as key=value lines. ffmpeg
 * converts the file to 32-bit float WAV in a temporary file, and readWavChannel loads the samples
 * from it. Any tool that fails to start, runs over 30 seconds or exits nonzero makes the result
 * nullopt.
 */
#include "FfmpegDecode.h"

#include "TestTones.h"

namespace vmp::test {
namespace {

// The program's standard output, or nothing when it fails.
std::optional<juce::String> runTool(const juce::StringArray& command) {
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut)) return std::nullopt;
    const juce::String output = process.readAllProcessOutput();
    // Output is read to its end before waiting, and a run longer than 30 seconds or a nonzero exit
    // code both count as failure.
    if (!process.waitForProcessToFinish(30000) || process.getExitCode() != 0) return std::nullopt;
    return output;
}

}  // namespace

std::optional<FfmpegDecoded> decodeWithFfmpeg(const juce::File& file) {
    const auto probed = runTool({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                 "stream=sample_rate,channels,bit_rate", "-of", "default=noprint_wrappers=1",
                                 file.getFullPathName()});
    if (!probed) return std::nullopt;
    juce::StringPairArray values;
    for (const juce::String& line : juce::StringArray::fromLines(*probed))
        values.set(line.upToFirstOccurrenceOf("=", false, false),
                   line.fromFirstOccurrenceOf("=", false, false));

    const juce::TemporaryFile decoded(".wav");
    if (!runTool({"ffmpeg", "-v", "error", "-y", "-i", file.getFullPathName(), "-c:a", "pcm_f32le",
                  decoded.getFile().getFullPathName()}))
        return std::nullopt;
    // A key missing from the probe output, or a non-numeric value, reads as 0 through getIntValue.
    FfmpegDecoded result{values["sample_rate"].getIntValue(),
                         values["channels"].getIntValue(),
                         values["bit_rate"].getIntValue(),
                         {}};
    // The WAV's own rate is read into rate and discarded; sampleRate always comes from the probe
    // of the original file.
    double rate = 0.0;
    result.samples = readWavChannel(decoded.getFile(), rate);
    return result;
}

}  // namespace vmp::test
