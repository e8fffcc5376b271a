#pragma once

#include <atomic>
#include <thread>

namespace vmp::test {

// Measures how late this machine wakes a sleeping thread while it exists.
// Virtual machines now and then stall every thread, the audio server's
// included, for tens of milliseconds; tests against real time use the count
// to tell such stalls from faults of the code under test.
class StallWatcher {
  public:
    explicit StallWatcher(double thresholdMs);
    ~StallWatcher();
    StallWatcher(const StallWatcher&) = delete;
    StallWatcher& operator=(const StallWatcher&) = delete;

    // Wake-ups later than the threshold, and the latest one, so far.
    int stalls() const { return stalls_.load(); }
    double longestMs() const { return longestMs_.load(); }

  private:
    void watch();

    const double thresholdMs_;
    std::atomic<bool> running_{true};
    std::atomic<int> stalls_{0};
    std::atomic<double> longestMs_{0.0};
    std::thread thread_;
};

}  // namespace vmp::test
