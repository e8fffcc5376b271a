#include "ui/controls/FrequencyText.h"

#include <cmath>

namespace vmp::ui {

juce::String formatFrequency(double hz) {
    // Halves away from zero (the framework's rounding takes halves to even).
    if (hz < 1000.0) return juce::String(static_cast<int>(std::lround(hz))) + " Hz";
    const double khz = hz / 1000.0;
    return juce::String(khz, khz < 10.0 ? 2 : 1) + " kHz";
}

double parseFrequency(const juce::String& text) {
    const double number = text.retainCharacters("0123456789.,").replaceCharacter(',', '.').getDoubleValue();
    return text.containsChar('k') ? number * 1000.0 : number;
}

}  // namespace vmp::ui
