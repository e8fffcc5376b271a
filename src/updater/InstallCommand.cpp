/*
 * Builds the command line that installs a package silently: the installer with "/S" on Windows,
 * otherwise the first pkexec on PATH running apt-get on the package.
 */
#include "updater/InstallCommand.h"

namespace vmp {

juce::StringArray systemInstallCommand(const juce::File& installer) {
#if JUCE_WINDOWS
    return {installer.getFullPathName(), "/S"};
#else
    for (const auto& folder :
         juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", {}), ":", {})) {
        const juce::File pkexec = juce::File(folder).getChildFile("pkexec");
        // Relative PATH entries are skipped; when no folder holds pkexec, the empty list tells the
        // caller there is no password prompt.
        if (juce::File::isAbsolutePath(folder) && pkexec.existsAsFile())
            return {pkexec.getFullPathName(), "/usr/bin/apt-get", "install", "-y",
                    installer.getFullPathName()};
    }
    return {};
#endif
}

}  // namespace vmp
