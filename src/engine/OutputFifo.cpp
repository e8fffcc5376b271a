#include "engine/OutputFifo.h"

#include <algorithm>

namespace vmp {

namespace {

// Smoothing per block of the fill error and of the displayed fill.
constexpr double kSmoothing = 0.01;
// Relative step change per unit of smoothed relative fill error, and its limit.
constexpr double kCorrectionGain = 0.01;
constexpr double kMaxCorrection = 0.01;
// The interpolator reads one sample behind and two ahead of the read position.
constexpr double kPointsAhead = 3.0;

float catmullRom(const float* buffer, std::uint64_t position, float t) noexcept {
    constexpr std::uint64_t mask = OutputFifo::kMask;
    const float xm1 = buffer[(position - 1) & mask];
    const float x0 = buffer[position & mask];
    const float x1 = buffer[(position + 1) & mask];
    const float x2 = buffer[(position + 2) & mask];
    const float c1 = 0.5f * (x1 - xm1);
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 1.5f * (x0 - x1) + 0.5f * (x2 - xm1);
    return ((c3 * t + c2) * t + c1) * t + x0;
}

}  // namespace

OutputFifo::OutputFifo() : buffer_(kSize, 0.0f) {}

void OutputFifo::write(const float* samples, int count, double now) noexcept {
    const std::uint64_t consumed = readCount_.load(std::memory_order_acquire);
    const std::uint64_t position = writeCount_.load(std::memory_order_relaxed);
    // A fill of mask, not size, keeps the slot behind the read position intact
    // for the interpolator.
    const std::uint64_t room = kMask - std::min(position - consumed, kMask);
    const std::uint64_t accepted = std::min(static_cast<std::uint64_t>(count), room);
    const std::uint64_t start = position & kMask;
    const std::uint64_t first = std::min(accepted, kSize - start);
    std::copy(samples, samples + first, buffer_.begin() + start);
    std::copy(samples + first, samples + accepted, buffer_.begin());
    writeCount_.store(position + accepted, std::memory_order_release);
    if (accepted < static_cast<std::uint64_t>(count)) overflows_.fetch_add(1, std::memory_order_relaxed);
    lastWriteTime_.store(now, std::memory_order_relaxed);
    lastWriteCount_.store(count, std::memory_order_relaxed);
}

void OutputFifo::read(float* out, int count, double now) noexcept {
    // Taken first so that rates set before the request are seen with it.
    const bool reset = resetRequest_.exchange(false, std::memory_order_acq_rel);
    const double inRate = inRate_.load(std::memory_order_relaxed);
    const double ratio = inRate / std::max(outRate_.load(std::memory_order_relaxed), 1.0);
    const std::uint64_t written = writeCount_.load(std::memory_order_acquire);
    std::uint64_t position = readCount_.load(std::memory_order_relaxed);
    const int lastCount = lastWriteCount_.load(std::memory_order_relaxed);
    double available = static_cast<double>(written - position) - frac_;
    // Capped at a full ring, or the reader would prime for good at large rate
    // ratios and blocks.
    const double need = std::min(count * ratio + lastCount + targetExtra_.load(std::memory_order_relaxed),
                                 static_cast<double>(kMask));

    if (reset) {
        position = restart(written);
        available = 0.0;
    } else if (available > need * 4.0 + 4096.0) {
        // A backlog this large means the reader stalled; playing it would only add delay.
        position = resynchronise(written, position, need);
        available = static_cast<double>(written - position);
    }
    if (priming_) {
        if (need > available) {
            std::fill(out, out + count, 0.0f);
            readCount_.store(position, std::memory_order_release);
            return;
        }
        priming_ = false;
    }
    // The input arrives in blocks, so the raw fill saws; counting what the
    // input has produced since its last write gives a steady estimate.
    const double sinceWrite = (now - lastWriteTime_.load(std::memory_order_relaxed)) * inRate;
    const double estimate = available + std::clamp(sinceWrite, 0.0, 2.0 * lastCount);
    const double step = ratio * (1.0 + driftCorrection(estimate, need));
    position = interpolate(out, count, written, position, step);
    readCount_.store(position, std::memory_order_release);
    // After a reset the average starts at the first fill played, not where
    // the old stream left it (or at 0): at large blocks it would take seconds to get there.
    fillAverage_ = seedAverage_ ? estimate : fillAverage_ + kSmoothing * (estimate - fillAverage_);
    seedAverage_ = false;
    smoothedFill_.store(static_cast<float>(fillAverage_), std::memory_order_relaxed);
}

void OutputFifo::setRates(double inRate, double outRate, double targetExtra) noexcept {
    inRate_.store(inRate, std::memory_order_relaxed);
    outRate_.store(outRate, std::memory_order_relaxed);
    targetExtra_.store(targetExtra, std::memory_order_relaxed);
}

void OutputFifo::requestReset() noexcept {
    resetRequest_.store(true, std::memory_order_release);
}

// Everything written before a reset predates a gap in the input or the
// output: dropped, and the reader primes on fresh samples.
std::uint64_t OutputFifo::restart(std::uint64_t written) noexcept {
    frac_ = 0.0;
    ratioError_ = 0.0;
    priming_ = true;
    seedAverage_ = true;
    return written;
}

// Drops the oldest samples so that exactly whole(need) remain.
std::uint64_t OutputFifo::resynchronise(std::uint64_t written, std::uint64_t position, double need) noexcept {
    const auto keep = static_cast<std::uint64_t>(need);
    if (written - position > keep) position = written - keep;
    frac_ = 0.0;
    ratioError_ = 0.0;
    return position;
}

// A fuller FIFO reads slightly faster, an emptier one slightly slower.
double OutputFifo::driftCorrection(double estimate, double need) noexcept {
    ratioError_ += kSmoothing * ((estimate - need) / need - ratioError_);
    return std::clamp(kCorrectionGain * ratioError_, -kMaxCorrection, kMaxCorrection);
}

std::uint64_t OutputFifo::interpolate(float* out, int count, std::uint64_t written, std::uint64_t position,
                                      double step) noexcept {
    // Offsets from the block's start position keep the per-sample dependency
    // down to one addition; the integer part of frac moves into the position
    // once, at the end.
    const double playable = static_cast<double>(written - position) - kPointsAhead;
    double offset = frac_;
    for (int i = 0; i < count; ++i) {
        if (offset > playable) {
            std::fill(out + i, out + count, 0.0f);
            underruns_.fetch_add(1, std::memory_order_relaxed);
            priming_ = true;
            break;
        }
        const auto whole = static_cast<std::int64_t>(offset);
        out[i] = catmullRom(buffer_.data(), position + static_cast<std::uint64_t>(whole),
                            static_cast<float>(offset - static_cast<double>(whole)));
        offset += step;
    }
    const auto whole = static_cast<std::uint64_t>(static_cast<std::int64_t>(offset));
    // A step of four input samples or more may carry the position past the
    // written end; published, that would read as a full ring to the writer.
    if (position + whole > written) {
        frac_ = 0.0;
        return written;
    }
    frac_ = offset - static_cast<double>(whole);
    return position + whole;
}

}  // namespace vmp
