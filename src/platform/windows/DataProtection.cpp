/*
 * Seals and unseals byte blocks with the system's per-user data protection. Both directions wrap
 * the input in a DATA_BLOB that borrows the block's bytes and add the shared entropy constant.
 * They then hand the system-allocated output to takeResult, which copies it into a MemoryBlock and
 * wipes and frees the original. A failing call gives nullopt, so a caller never gets partial
 * output.
 */
#include "WindowsHeaders.h"
#include <dpapi.h>

#include "WindowsDataProtection.h"
#include "platform/DataProtection.h"

namespace vmp {
namespace {

// The blob only points at the block's bytes, so the block must outlive the call; the const_cast
// exists because the structure holds a non-const pointer.
DATA_BLOB blobOf(const juce::MemoryBlock& bytes) {
    return {static_cast<DWORD>(bytes.getSize()), static_cast<BYTE*>(const_cast<void*>(bytes.getData()))};
}

// The system's result copied out; its own buffer is wiped before it goes
// back, since it may hold the plain secret.
std::optional<juce::MemoryBlock> takeResult(DATA_BLOB& result) {
    juce::MemoryBlock bytes(result.pbData, result.cbData);
    SecureZeroMemory(result.pbData, result.cbData);
    LocalFree(result.pbData);
    return bytes;
}

}  // namespace

std::optional<juce::MemoryBlock> protectForUser(const juce::MemoryBlock& plain) {
    DATA_BLOB input = blobOf(plain);
    // sizeof counts the terminating zero, so minus one leaves it out; unprotectForUser builds the
    // same bytes, and different entropy would make unsealing fail.
    DATA_BLOB entropy = {sizeof(kProtectionEntropy) - 1,
                         reinterpret_cast<BYTE*>(const_cast<char*>(kProtectionEntropy))};
    DATA_BLOB output{};
    if (!CryptProtectData(&input, kProtectionDescription, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &output))
        return std::nullopt;
    return takeResult(output);
}

std::optional<juce::MemoryBlock> unprotectForUser(const juce::MemoryBlock& sealed) {
    DATA_BLOB input = blobOf(sealed);
    DATA_BLOB entropy = {sizeof(kProtectionEntropy) - 1,
                         reinterpret_cast<BYTE*>(const_cast<char*>(kProtectionEntropy))};
    DATA_BLOB output{};
    // The description is not read back (nullptr); the forbidden-UI flag makes a call that would
    // need a prompt fail instead of showing one.
    if (!CryptUnprotectData(&input, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
        return std::nullopt;
    return takeResult(output);
}

}  // namespace vmp
