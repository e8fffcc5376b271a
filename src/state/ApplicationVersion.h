#pragma once

namespace vmp {

// The installed version: shown on the settings page, sent to the service,
// compared with update offers.
inline constexpr const char* kApplicationVersion = "1.1.0";

}  // namespace vmp
