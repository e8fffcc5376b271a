#pragma once

#include <algorithm>
#include <cmath>

#include "chain/Biquad.h"
#include "chain/ChainParams.h"
#include "chain/CleanSample.h"

namespace vmp {

// Tone shaping, a high-band exciter and soft saturation, with a DC blocker behind the saturation.
class Enhancer {
  public:
    enum ToneFilter : int { Presence = 0, Warmth, Bass, Air, kToneFilterCount };

    // Not the audio thread: the chain prepares its stages before audio starts.
    void prepare(double sampleRate) noexcept;
    void configure(const ChainParams::Enhancer& p) noexcept;
    float process(float x) noexcept;
    void reset() noexcept;

    const Biquad& toneFilter(ToneFilter which) const noexcept { return tone_[which]; }
    const Biquad& exciterFilter() const noexcept { return exciterFilter_; }

  private:
    void configure(const ChainParams::Enhancer& p, bool forceRedesign) noexcept;

    double sampleRate_ = 48000.0;
    ChainParams::Enhancer p_{};
    Biquad tone_[kToneFilterCount];
    Biquad exciterFilter_;
    float dcPrevInput_ = 0.0f;
    float dcPrevOutput_ = 0.0f;
    float dcR_ = 0.0f;
};

inline float Enhancer::process(float x) noexcept {
    // The side filter runs while off too, so switching on does not start from a cold state.
    const float a = exciterFilter_.process(x);
    if (!p_.enabled) return x;

    if (p_.bassDb != 0.0f) x = tone_[Bass].process(x);
    if (p_.warmthDb != 0.0f) x = tone_[Warmth].process(x);
    if (p_.presenceDb != 0.0f) x = tone_[Presence].process(x);
    if (p_.airDb != 0.0f) x = tone_[Air].process(x);

    const float g = std::clamp(p_.exciter, 0.0f, 1.0f);
    if (g > 0.0f) x += std::tanh(2.5f * a) * 0.15f * g;

    const float s = std::clamp(p_.saturation, 0.0f, 1.0f);
    if (s <= 0.0f) return x;
    const float k = 1.0f + 4.0f * s;
    float u;
    if (p_.satType == 1) {
        u = std::tanh(k * x);
    } else {
        // The bias tilts the curve (even harmonics); subtracting its own value keeps silence at zero.
        const float bias = 0.15f * s;
        u = std::tanh(bias + k * x) - std::tanh(bias);
    }
    const float v = (1.0f - 0.5f * s) * x + 0.5f * s * (u / k);

    // The biased curve leaves an offset that must not reach the output.
    const float y = dcR_ * dcPrevOutput_ + (v - dcPrevInput_);
    dcPrevInput_ = v;
    dcPrevOutput_ = y;
    flushTinyState(dcPrevOutput_);
    return y;
}

}  // namespace vmp
