#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// Every JSON the program writes keeps at most this many decimal places.
inline constexpr int kJsonMaxDecimals = 15;

// JSON on one line: settings values, share codes, service bodies and the
// text sync hashes are taken over.
inline juce::String oneLineJson(const juce::var& value) {
    return juce::JSON::toString(value, true, kJsonMaxDecimals);
}

}  // namespace vmp
