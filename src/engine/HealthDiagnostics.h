#pragma once

#include <vector>

#include <juce_core/juce_core.h>

#include "engine/EngineStatus.h"
#include "engine/HealthHoldState.h"

namespace vmp {

// One line of the dashboard's health list. Title and text are German source
// texts, translated when drawn.
struct HealthItem {
    enum class Severity { Info = 0, Warning = 1, Error = 2 };

    Severity severity = Severity::Info;
    juce::String id;  // stable, e.g. "input-lost"
    juce::String title;
    juce::String text;

    bool operator==(const HealthItem&) const = default;
};

// Everything the health rules look at, gathered by the dashboard once per refresh.
struct HealthInputs {
    bool inputOpen = false;
    bool inputLost = false;
    bool cableInstalled = false;
    bool cableActive = false;  // routing on and the cable device open
    bool monitoring = false;
    bool monitorIsLoudspeaker = false;
    bool monitorIsCable = false;  // the chosen monitor device is the chosen cable device
    float voiceLevelDb = 0.0f;    // falling peak hold of the raw input
    float noiseFloorDb = 0.0f;
    float calibNoiseFloorDb = 0.0f;  // 0 while the microphone is not calibrated
    bool voiceRecently = false;
    bool clipRecently = false;
    bool underrunRecently = false;
    float cpuLoad = 0.0f;  // 0 … 1
    bool digitalSilence = false;
    bool formatProblem = false;  // the input refused to open
};

// The engine switches and stored settings the rules need besides the status.
struct HealthContext {
    bool cableRouting = false;
    bool monitoring = false;
    juce::String monitorDevice;  // stored choice, "" when none
    juce::String cableDevice;    // stored choice, "" when none
    float calibNoiseFloorDb = 0.0f;
};

// Pure; any thread (the dashboard calls both on the message thread).
HealthInputs makeHealthInputs(const EngineStatus& status, const HealthContext& context, float noiseFloorDb,
                              const HealthHoldState::Reading& holds);
// The items in their fixed order, most fundamental problem first; empty when all is well.
std::vector<HealthItem> buildHealthItems(const HealthInputs& inputs);

}  // namespace vmp
