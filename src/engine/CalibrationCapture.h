#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "engine/SpinLock.h"

namespace vmp {

// Collects the next few seconds of raw microphone input in memory for
// measuring. The buffer is guarded by the recording lock, shared with the
// recording tap; the input thread never waits for it.
class CalibrationCapture {
  public:
    // recordingLock must outlive this object.
    explicit CalibrationCapture(SpinLock& recordingLock) : lock_(recordingLock) {}

    // Message thread. Arms a capture of whole(rate · seconds) samples, rate
    // being inputRate, or 48000 when that is not above 0. A duration that is
    // not above 0 gives an empty capture, which the next tap disarms.
    void start(double seconds, double inputRate);
    // Input thread, once per piece of raw input; skips the piece when the
    // lock is taken. Disarms when the buffer is full.
    void tap(const float* raw, int count) noexcept;
    // Message thread. Fraction 0 … 1 captured; 0 for an empty capture.
    double progress() const noexcept;
    // Message thread. Disarms and returns what was captured so far.
    std::vector<float> take();
    // Any thread.
    bool isCapturing() const noexcept { return armed_.load(); }

  private:
    void append(const float* raw, int count) noexcept;

    SpinLock& lock_;
    // Changed only on the message thread, under the lock.
    std::vector<float> buffer_;
    std::atomic<std::size_t> position_{0};
    std::atomic<bool> armed_{false};
};

}  // namespace vmp
