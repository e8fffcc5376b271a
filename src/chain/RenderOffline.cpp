/*
 * Renders a recording offline in two passes on fresh chains. suppressOffline pads the input with
 * silence and runs only the input stages; renderSuppressed runs the output stages of a second
 * chain over that result and cuts the chain's whole delay from the front. Splitting the passes
 * lets several renders share one suppressed recording, as long as their input stages match.
 */
#include "chain/RenderOffline.h"

#include <algorithm>
#include <memory>

#include "chain/VoiceChain.h"

namespace vmp {
namespace {

constexpr std::size_t kBlock = 512;

std::unique_ptr<VoiceChain> offlineChain(const ChainParams& params, double sampleRate) {
    auto chain = std::make_unique<VoiceChain>();
    // Configured before prepare, so the gains start at their targets without a ramp.
    chain->configure(params);
    chain->prepare(sampleRate);
    return chain;
}

template <typename Process>
void inBlocks(std::vector<float>& samples, std::size_t count, Process&& process) {
    // Hands the buffer over in chunks of kBlock, so 1200 samples go as 512, 512 and 176.
    for (std::size_t at = 0; at < count; at += kBlock)
        process(samples.data() + at, static_cast<int>(std::min(kBlock, count - at)));
}

}  // namespace

bool sameInputStages(const ChainParams& a, const ChainParams& b) {
    return a.input == b.input && a.highPass == b.highPass && a.hum == b.hum && a.noise == b.noise;
}

SuppressedRecording suppressOffline(const ChainParams& params, std::span<const float> samples, double sampleRate,
                                    std::span<const float> noiseProfile) {
    const auto chain = offlineChain(params, sampleRate);
    if (!noiseProfile.empty()) chain->setNoiseProfile(noiseProfile.data(), static_cast<int>(noiseProfile.size()));
    // The zeros appended past the end let the delaying stages flush the recording's tail. Without
    // them the last samples would never reach the output.
    const auto padding =
        static_cast<std::size_t>(chain->inputStagesLatencySamples() + chain->maxOutputStagesLatencySamples());
    SuppressedRecording suppressed{params, {}, samples.size(), sampleRate};
    suppressed.samples.assign(samples.begin(), samples.end());
    suppressed.samples.resize(samples.size() + padding, 0.0f);
    inBlocks(suppressed.samples, suppressed.samples.size(),
             [&](float* block, int count) { chain->processInputStages(block, count); });
    return suppressed;
}

std::vector<float> renderSuppressed(const SuppressedRecording& suppressed, const ChainParams& params, int* latencyOut) {
    // Other input stages could need more padding than there is, and would give a wrong render.
    if (!sameInputStages(suppressed.params, params)) return {};
    const auto chain = offlineChain(params, suppressed.sampleRate);
    const auto latency = static_cast<std::size_t>(chain->latencySamples());
    // The copy below reads length + latency samples, so a buffer padded for a shorter delay is
    // refused rather than read past its end.
    if (suppressed.length + latency > suppressed.samples.size()) return {};
    if (latencyOut != nullptr) *latencyOut = static_cast<int>(latency);
    // The padding covers any delay of these input stages and any output stages.
    std::vector<float> work(suppressed.samples.begin(),
                            suppressed.samples.begin() + static_cast<std::ptrdiff_t>(suppressed.length + latency));
    inBlocks(work, work.size(), [&](float* block, int count) { chain->processOutputStages(block, count); });
    // Dropping the first latency samples leaves exactly length samples aligned with the input. For
    // example, length 48000 and latency 960 run 48960 samples and return 48000.
    return {work.begin() + static_cast<std::ptrdiff_t>(latency), work.end()};
}

std::vector<float> renderOffline(const ChainParams& params, std::span<const float> samples, double sampleRate,
                                 std::span<const float> noiseProfile, int* latency) {
    return renderSuppressed(suppressOffline(params, samples, sampleRate, noiseProfile), params, latency);
}

}  // namespace vmp
