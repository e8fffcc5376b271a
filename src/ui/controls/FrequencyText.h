#pragma once

#include <juce_core/juce_core.h>

namespace vmp::ui {

// «80 Hz» below 1 kHz, «1.50 kHz» below 10 kHz, «12.0 kHz» above.
juce::String formatFrequency(double hz);

// Reads what a user typed into a frequency box: digits with "." or ",", and a
// lower-case "k" anywhere for kilohertz («1,5k» → 1500, «800 Hz» → 800).
double parseFrequency(const juce::String& text);

}  // namespace vmp::ui
