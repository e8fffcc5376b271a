/*
 * Runs a thread that sleeps 1 ms in a loop and measures how much later than that it wakes; the
 * counters are atomics that other threads read while it runs.
 */
#include "StallWatcher.h"

#include <algorithm>
#include <chrono>

namespace vmp::test {

namespace {
constexpr auto kTick = std::chrono::milliseconds(1);
}

// thread_ is declared last, so the threshold and the atomics are initialised before watch()
// starts.
StallWatcher::StallWatcher(double thresholdMs) : thresholdMs_(thresholdMs), thread_([this] { watch(); }) {}

StallWatcher::~StallWatcher() {
    running_ = false;
    thread_.join();
}

void StallWatcher::watch() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (running_) {
        std::this_thread::sleep_for(kTick);
        const auto now = Clock::now();
        // For example, a wake-up 21 ms after the last one is 20 ms late.
        const double lateMs = std::chrono::duration<double, std::milli>(now - last - kTick).count();
        last = now;
        if (lateMs > thresholdMs_) ++stalls_;
        longestMs_ = std::max(longestMs_.load(), lateMs);
    }
}

}  // namespace vmp::test
