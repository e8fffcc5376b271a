#pragma once

#include <future>
#include <mutex>
#include <span>
#include <vector>

#include "chain/ChainParams.h"
#include "chain/RenderOffline.h"

namespace vmp {

// One take rendered under several settings. Noise suppression is most of a
// render's time, so the input stages run once per input-stage setting and
// every render with that setting starts from their result. Any thread; renders
// may run on several threads at once.
class TakeRenders {
  public:
    // The take and the noise profile (read when the input stages start) must
    // outlive this object.
    TakeRenders(std::span<const float> take, double sampleRate, const std::vector<float>& noiseProfile);

    // Starts the input stages for params on a thread of their own, unless
    // they already ran or run for the same input stages.
    void prepare(const ChainParams& params);
    // The take through the whole chain, equal to renderOffline.
    std::vector<float> render(const ChainParams& params);

  private:
    std::shared_future<SuppressedRecording> suppressedFor(const ChainParams& params);

    std::span<const float> take_;
    double sampleRate_;
    const std::vector<float>& noiseProfile_;
    std::mutex mutex_;
    std::shared_future<SuppressedRecording> suppressed_;
    ChainParams prepared_;
};

}  // namespace vmp
