#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "chain/ChainParams.h"

namespace vmp {

// Lock-free exchange of whole values from one writer thread to one reader
// thread through three slots: the writer fills its own slot and swaps it into
// the middle, the reader swaps the middle out when it holds something new.
// Neither side ever waits, and the reader always gets the latest complete value.
template <typename T>
class TripleSlotHandOver {
  public:
    explicit TripleSlotHandOver(const T& initial = T{}) : slots_{initial, initial, initial} {}

    // Writer thread only (the message thread).
    void publish(const T& value) {
        slots_[writerIndex_] = value;
        const std::uint32_t previous = state_.exchange(writerIndex_ | kNewData, std::memory_order_acq_rel);
        writerIndex_ = previous & kIndexMask;
    }

    // Reader thread only (the audio thread): the newest published value, or
    // null when nothing arrived since the last call. Valid until the next call.
    const T* takeNew() noexcept {
        if ((state_.load(std::memory_order_acquire) & kNewData) == 0) return nullptr;
        const std::uint32_t previous = state_.exchange(readerIndex_, std::memory_order_acq_rel);
        readerIndex_ = previous & kIndexMask;
        return &slots_[readerIndex_];
    }

  private:
    static constexpr std::uint32_t kIndexMask = 3;
    static constexpr std::uint32_t kNewData = 4;

    std::array<T, 3> slots_;
    alignas(64) std::atomic<std::uint32_t> state_{1};
    alignas(64) std::uint32_t writerIndex_ = 0;
    alignas(64) std::uint32_t readerIndex_ = 2;
};

constexpr int kMaxNoiseProfileBins = 1025;

struct NoiseProfile {
    int count = 0;
    std::array<float, kMaxNoiseProfileBins> values{};
};

using ParamsHandOver = TripleSlotHandOver<ChainParams>;
using NoiseProfileHandOver = TripleSlotHandOver<NoiseProfile>;

}  // namespace vmp
