#include "platform/RunningPrograms.h"

namespace vmp {
namespace {

// Only ASCII letters: the names are compared with the rules' lower-cased names.
juce::String asciiLowerCase(const juce::String& text) {
    juce::String lowered;
    for (auto character : text)
        lowered += (character >= 'A' && character <= 'Z') ? static_cast<juce::juce_wchar>(character + 32)
                                                          : character;
    return lowered;
}

}  // namespace

juce::StringArray programNameList(const juce::StringArray& executableNames) {
    juce::StringArray names;
    for (const auto& name : executableNames)
        if (name.isNotEmpty()) names.add(asciiLowerCase(name));
    names.removeDuplicates(false);
    names.sort(false);
    return names;
}

}  // namespace vmp
