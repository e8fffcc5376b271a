#pragma once

namespace vmp {

// A linear gain that moves to a new target over a fixed number of samples,
// so gain and mute changes never click.
class GainRamp {
  public:
    // Sets the ramp length and settles on the current target.
    void prepare(int lengthSamples) noexcept;
    void jumpTo(float target) noexcept;
    // Starts a ramp from the present gain when the target really changes.
    void rampTo(float target) noexcept;

    float next() noexcept {
        if (remaining_ > 0) {
            current_ += step_;
            if (--remaining_ == 0) current_ = target_;
        }
        return current_;
    }

    float current() const noexcept { return current_; }
    float target() const noexcept { return target_; }
    int remaining() const noexcept { return remaining_; }

  private:
    float current_ = 1.0f;
    float target_ = 1.0f;
    float step_ = 0.0f;
    int length_ = 1;
    int remaining_ = 0;
};

}  // namespace vmp
