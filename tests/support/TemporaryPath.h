#pragma once

#include <juce_core/juce_core.h>

namespace vmp::test {

// A path in the temporary folder that no other test process can pick as well:
// ctest runs tests in parallel, and "first free name" races between processes.
inline juce::File uniqueTemporaryPath(const juce::String& prefix, const juce::String& suffix = {}) {
    return juce::File::getSpecialLocation(juce::File::tempDirectory)
        .getChildFile(prefix + "-" + juce::Uuid().toString() + suffix);
}

}  // namespace vmp::test
