/*
 * Implements export: IN and OUT are resolved against the current working directory, and OUT's
 * extension is checked before anything is read. IN is read as one mono recording, a warning goes
 * to err if it was cut, and writeAudioFile writes it at the input's rate and fills the info line
 * printed on success.
 */
#include "cli/ExportCommand.h"

#include <ostream>

#include "cli/AudioFiles.h"
#include "cli/CliCommands.h"

namespace vmp::cli {

int runExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) return badInput(err, std::string("usage: velmora-cli ") + kExportUsage);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File input = cwd.getChildFile(juce::String::fromUTF8(args[0].c_str()));
    const juce::File output = cwd.getChildFile(juce::String::fromUTF8(args[1].c_str()));
    if (!isExportableAudioFile(output))
        return badInput(err, "the output must end in .wav, .flac or .mp3: " + args[1]);
    const auto recording = readMonoRecording(input, 0);
    if (!recording) return badInput(err, "cannot read audio from " + input.getFullPathName().toStdString());
    warnIfTruncated(err, input, *recording);

    juce::String info;
    // A write error is reported as bad input with exit 2, not as a failure.
    if (auto error = writeAudioFile(output, recording->samples, recording->sampleRate, &info); !error.empty())
        return badInput(err, error);
    out << info << "\n";
    return kExitOk;
}

}  // namespace vmp::cli
