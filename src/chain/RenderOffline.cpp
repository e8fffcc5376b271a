#include "chain/RenderOffline.h"

#include <algorithm>
#include <memory>

#include "chain/VoiceChain.h"

namespace vmp {

std::vector<float> renderOffline(const ChainParams& params, std::span<const float> samples, double sampleRate,
                                 std::span<const float> noiseProfile, int* latencyOut) {
    constexpr size_t kBlock = 512;
    auto chain = std::make_unique<VoiceChain>();
    // Configured before prepare, so the gains start at their targets without a ramp.
    chain->configure(params);
    chain->prepare(sampleRate);
    if (!noiseProfile.empty())
        chain->setNoiseProfile(noiseProfile.data(), static_cast<int>(noiseProfile.size()));

    const size_t latency = static_cast<size_t>(chain->latencySamples());
    if (latencyOut != nullptr) *latencyOut = static_cast<int>(latency);
    std::vector<float> work(samples.begin(), samples.end());
    work.resize(samples.size() + latency, 0.0f);
    for (size_t at = 0; at < work.size(); at += kBlock)
        chain->process(work.data() + at, static_cast<int>(std::min(kBlock, work.size() - at)));
    return {work.begin() + static_cast<std::ptrdiff_t>(latency), work.end()};
}

}  // namespace vmp
