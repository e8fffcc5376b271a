#include "account/UpdateManifest.h"
#include "updater/InstallCommand.h"
#include "updater/Updater.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace {

// The tests' build only: the key and the install command come from the
// environment. The installed updater trusts nothing but its compiled key.
vmp::UpdaterSetup updaterSetup() {
#if VMP_UPDATER_TEST_BUILD
    const juce::String command = juce::SystemStats::getEnvironmentVariable("VMP_TEST_INSTALL_COMMAND", {});
    return {juce::SystemStats::getEnvironmentVariable("VMP_TEST_UPDATE_PUBLIC_KEY", {}),
            [command](const juce::File& installer) {
                return juce::StringArray{command, installer.getFullPathName()};
            }};
#else
    return {vmp::compiledUpdatePublicKey(), vmp::systemInstallCommand};
#endif
}

juce::StringArray commandLineWords([[maybe_unused]] int argc, [[maybe_unused]] char* argv[]) {
    juce::StringArray words;
#if JUCE_WINDOWS
    // The wide command line: the narrow one loses a user name with umlauts.
    for (const auto& word : juce::JUCEApplicationBase::getCommandLineParameterArray())
        words.add(word.unquoted());
#else
    for (int i = 1; i < argc; ++i) words.add(juce::String::fromUTF8(argv[i]));
#endif
    return words;
}

}  // namespace

int main(int argc, char* argv[]) {
    const auto arguments = vmp::parseUpdaterArguments(commandLineWords(argc, argv));
    if (!arguments) {
        std::cerr << "usage: --installer FILE --manifest FILE --pid NUMBER --app FILE\n";
        return 64;
    }
    return vmp::Updater(*arguments, updaterSetup()).run();
}
