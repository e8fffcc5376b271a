#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

#include "calibration/CalibrationReport.h"
#include "ui/views/ImprovementView.h"
#include "ui/views/ToneBalanceView.h"

namespace vmp::ui {

// What the calibration page shows of a result: the report's texts, the
// before/after rows and the tone curves. Pure functions; message thread.

// One bulleted line per note; for a valid report the settings line follows.
juce::String calibrationReportText(const CalibrationReport& report);

// The audition buffer is the room noise (up to speechStart) followed by the
// voice; processed is the same buffer through the preview settings. The first
// row follows the preview, the others are the report's own measurements.
std::vector<ImprovementRow> comparisonRows(const CalibrationReport& report,
                                           const std::vector<float>& audition,
                                           const std::vector<float>& processed, std::size_t speechStart,
                                           double sampleRate);

ToneData toneDataOf(const CalibrationReport& report);

// "Kalibriert - " and the device name before its first "(", or "Mikrofon".
juce::String calibratedPresetName(const juce::String& inputDevice);
// "Automatisch kalibriert am 3 Mar 2025 9:07pm".
juce::String calibratedPresetDescription(juce::Time when);

}  // namespace vmp::ui
