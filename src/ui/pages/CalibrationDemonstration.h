#pragma once

#include <vector>

namespace vmp::ui {

// The three takes of a calibration: room silence, normal reading, loud speech.
struct CalibrationTakes {
    std::vector<float> silence, normal, loud;
};

// A calibration that needs no microphone, for the screenshot mode's picture of
// the result: 5 s of room with 50 Hz hum, then 18 s and 5 s of a synthetic
// voice over the same room, at kDemonstrationRate. The same on every machine.
// Any thread.
inline constexpr double kDemonstrationRate = 48000.0;
CalibrationTakes demonstrationTakes();

}  // namespace vmp::ui
