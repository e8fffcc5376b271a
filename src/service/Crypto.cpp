/*
 * Wraps libsodium for random tokens and codes, SHA-256, argon2id password hashes, base64 and
 * Ed25519 signatures. initCrypto must succeed before any other function here runs. The decoy hash
 * is built once, on first use, from a random token.
 */
#include "service/Crypto.h"

#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace vmp::service {

void initCrypto() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

std::string randomToken(size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    randombytes_buf(raw.data(), raw.size());
    // The encoded length includes the terminating NUL, so the text is cut at it afterwards; 32
    // bytes give 43 characters.
    std::string text(sodium_base64_ENCODED_LEN(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(text.data(), text.size(), raw.data(), raw.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    text.resize(text.find('\0'));
    return text;
}

std::string randomCode(size_t length, std::string_view alphabet) {
    std::string code;
    for (size_t i = 0; i < length; ++i)
        code += alphabet[randombytes_uniform(static_cast<uint32_t>(alphabet.size()))];
    return code;
}

std::string sha256Hex(std::string_view data) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(data.data()), data.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    // hex holds 64 digits plus a NUL, and the returned string stops at the NUL.
    return hex;
}

std::string hashPassword(std::string_view password) {
    char hash[crypto_pwhash_STRBYTES];
    // Uses the interactive cost limits; a non-zero result means the memory could not be had.
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return hash;
}

bool verifyPassword(const std::string& hash, std::string_view password) {
    // The algorithm and cost are read from the hash text itself, so hashes made with other limits
    // still verify.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

const std::string& decoyPasswordHash() {
    // A function-local static is initialised once even under concurrent first calls; the first
    // caller pays for one password hash.
    static const std::string hash = hashPassword(randomToken());
    return hash;
}

std::string base64Encode(std::string_view bytes) {
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.find('\0'));
    return text;
}

std::optional<std::string> base64Decode(std::string_view text) {
    // Decoded data is never longer than its text, so text.size() is room enough.
    std::string bytes(text.size(), '\0');
    size_t length = 0;
    // With no characters to ignore and no end pointer, any character outside the padded standard
    // alphabet, whitespace included, makes decoding fail.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                          text.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

SigningKeys generateSigningKeys() {
    SigningKeys keys{std::string(crypto_sign_PUBLICKEYBYTES, '\0'),
                     std::string(crypto_sign_SECRETKEYBYTES, '\0')};
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(keys.publicKey.data()),
                        reinterpret_cast<unsigned char*>(keys.secretKey.data()));
    return keys;
}

std::string signDetached(std::string_view message, const std::string& secretKey) {
    // Checked before libsodium reads 64 bytes of key from the string.
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES)
        throw std::invalid_argument("not an Ed25519 secret key");
    std::string signature(crypto_sign_BYTES, '\0');
    // The length output is not needed because it is always crypto_sign_BYTES.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                         reinterpret_cast<const unsigned char*>(secretKey.data()));
    return signature;
}

}  // namespace vmp::service
