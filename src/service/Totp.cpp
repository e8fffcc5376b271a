#include "service/Totp.h"

#include <liboath/oath.h>

#include <cstdlib>
#include <memory>

namespace vmp::service {
namespace {

constexpr unsigned kDigits = 6;
constexpr size_t kWindow = 1;

std::optional<std::string> decodeSecret(const std::string& base32) {
    static const bool initialised = oath_init() == OATH_OK;
    if (!initialised) return std::nullopt;
    char* raw = nullptr;
    size_t length = 0;
    if (oath_base32_decode(base32.c_str(), base32.size(), &raw, &length) != OATH_OK) return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> owned(raw, &std::free);
    if (length == 0) return std::nullopt;
    return std::string(raw, length);
}

}  // namespace

bool isTotpSecret(const std::string& base32) {
    const auto secret = decodeSecret(base32);
    return secret.has_value() && secret->size() >= 10;
}

bool verifyTotp(const std::string& base32, const std::string& code, std::time_t now) {
    const auto secret = decodeSecret(base32);
    if (!secret || code.size() != kDigits) return false;
    return oath_totp_validate(secret->data(), secret->size(), now, OATH_TOTP_DEFAULT_TIME_STEP_SIZE,
                              OATH_TOTP_DEFAULT_START_TIME, kWindow, code.c_str()) >= 0;
}

std::optional<std::string> totpCode(const std::string& base32, std::time_t now) {
    const auto secret = decodeSecret(base32);
    if (!secret) return std::nullopt;
    char code[kDigits + 1] = {};
    if (oath_totp_generate(secret->data(), secret->size(), now, OATH_TOTP_DEFAULT_TIME_STEP_SIZE,
                           OATH_TOTP_DEFAULT_START_TIME, kDigits, code) != OATH_OK)
        return std::nullopt;
    return std::string(code);
}

}  // namespace vmp::service
