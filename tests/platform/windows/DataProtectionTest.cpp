/*
 * Tests for per-user sealing with Windows DPAPI. Round trips cover JSON-like text, every byte
 * value and 64 KiB of random data. Flipped bits, a cut blob, empty input and unsealed input must
 * all be refused. Calling CryptProtectData and CryptUnprotectData directly shows that blobs need
 * the program's entropy constant and carry a description.
 */
#include "platform/DataProtection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/windows/WindowsDataProtection.h"
#include "platform/windows/WindowsHeaders.h"
#include <dpapi.h>

namespace vmp {
namespace {

juce::MemoryBlock bytesOf(const char* text) {
    // No terminator is copied.
    return juce::MemoryBlock(text, std::strlen(text));
}

// Holds each value 0 to 255 exactly once, in order.
juce::MemoryBlock everyByteValue() {
    juce::MemoryBlock bytes(256);
    for (size_t i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
    return bytes;
}

TEST(DataProtection, RoundTripGivesBackTheBytesAndHidesThem) {
    juce::MemoryBlock large(65536);
    // The fixed seed makes the random block the same on every run.
    juce::Random random(7);
    random.fillBitsRandomly(large.getData(), large.getSize());
    for (const auto& plain :
         {bytesOf(R"({"refresh_token":"rt-123","email":"anna@example.org"})"), everyByteValue(), large}) {
        const auto sealed = protectForUser(plain);
        ASSERT_TRUE(sealed);
        // Sealing always adds overhead, so the output is larger than the input.
        EXPECT_GT(sealed->getSize(), plain.getSize());
        if (plain.getSize() >= 8) {
            // No stretch of the secret shows in the sealed bytes.
            const juce::MemoryBlock head(plain.getData(), 8);
            // std::search returns the end pointer only when the first 8 plaintext bytes appear
            // nowhere in the sealed data. Inputs shorter than 8 bytes skip this check.
            EXPECT_EQ(std::search(static_cast<const char*>(sealed->getData()),
                                  static_cast<const char*>(sealed->getData()) + sealed->getSize(),
                                  static_cast<const char*>(head.getData()),
                                  static_cast<const char*>(head.getData()) + 8),
                      static_cast<const char*>(sealed->getData()) + sealed->getSize());
        }
        const auto unsealed = unprotectForUser(*sealed);
        ASSERT_TRUE(unsealed);
        EXPECT_EQ(*unsealed, plain);
    }
}

TEST(DataProtection, ChangedOrCutBytesAreRefused) {
    const auto sealed = protectForUser(bytesOf(R"({"refresh_token":"rt-123","email":""})"));
    ASSERT_TRUE(sealed);
    const size_t size = sealed->getSize();
    // For a 200-byte blob the positions are 0, 20, 100, 170 and 199, so the size must exceed 30.
    // Flipping only the lowest bit is enough to be refused.
    for (const size_t position : {size_t{0}, size_t{20}, size / 2, size - 30, size - 1}) {
        juce::MemoryBlock changed(*sealed);
        changed[position] = static_cast<char>(changed[position] ^ 0x01);
        EXPECT_FALSE(unprotectForUser(changed)) << "byte " << position;
    }
    EXPECT_FALSE(unprotectForUser(juce::MemoryBlock(sealed->getData(), size - 1)));
    EXPECT_FALSE(unprotectForUser(juce::MemoryBlock()));
    EXPECT_FALSE(unprotectForUser(bytesOf("not sealed at all")));
}

// Another program of the same user that seals or unseals without the
// program's entropy gets nowhere; the description travels with the blob.
TEST(DataProtection, BlobsAreBoundToTheProgramsEntropyAndNamed) {
    const auto plain = bytesOf("token");
    // The blob points into plain's memory rather than a copy. The const_cast only satisfies the
    // non-const field type.
    DATA_BLOB input{static_cast<DWORD>(plain.getSize()), static_cast<BYTE*>(const_cast<void*>(plain.getData()))};
    DATA_BLOB foreign{};
    // This is sealed with no entropy and a different description, so unprotectForUser refusing it
    // shows that it requires its own entropy.
    ASSERT_TRUE(CryptProtectData(&input, L"other", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &foreign));
    EXPECT_FALSE(unprotectForUser(juce::MemoryBlock(foreign.pbData, foreign.cbData)));
    // DPAPI allocates output buffers, so they are released with LocalFree.
    LocalFree(foreign.pbData);

    const auto sealed = protectForUser(plain);
    ASSERT_TRUE(sealed);
    DATA_BLOB blob{static_cast<DWORD>(sealed->getSize()), static_cast<BYTE*>(const_cast<void*>(sealed->getData()))};
    DATA_BLOB output{};
    EXPECT_FALSE(CryptUnprotectData(&blob, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output));

    // The 22 hard-coded in the blob below relies on this length, which excludes the terminator.
    ASSERT_EQ(std::strlen(kProtectionEntropy), 22u);
    DATA_BLOB entropy{22, reinterpret_cast<BYTE*>(const_cast<char*>(kProtectionEntropy))};
    LPWSTR description = nullptr;
    ASSERT_TRUE(
        CryptUnprotectData(&blob, &description, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output));
    // The description set when sealing comes back out of the blob.
    EXPECT_EQ(juce::String(description), "Velmora Pro");
    EXPECT_EQ(juce::MemoryBlock(output.pbData, output.cbData), plain);
    LocalFree(description);
    LocalFree(output.pbData);
}

}  // namespace
}  // namespace vmp
