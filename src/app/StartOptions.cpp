#include "app/StartOptions.h"

namespace vmp {
namespace {

// The text after "--screenshots=" up to " --" or the end, without one pair of enclosing quotes.
juce::String screenshotFolder(const juce::String& commandLine) {
    const juce::String option = "--screenshots=";
    const int start = commandLine.indexOf(option);
    if (start < 0) return {};
    const auto rest = commandLine.substring(start + option.length());
    const auto end = rest.indexOf(" --");
    auto folder = end < 0 ? rest : rest.substring(0, end);
    for (const auto* quote : {"\"", "'"}) {
        if (folder.length() >= 2 && folder.startsWith(quote) && folder.endsWith(quote))
            return folder.substring(1, folder.length() - 1);
        // The framework joins the arguments of a Linux start into one text and
        // quotes each that holds a space, the option's name included.
        if (start > 0 && commandLine.substring(start - 1, start) == quote && folder.endsWith(quote))
            return folder.dropLastCharacters(1);
    }
    return folder;
}

}  // namespace

StartOptions parseStartOptions(const juce::String& commandLine) {
    StartOptions options;
    options.minimized = commandLine.contains("--minimized");
    options.screenshotFolder = screenshotFolder(commandLine);
    options.darkTheme = commandLine.contains("--theme=dark");
    options.english = commandLine.contains("--lang=en");
    options.updated = commandLine.contains("--updated");
    options.updateFailed = commandLine.contains("--update-failed");
    return options;
}

}  // namespace vmp
