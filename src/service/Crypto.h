#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vmp::service {

// Thin wrappers around libsodium. Call initCrypto once before any other.
void initCrypto();

// A random secret of the given number of bytes, URL-safe base64 without padding.
std::string randomToken(size_t bytes = 32);
// Random text of the given length from the alphabet.
std::string randomCode(size_t length, std::string_view alphabet);
// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view data);

// argon2id in libsodium's self-describing text form.
std::string hashPassword(std::string_view password);
bool verifyPassword(const std::string& hash, std::string_view password);
// A valid hash of nothing anyone knows, verified for unknown addresses so a
// sign-in takes as long whether or not the address exists.
const std::string& decoyPasswordHash();

std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

struct SigningKeys {
    std::string publicKey;  // 32 bytes
    std::string secretKey;  // 64 bytes
};
SigningKeys generateSigningKeys();
// Ed25519 detached signature (64 bytes); the secret key must have 64 bytes.
std::string signDetached(std::string_view message, const std::string& secretKey);

}  // namespace vmp::service
