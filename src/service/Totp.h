#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace vmp::service {

// Six-digit time-based one-time codes (30-second steps) through liboath.
// The secret is given as base32 text, as authenticator apps show it.
bool isTotpSecret(const std::string& base32);
// Accepts the code of the current step and of one step either side, for clocks
// that are a little off.
bool verifyTotp(const std::string& base32, const std::string& code, std::time_t now);
std::optional<std::string> totpCode(const std::string& base32, std::time_t now);

}  // namespace vmp::service
