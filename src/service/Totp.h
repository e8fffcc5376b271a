#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace vmp::service {

// Six-digit time-based one-time codes (30-second steps) through liboath.
// The secret is given as base32 text, as authenticator apps show it.
bool isTotpSecret(const std::string& base32);
// The 30-second step the code belongs to, accepting the current step and one
// either side for clocks that are a little off; nothing for a wrong code.
std::optional<long long> totpStep(const std::string& base32, const std::string& code, std::time_t now);
std::optional<std::string> totpCode(const std::string& base32, std::time_t now);
// A new random secret (160 bits) as base32 text.
std::string newTotpSecret();
// The address authenticator apps read from a QR code or a link.
std::string totpUri(const std::string& base32, const std::string& account);

}  // namespace vmp::service
