#include "engine/CalibrationCapture.h"

#include <algorithm>

#include "chain/SampleRate.h"

namespace vmp {

void CalibrationCapture::start(double seconds, double inputRate) {
    const double rate = rateOrDefault(inputRate);
    const double length = rate * seconds;
    // Allocated before and freed after the lock, which then only covers a swap.
    std::vector<float> fresh(length > 0.0 ? static_cast<std::size_t>(length) : 0);
    SpinLock::Guard guard(lock_);
    armed_.store(false);
    buffer_.swap(fresh);
    position_.store(0);
    armed_.store(true);
}

void CalibrationCapture::tap(const float* raw, int count) noexcept {
    if (!armed_.load() || !lock_.tryLock()) return;
    // A take may have disarmed the capture between the first check and the lock.
    if (armed_.load()) append(raw, count);
    lock_.unlock();
}

void CalibrationCapture::append(const float* raw, int count) noexcept {
    const std::size_t at = position_.load();
    const std::size_t copied = std::min(static_cast<std::size_t>(std::max(count, 0)), buffer_.size() - at);
    std::copy_n(raw, copied, buffer_.begin() + static_cast<std::ptrdiff_t>(at));
    position_.store(at + copied);
    if (at + copied == buffer_.size()) armed_.store(false);
}

double CalibrationCapture::progress() const noexcept {
    if (buffer_.empty()) return 0.0;
    return static_cast<double>(position_.load()) / static_cast<double>(buffer_.size());
}

std::vector<float> CalibrationCapture::take() {
    std::size_t count = 0;
    {
        SpinLock::Guard guard(lock_);
        armed_.store(false);
        count = position_.load();
    }
    // Disarmed under the lock, the tap writes no more: the copy needs no lock.
    return std::vector<float>(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace vmp
