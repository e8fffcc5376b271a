#pragma once

#include <vector>

#include "chain/ChainParams.h"

namespace vmp {

// Look-ahead peak limiter. Each sample's required gain goes through a window
// minimum and a moving average of the look-ahead length L, so the gain ramps
// down linearly and reaches the required value exactly when the loud sample
// leaves the L - 1 sample delay. A hard clip at the ceiling catches the rest.
class LookaheadLimiter {
  public:
    // Not the audio thread: allocates the rings for the largest look-ahead.
    void prepare(double sampleRate, double maxLookaheadMs);
    void configure(const ChainParams::Limiter& p) noexcept;
    float process(float x) noexcept;
    // Clears rings and gain; the clip count keeps running.
    void reset() noexcept;

    int latencySamples() const noexcept { return p_.enabled && L_ > 0 ? L_ - 1 : 0; }
    float gain() const noexcept { return gain_; }
    int clipCount() const noexcept { return clipCount_; }

    int lookaheadSamples() const noexcept { return L_; }
    int maxLookaheadSamples() const noexcept { return maxL_; }
    float ceiling() const noexcept { return ceiling_; }
    // Running sum of the last L window minima, exposed to check it stays exact.
    double windowSum() const noexcept { return windowSum_; }

  private:
    struct Candidate {
        float gain = 1.0f;
        long long sampleNumber = 0;
    };

    float windowMinimum(float required) noexcept;
    double exactWindowSum() const noexcept;

    double sampleRate_ = 48000.0;
    ChainParams::Limiter p_{};
    float ceiling_ = 1.0f;
    float releaseCoef_ = 0.0f;
    float gain_ = 1.0f;
    int L_ = 0;     // 0 until prepared
    int maxL_ = 0;  // ring length is maxL_ + 1
    std::vector<float> delay_;
    std::vector<float> windowMin_;
    std::vector<Candidate> candidates_;
    int candidateFront_ = 0;
    int candidateCount_ = 0;
    long long sampleNumber_ = 0;
    int writeIndex_ = 0;
    double windowSum_ = 0.0;
    int clipCount_ = 0;
};

}  // namespace vmp
