/*
 * Wraps liboath for the second factor. Each function that takes a secret decodes the base32 text
 * through decodeSecret, which starts liboath once for the whole process. totpStep returns the
 * matched step number instead of a yes or no, so Store::acceptTotpStep can refuse a code whose
 * step was already used. New secrets come from libsodium's random bytes.
 */
#include "service/Totp.h"

#include <httplib.h>
#include <liboath/oath.h>
#include <sodium.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace vmp::service {
namespace {

constexpr unsigned kDigits = 6;
constexpr size_t kWindow = 1;
constexpr size_t kSecretBytes = 20;

std::optional<std::string> decodeSecret(const std::string& base32) {
    // A function-local static runs oath_init once even with several threads; if it failed, every
    // later decode answers nothing.
    static const bool initialised = oath_init() == OATH_OK;
    if (!initialised) return std::nullopt;
    char* raw = nullptr;
    size_t length = 0;
    if (oath_base32_decode(base32.c_str(), base32.size(), &raw, &length) != OATH_OK) return std::nullopt;
    // liboath allocates the decoded buffer with malloc, so ownership is taken right away and the
    // buffer is freed on each return below.
    std::unique_ptr<char, decltype(&std::free)> owned(raw, &std::free);
    if (length == 0) return std::nullopt;
    return std::string(raw, length);
}

}  // namespace

bool isTotpSecret(const std::string& base32) {
    const auto secret = decodeSecret(base32);
    // The decoded secret must be at least ten bytes long.
    return secret.has_value() && secret->size() >= 10;
}

std::optional<long long> totpStep(const std::string& base32, const std::string& code, std::time_t now) {
    const auto secret = decodeSecret(base32);
    if (!secret || code.size() != kDigits) return std::nullopt;
    int offset = 0;
    if (oath_totp_validate2(secret->data(), secret->size(), now, OATH_TOTP_DEFAULT_TIME_STEP_SIZE,
                            OATH_TOTP_DEFAULT_START_TIME, kWindow, &offset, code.c_str()) < 0)
        return std::nullopt;
    // The offset is the matched step relative to the current one, -1 to 1. With now 1000 and
    // 30-second steps, 1000 / 30 = 33, and a code from the previous step gives 32.
    return static_cast<long long>(now / OATH_TOTP_DEFAULT_TIME_STEP_SIZE) + offset;
}

std::optional<std::string> totpCode(const std::string& base32, std::time_t now) {
    const auto secret = decodeSecret(base32);
    if (!secret) return std::nullopt;
    // One extra byte holds the terminating NUL that liboath writes after the digits.
    char code[kDigits + 1] = {};
    if (oath_totp_generate(secret->data(), secret->size(), now, OATH_TOTP_DEFAULT_TIME_STEP_SIZE,
                           OATH_TOTP_DEFAULT_START_TIME, kDigits, code) != OATH_OK)
        return std::nullopt;
    return std::string(code);
}

std::string newTotpSecret() {
    // 20 random bytes encode to 32 base32 characters (160 bits divided into 5-bit groups), with no
    // padding.
    std::string raw(kSecretBytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    char* text = nullptr;
    size_t length = 0;
    if (oath_base32_encode(raw.data(), raw.size(), &text, &length) != OATH_OK)
        throw std::runtime_error("out of memory while encoding a secret");
    std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
    return std::string(text, length);
}

// The issuer and account label and the issuer parameter are percent-encoded. The digits and period
// match kDigits and the step size used for checking.
std::string totpUri(const std::string& base32, const std::string& account) {
    const std::string issuer = "Velmora Pro";
    return "otpauth://totp/" + httplib::detail::encode_query_param(issuer + ":" + account) +
           "?secret=" + base32 + "&issuer=" + httplib::detail::encode_query_param(issuer) +
           "&digits=6&period=30";
}

}  // namespace vmp::service
