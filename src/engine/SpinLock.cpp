#include "engine/SpinLock.h"

#include <thread>

namespace vmp {

void SpinLock::lock() noexcept {
    // The holders keep it for a few copies only, so a short spin usually wins;
    // yielding after that keeps a descheduled holder from being starved.
    constexpr int kBusyTries = 32;
    for (int attempt = 0; !tryLock(); ++attempt)
        if (attempt >= kBusyTries) std::this_thread::yield();
}

}  // namespace vmp
