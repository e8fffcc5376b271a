#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vmp {

// The updater's command line: "--installer" file "--manifest" file "--pid"
// number "--app" file, in any order.
struct UpdaterArguments {
    juce::File installer;
    juce::File manifest;
    juce::uint32 processId = 0;
    juce::File program;
};

// Nothing when an option is missing, repeated or unknown, or a path is not absolute.
std::optional<UpdaterArguments> parseUpdaterArguments(const juce::StringArray& words);

}  // namespace vmp
