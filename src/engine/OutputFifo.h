#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace vmp {

// Carries the mono voice from the input thread to one output thread, whose
// device may run at another rate and on its own clock. The reader resamples
// with a cubic interpolator whose step follows the rate ratio and leans by at
// most 1 % towards a target fill, so clock drift never piles up or runs dry.
// One writer and one reader; neither ever waits for the other.
class OutputFifo {
  public:
    static constexpr std::uint64_t kSize = 65536;
    // Also the largest fill the writer accepts.
    static constexpr std::uint64_t kMask = kSize - 1;

    OutputFifo();

    // Input thread only. A block that does not fit is cut: the rest is dropped
    // and counted as one overflow. now is in seconds on the clock the reader uses.
    void write(const float* samples, int count, double now) noexcept;

    // The output thread only. Fills out with count samples at the output rate;
    // silence while priming and after running dry.
    void read(float* out, int count, double now) noexcept;

    // Any thread (device starts and demo mode run on the message thread, an
    // output device's start too), also while the other side runs. targetExtra is the
    // reserve, in input samples, kept on top of one input and one output block.
    void setRates(double inRate, double outRate, double targetExtra) noexcept;
    // Any thread: the next read drops what the ring holds and primes again.
    void requestReset() noexcept;

    // Any thread, for display: the values are recent, not a consistent set.
    float smoothedFill() const noexcept { return smoothedFill_.load(std::memory_order_relaxed); }
    int underruns() const noexcept { return underruns_.load(std::memory_order_relaxed); }
    int overflows() const noexcept { return overflows_.load(std::memory_order_relaxed); }
    double inRate() const noexcept { return inRate_.load(std::memory_order_relaxed); }

  private:
    std::uint64_t restart(std::uint64_t written) noexcept;
    std::uint64_t resynchronise(std::uint64_t written, std::uint64_t position, double need) noexcept;
    double driftCorrection(double estimate, double need) noexcept;
    std::uint64_t interpolate(float* out, int count, std::uint64_t written, std::uint64_t position,
                              double step) noexcept;

    std::vector<float> buffer_;
    alignas(64) std::atomic<std::uint64_t> writeCount_{0};
    alignas(64) std::atomic<std::uint64_t> readCount_{0};
    alignas(64) std::atomic<double> inRate_{48000.0};
    std::atomic<double> outRate_{48000.0};
    std::atomic<double> targetExtra_{960.0};
    std::atomic<bool> resetRequest_{true};
    std::atomic<float> smoothedFill_{0.0f};
    std::atomic<double> lastWriteTime_{0.0};
    std::atomic<int> lastWriteCount_{0};
    std::atomic<int> underruns_{0};
    std::atomic<int> overflows_{0};
    // Reader-only state.
    double frac_ = 0.0;
    double ratioError_ = 0.0;
    double fillAverage_ = 0.0;
    bool priming_ = true;
    bool seedAverage_ = true;

    static_assert(std::atomic<double>::is_always_lock_free &&
                  std::atomic<std::uint64_t>::is_always_lock_free);
};

}  // namespace vmp
