#pragma once

#include <juce_core/juce_core.h>

namespace vmp {

// A literal with umlauts or dashes as the framework's string (its plain
// constructor takes ASCII only).
inline juce::String utf8(const char* text) {
    return juce::String::fromUTF8(text);
}

}  // namespace vmp
