/*
 * Sets up and retargets the linear ramp that next() then steps through.
 */
#include "chain/GainRamp.h"

#include <algorithm>
#include <cmath>

namespace vmp {

void GainRamp::prepare(int lengthSamples) noexcept {
    length_ = std::max(lengthSamples, 1);
    current_ = target_;
    remaining_ = 0;
}

void GainRamp::jumpTo(float target) noexcept {
    target_ = target;
    current_ = target;
    remaining_ = 0;
}

void GainRamp::rampTo(float target) noexcept {
    // Asking again for the same target does nothing, so a ramp already running is not restarted.
    if (std::fabs(static_cast<double>(target) - static_cast<double>(target_)) < 1e-9) return;
    target_ = target;
    remaining_ = length_;
    // The ramp starts from the present gain: going from 1 to 0 over 480 samples gives a step of
    // −1/480.
    step_ = (target_ - current_) / static_cast<float>(length_);
}

}  // namespace vmp
