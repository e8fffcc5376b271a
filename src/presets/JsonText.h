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

// Every JSON text from outside (files, settings, codes, the service) is read
// here: a void var when it is no JSON, not whole UTF-8 or holds a number the
// framework does not read correctly; a zero byte ends the text. Any thread.
juce::var parseJson(const juce::String& text);

// A whole number read from outside JSON: a double out of range, NaN or an
// infinity gives the fallback, where a plain conversion is undefined.
juce::int64 jsonInteger(const juce::var& value, juce::int64 fallback);
int jsonInt(const juce::var& value, int fallback);

}  // namespace vmp
