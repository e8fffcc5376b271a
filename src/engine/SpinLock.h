#pragma once

#include <atomic>

namespace vmp {

// A lock for very short sections shared between the message thread and an
// audio thread. The audio thread only ever tries it once and skips its work
// when it is taken; the message thread spins, politely.
class SpinLock {
  public:
    // Any thread, audio threads included: one attempt, never waits.
    bool tryLock() noexcept {
        return !locked_.load(std::memory_order_relaxed) && !locked_.exchange(true, std::memory_order_acquire);
    }
    // Message thread only: a few busy tries, then yields between tries.
    void lock() noexcept;
    // The thread that holds the lock.
    void unlock() noexcept { locked_.store(false, std::memory_order_release); }

    // Message thread: holds the lock for its scope.
    class Guard {
      public:
        explicit Guard(SpinLock& lock) noexcept : lock_(lock) { lock_.lock(); }
        ~Guard() { lock_.unlock(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

      private:
        SpinLock& lock_;
    };

  private:
    std::atomic<bool> locked_{false};
};

}  // namespace vmp
