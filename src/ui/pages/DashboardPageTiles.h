#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

#include "engine/EngineStatus.h"
#include "engine/HealthDiagnostics.h"

namespace vmp::ui {

// The dashboard's status tiles in the order they are laid out.
enum class DashboardTile {
    Microphone,
    VirtualMic,
    Latency,
    Load,
    Preset,
    NoiseFloor,
    Voice,
    Dropouts,
    Count
};

struct TileValue {
    juce::String text;  // German, translated by the tile when drawn
    juce::Colour colour;
};

// What the tiles show besides the engine status, gathered once per refresh.
struct TileContext {
    bool cableRouting = false;
    juce::String presetName;
    bool presetModified = false;
    float noiseFloorDb = 0.0f;
    bool voiceActive = false;
    bool underrunRecently = false;
};

// Message thread (reads the palette).
TileValue dashboardTileValue(DashboardTile tile, const EngineStatus& status, const TileContext& context);

// Message thread: the diagnostics list in the active language, since the text
// editor that shows it does not translate.
juce::String diagnosticsText(const std::vector<HealthItem>& items);

}  // namespace vmp::ui
