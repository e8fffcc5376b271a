#pragma once

#include "service/Store.h"

#include <ctime>
#include <string>

namespace vmp::service {

// Unix seconds, the unit of every time the store keeps.
inline long long unixNow() {
    return static_cast<long long>(std::time(nullptr));
}

// What every group of routes shares: the store, the address the service is
// reached at (for links and downloads) and the limits.
struct ServiceContext {
    Store& store;
    std::string publicUrl;  // without trailing "/"

    static constexpr long long kAccessSeconds = 15 * 60;
    static constexpr long long kRefreshSeconds = 90LL * 24 * 3600;
    static constexpr long long kShortRefreshSeconds = 24 * 3600;  // "remember" false
    static constexpr long long kEmailTokenSeconds = 3 * 24 * 3600;
    static constexpr long long kAppLoginSeconds = 10 * 60;
    static constexpr long long kPasswordTokenSeconds = 3600;
    static constexpr long long kWebSessionSeconds = 12 * 3600;
    static constexpr long long kRateWindowSeconds = 15 * 60;
    static constexpr int kMaxFailures = 10;
    // Attempts per client address and window that cost a mail or a row.
    static constexpr int kMaxSignUps = 10;
    static constexpr int kMaxMailRequests = 5;
    static constexpr int kMaxAppLoginStarts = 20;
    static constexpr size_t kMaxBodyBytes = 1024 * 1024;
    static constexpr size_t kMaxItemBytes = 256 * 1024;
    static constexpr int kMaxItems = 2000;
};

}  // namespace vmp::service
