#pragma once

#include <juce_core/juce_core.h>

#include "state/AppState.h"
#include "ui/OnlineServices.h"

namespace vmp::ui {

// Renders every page of an off-screen main component, fed by the engine's
// demonstration voice, at scale 2 into "<page id>.png" files in folder (and
// the calibration result as "kalibrierung-ergebnis.png"). Needs no display.
// Message thread. Failures to write are silent: the program quits anyway.
void exportScreenshots(AppState& state, OnlineServices online, const juce::File& folder);

}  // namespace vmp::ui
