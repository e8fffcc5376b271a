#pragma once

#include <vector>

#include "chain/ChainParams.h"
#include "presets/PresetStore.h"

namespace vmp::ui::test {

// The preset of the key-values example: ratio 3, threshold −18, presence 2.5,
// warmth 1, bass 0, high-pass 80 Hz; a share code carries it exactly, since
// no value has more than three decimals.
inline ChainParams keyValuesExample() {
    ChainParams params = defaultChainParams();
    params.comp.ratio = 3.0f;
    params.comp.thresholdDb = -18.0f;
    params.enhancer.presenceDb = 2.5f;
    params.enhancer.warmthDb = 1.0f;
    params.enhancer.bassDb = 0.0f;
    params.highPass.freq = 80.0f;
    return params;
}

// The row of the entry with this name, -1 when there is none.
inline int rowNamed(const std::vector<PresetInfo>& entries, const juce::String& name) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace vmp::ui::test
