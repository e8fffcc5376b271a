#include "chain/LookaheadLimiter.h"

#include "chain/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace vmp {
namespace {

// Largest gain that keeps |x| at or below the ceiling even after rounding, so a
// steady over-level signal is not counted as clipping by one rounding step.
float requiredGain(float magnitude, float ceiling) noexcept {
    if (!(magnitude > ceiling)) return 1.0f;
    float g = ceiling / magnitude;
    if (g * magnitude > ceiling) g = std::nextafter(g, 0.0f);
    return g;
}

}  // namespace

void LookaheadLimiter::prepare(double sampleRate, double maxLookaheadMs) {
    sampleRate_ = sampleRate;
    // The tolerance stops a product like 240.0000001 from costing a whole extra sample.
    const double maxSamples = std::ceil(maxLookaheadMs * sampleRate / 1000.0 - 1e-9);
    maxL_ = std::max(static_cast<int>(std::clamp(maxSamples, 0.0, 1e7)) + 1, 2);
    const auto ringSize = static_cast<std::size_t>(maxL_ + 1);
    delay_.assign(ringSize, 0.0f);
    windowMin_.assign(ringSize, 1.0f);
    candidates_.assign(ringSize, {});
    L_ = 0;
    configure(p_);
    reset();
}

void LookaheadLimiter::configure(const ChainParams::Limiter& p) noexcept {
    // While off nothing went into the delay line: switched on again it would
    // replay what it held from before.
    const bool switchedOn = p.enabled && !p_.enabled;
    p_ = p;
    ceiling_ = std::pow(10.0f, std::clamp(p.ceilingDb, -24.0f, 0.0f) / 20.0f);
    releaseCoef_ = smoothingCoefficientMs(std::max(p.releaseMs, 5.0f), sampleRate_);
    if (maxL_ == 0) return;  // not prepared yet
    const double wanted = std::round(static_cast<double>(p.lookaheadMs) * sampleRate_ / 1000.0);
    const int L = static_cast<int>(std::clamp(wanted, 1.0, static_cast<double>(maxL_)));
    if (L != L_ || switchedOn) {
        L_ = L;
        reset();
    }
}

void LookaheadLimiter::reset() noexcept {
    std::fill(delay_.begin(), delay_.end(), 0.0f);
    std::fill(windowMin_.begin(), windowMin_.end(), 1.0f);
    candidateFront_ = candidateCount_ = 0;
    sampleNumber_ = 0;
    writeIndex_ = 0;
    gain_ = 1.0f;
    windowSum_ = L_;
}

// The minimum of the last L required gains, kept as a queue of the candidates
// that can still become the minimum (rising values, oldest first): the same
// result as scanning the window, at a constant cost per sample on average.
// Gains before a reset count as 1, which never lowers a minimum.
float LookaheadLimiter::windowMinimum(float required) noexcept {
    const int capacity = static_cast<int>(candidates_.size());
    auto at = [&](int i) -> Candidate& { return candidates_[(candidateFront_ + i) % capacity]; };
    ++sampleNumber_;
    while (candidateCount_ > 0 && at(candidateCount_ - 1).gain >= required) --candidateCount_;
    at(candidateCount_++) = {required, sampleNumber_};
    while (at(0).sampleNumber <= sampleNumber_ - L_) {
        candidateFront_ = (candidateFront_ + 1) % capacity;
        --candidateCount_;
    }
    return at(0).gain;
}

double LookaheadLimiter::exactWindowSum() const noexcept {
    const int n = maxL_ + 1;
    double sum = 0.0;
    for (int i = 0; i < L_; ++i) sum += windowMin_[(writeIndex_ + n - i) % n];
    return sum;
}

float LookaheadLimiter::process(float x) noexcept {
    if (!p_.enabled || L_ == 0) return x;
    const int n = maxL_ + 1;
    writeIndex_ = writeIndex_ + 1 == n ? 0 : writeIndex_ + 1;
    delay_[writeIndex_] = x;
    const float e = windowMinimum(requiredGain(std::fabs(x), ceiling_));
    windowSum_ += static_cast<double>(e) - windowMin_[(writeIndex_ + n - L_) % n];
    windowMin_[writeIndex_] = e;
    // Once per lap the sum starts afresh, so rounding cannot pile up.
    if (writeIndex_ == 0) windowSum_ = exactWindowSum();

    const auto avg = static_cast<float>(windowSum_ / L_);
    // Written as avg + c·(gain − avg) so rounding can never lift the gain above avg.
    gain_ = gain_ > avg ? avg : avg + releaseCoef_ * (gain_ - avg);

    float y = gain_ * delay_[(n + writeIndex_ - L_ + 1) % n];
    if (std::fabs(y) > ceiling_) {
        ++clipCount_;
        y = std::copysign(ceiling_, y);
    }
    return y;
}

}  // namespace vmp
