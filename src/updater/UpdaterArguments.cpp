/*
 * Turns the updater's eight command-line words into its arguments by reading them as option-value
 * pairs, in any order.
 */
#include "updater/UpdaterArguments.h"

#include <map>

namespace vmp {

std::optional<UpdaterArguments> parseUpdaterArguments(const juce::StringArray& words) {
    std::map<juce::String, juce::String> values;
    for (int i = 0; i + 1 < words.size(); i += 2) values[words[i]] = words[i + 1];
    const juce::StringArray options{"--installer", "--manifest", "--pid", "--app"};
    // A repeated option overwrites its value and shrinks the map below four, so exactly eight
    // words, four distinct keys and all four known options leave no room for an unknown or
    // repeated one.
    if (words.size() != 8 || values.size() != 4) return std::nullopt;
    for (const auto& option : options)
        if (values.count(option) == 0) return std::nullopt;
    const auto path = [&](const char* option) {
        const juce::String& value = values[option];
        return juce::File::isAbsolutePath(value) ? juce::File(value) : juce::File();
    };
    const juce::String& pid = values["--pid"];
    UpdaterArguments arguments{path("--installer"), path("--manifest"),
                               static_cast<juce::uint32>(pid.getLargeIntValue()), path("--app")};
    // A relative path became an empty File above; the pid must be all digits and non-zero, so "0"
    // or "12a" is rejected.
    const bool complete = arguments.installer != juce::File() && arguments.manifest != juce::File() &&
                          arguments.program != juce::File() && pid.containsOnly("0123456789") &&
                          arguments.processId != 0;
    if (!complete) return std::nullopt;
    return arguments;
}

}  // namespace vmp
