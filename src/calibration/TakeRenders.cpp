/*
 * Caches one shared future of a take's noise-suppressed input stages for the latest input-stage
 * setting. prepare starts it, and render waits on it and then runs the rest of the chain.
 */
#include "calibration/TakeRenders.h"

namespace vmp {

TakeRenders::TakeRenders(std::span<const float> take, double sampleRate, const std::vector<float>& noiseProfile)
    : take_(take), sampleRate_(sampleRate), noiseProfile_(noiseProfile) {}

void TakeRenders::prepare(const ChainParams& params) {
    suppressedFor(params);
}

std::vector<float> TakeRenders::render(const ChainParams& params) {
    return renderSuppressed(suppressedFor(params).get(), params);
}

std::shared_future<SuppressedRecording> TakeRenders::suppressedFor(const ChainParams& params) {
    const std::lock_guard lock(mutex_);
    // A different setting replaces the cache, but callers already holding the old shared future
    // still get their result.
    if (!suppressed_.valid() || !sameInputStages(prepared_, params)) {
        suppressed_ = std::async(std::launch::async, [take = take_, rate = sampleRate_,
                                                      profile = noiseProfile_, params] {
                          return suppressOffline(params, take, rate, profile);
                      }).share();
        prepared_ = params;
    }
    return suppressed_;
}

}  // namespace vmp
