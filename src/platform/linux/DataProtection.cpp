/*
 * Seals bytes with libsodium's XChaCha20-Poly1305 under one key per user, kept base64-encoded in
 * the desktop's Secret Service. Sealed bytes are the magic prefix, a random nonce, and then the
 * ciphertext with its authentication tag. protectForUser creates and stores the key on its first
 * use, while unprotectForUser only looks it up, so reading never creates a key.
 */
#include "platform/DataProtection.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <array>
#include <cstring>
#include <string>

namespace vmp {
namespace {

constexpr const char kSealMagic[] = "VMPSEAL1";
// The magic is written without its terminating zero byte.
constexpr size_t kMagicBytes = sizeof(kSealMagic) - 1;
// Binds every sealed file to this program: another program's sealed bytes
// never open here.
constexpr const char kAssociatedData[] = "Velmora Pro token file";

// Lookup and store both use this schema with the attribute "purpose" = "token-file", which is how
// they find the same entry.
const SecretSchema& keySchema() {
    static const SecretSchema schema = {"de.velmora_pro.TokenKey",
                                        SECRET_SCHEMA_NONE,
                                        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return schema;
}

using Key = std::array<unsigned char, crypto_aead_xchacha20poly1305_ietf_KEYBYTES>;

// Rejects text that is not valid base64 or does not decode to exactly the key's size.
std::optional<Key> decodeKey(const gchar* text) {
    Key key{};
    size_t length = 0;
    if (sodium_base642bin(key.data(), key.size(), text, std::strlen(text), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length != key.size())
        return std::nullopt;
    return key;
}

// Nothing when no entry exists, when the Secret Service reports an error, or when the stored text
// is malformed. Any error is only freed, not shown.
std::optional<Key> storedKey() {
    GError* error = nullptr;
    gchar* text = secret_password_lookup_sync(&keySchema(), nullptr, &error, "purpose", "token-file", nullptr);
    if (error != nullptr) g_error_free(error);
    if (text == nullptr) return std::nullopt;
    std::optional<Key> key = decodeKey(text);
    secret_password_free(text);
    return key;
}

// The first sealing for this user makes the key.
std::optional<Key> newStoredKey() {
    Key key{};
    randombytes_buf(key.data(), key.size());
    // The encoded length includes the terminating zero, which sodium_bin2base64 writes.
    std::string text(sodium_base64_ENCODED_LEN(key.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), key.data(), key.size(), sodium_base64_VARIANT_ORIGINAL);
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(&keySchema(), SECRET_COLLECTION_DEFAULT,
                                                       "Velmora Pro – Schlüssel der Anmeldung", text.c_str(),
                                                       nullptr, &error, "purpose", "token-file", nullptr);
    // The key's text form is wiped once the store call is done, whether or not storing worked.
    sodium_memzero(text.data(), text.size());
    if (error != nullptr) g_error_free(error);
    if (!stored) return std::nullopt;
    return key;
}

const unsigned char* associatedData() {
    return reinterpret_cast<const unsigned char*>(kAssociatedData);
}

}  // namespace

std::optional<juce::MemoryBlock> protectForUser(const juce::MemoryBlock& plain) {
    if (sodium_init() < 0) return std::nullopt;
    std::optional<Key> key = storedKey();
    // When no Secret Service answers, the lookup fails and storing a new key fails too, so sealing
    // gives nothing.
    if (!key) key = newStoredKey();
    if (!key) return std::nullopt;
    const size_t nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // For a 100-byte secret this is 8 + 24 + 100 + 16 = 148 bytes.
    juce::MemoryBlock sealed(kMagicBytes + nonceBytes + plain.getSize() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
    auto* out = static_cast<unsigned char*>(sealed.getData());
    std::memcpy(out, kSealMagic, kMagicBytes);
    unsigned char* nonce = out + kMagicBytes;
    randombytes_buf(nonce, nonceBytes);
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + nonceBytes, nullptr,
                                               static_cast<const unsigned char*>(plain.getData()), plain.getSize(),
                                               associatedData(), sizeof(kAssociatedData) - 1, nullptr, nonce,
                                               key->data());
    // The local copy of the key is wiped before returning.
    sodium_memzero(key->data(), key->size());
    return sealed;
}

std::optional<juce::MemoryBlock> unprotectForUser(const juce::MemoryBlock& sealed) {
    const size_t nonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    const size_t overhead = kMagicBytes + nonceBytes + crypto_aead_xchacha20poly1305_ietf_ABYTES;
    const auto* in = static_cast<const unsigned char*>(sealed.getData());
    // Short or foreign bytes are refused before libsodium is initialised or the Secret Service is
    // asked.
    if (sealed.getSize() < overhead || std::memcmp(in, kSealMagic, kMagicBytes) != 0) return std::nullopt;
    if (sodium_init() < 0) return std::nullopt;
    std::optional<Key> key = storedKey();
    if (!key) return std::nullopt;
    const unsigned char* nonce = in + kMagicBytes;
    // The length passed to decrypt is the ciphertext plus its tag, and plain gets that minus the
    // tag.
    juce::MemoryBlock plain(sealed.getSize() - overhead);
    const int opened = crypto_aead_xchacha20poly1305_ietf_decrypt(
        static_cast<unsigned char*>(plain.getData()), nullptr, nullptr, nonce + nonceBytes,
        sealed.getSize() - kMagicBytes - nonceBytes, associatedData(), sizeof(kAssociatedData) - 1, nonce,
        key->data());
    sodium_memzero(key->data(), key->size());
    // Decryption fails when the key, the nonce, the ciphertext, the tag or the associated data
    // differ from those used to seal.
    if (opened != 0) return std::nullopt;
    return plain;
}

}  // namespace vmp
