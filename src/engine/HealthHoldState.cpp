#include "engine/HealthHoldState.h"

#include "chain/Decibels.h"

#include <algorithm>
#include <cmath>

namespace vmp {

HealthHoldState::Reading HealthHoldState::advance(const Sample& sample) {
    voiceLevelDb = std::max(voiceLevelDb - kPeakFallDbPerRefresh, gainToDb(sample.inputPeak));
    voiceHold = sample.voiceActive ? kVoiceHoldRefreshes : std::max(0, voiceHold - 1);
    noteCounts(sample);

    const Reading reading{voiceLevelDb, voiceHold > 0, clipHold > 0, underrunHold > 0};
    clipHold = std::max(0, clipHold - 1);
    underrunHold = std::max(0, underrunHold - 1);
    return reading;
}

void HealthHoldState::noteCounts(const Sample& sample) {
    // The counters run since the engine started; a dashboard created later
    // takes them as they are instead of reporting clips and dropouts of the past.
    if (!countsKnown) {
        lastClipCount = sample.inputClipCount;
        lastUnderruns = sample.underruns;
        countsKnown = true;
    }
    if (sample.inputClipCount != lastClipCount) {
        clipHold = kClipHoldRefreshes;
        lastClipCount = sample.inputClipCount;
    }
    if (sample.underruns != lastUnderruns) {
        underrunHold = kUnderrunHoldRefreshes;
        lastUnderruns = sample.underruns;
    }
}

}  // namespace vmp
