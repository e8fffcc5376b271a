#include "cli/ExportCommand.h"

#include <ostream>

#include "cli/AudioFiles.h"
#include "cli/CliCommands.h"
#include "studio/Export.h"

namespace vmp::cli {

int runExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.size() != 2) return badInput(err, std::string("usage: velmora-cli ") + kExportUsage);
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File input = cwd.getChildFile(juce::String::fromUTF8(args[0].c_str()));
    const juce::File output = cwd.getChildFile(juce::String::fromUTF8(args[1].c_str()));
    // The program would turn any other name into WAV; here a typo should not pass unnoticed.
    if (!output.hasFileExtension("wav;flac;mp3"))
        return badInput(err, "the output must end in .wav, .flac or .mp3: " + args[1]);
    const auto recording = readMonoRecording(input, 0);
    if (!recording) return badInput(err, "cannot read audio from " + input.getFullPathName().toStdString());

    const ExportResult result = writeExport(recording->samples, recording->sampleRate, output);
    if (result.failed())
        return badInput(err, "cannot export to " + output.getFullPathName().toStdString() + ": " +
                                 result.message.toStdString());
    out << result.message << "\n";
    return kExitOk;
}

}  // namespace vmp::cli
