#pragma once

#include <atomic>

namespace vmp {

// Written by the audio thread after every block, read by the interface without
// locks. Peaks are read-and-reset so none is lost between two reads; the other
// members are single values of the latest block (members of different blocks
// may be combined, which is fine for display).
struct ChainMeters {
    std::atomic<float> inputPeak{0.0f};
    std::atomic<float> inputRms{0.0f};
    std::atomic<float> outputPeak{0.0f};
    std::atomic<float> outputRms{0.0f};
    std::atomic<float> gateGainDb{0.0f};
    std::atomic<float> deEsserReductionDb{0.0f};
    std::atomic<float> compReductionDb{0.0f};
    std::atomic<float> limiterGainDb{0.0f};
    std::atomic<float> levelerGainDb{0.0f};
    std::atomic<float> noiseFloorDb{-90.0f};
    std::atomic<float> noiseReductionDb{0.0f};
    std::atomic<bool> voiceActive{false};
    std::atomic<bool> gateOpen{true};
    std::atomic<float> gateLevelDb{-120.0f};
    std::atomic<float> gateThresholdDb{-45.0f};
    std::atomic<int> inputClipCount{0};
    std::atomic<int> limiterClipCount{0};

    // Any reader thread.
    float takeInputPeak() noexcept { return inputPeak.exchange(0.0f); }
    float takeOutputPeak() noexcept { return outputPeak.exchange(0.0f); }
};

}  // namespace vmp
