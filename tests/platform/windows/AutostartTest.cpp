/*
 * Tests for the autostart switch, checked by reading and writing the per-user Run registry value
 * directly with the Win32 registry calls after setAutostart and isAutostartEnabled have run. The
 * tests touch the real current-user entry, so a fixture saves the value before each test and puts
 * it back, or deletes it, afterwards. The expectations are that turning on writes the quoted path
 * of the running executable followed by --minimized as REG_SZ, that turning off removes the value,
 * that turning on overwrites whatever data was there, and that turning off a second time still
 * succeeds.
 */
#include "platform/Autostart.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/windows/WindowsHeaders.h"

namespace vmp {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kValueName = L"Velmora Pro";

// The Run value as the system reads it, nothing when absent.
std::optional<std::wstring> runValue(DWORD* type = nullptr) {
    // The first call passes no buffer, so it only reports the size in bytes, terminator included,
    // and fills the type if one was asked for.
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_ANY | RRF_NOEXPAND, type, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The extra zero-filled element keeps the text terminated. For example, 22 bytes gives 12
    // wchar_t.
    std::vector<wchar_t> data(bytes / sizeof(wchar_t) + 1);
    // The type is not requested again because the first call already wrote it.
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValueName, RRF_RT_ANY | RRF_NOEXPAND, nullptr, data.data(),
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(data.data());
}

// This is the path setAutostart is expected to write. GetModuleFileNameW returns the copied length
// without the terminator, so that length bounds the string.
std::wstring ownProgramPath() {
    wchar_t path[4096];
    const DWORD length = GetModuleFileNameW(nullptr, path, 4096);
    return std::wstring(path, length);
}

// The tests change the real per-user entry; whatever the user had comes back.
class Autostart : public ::testing::Test {
  protected:
    // An empty optional records that no value existed before the test.
    void SetUp() override { saved_ = runValue(); }
    void TearDown() override {
        HKEY key = nullptr;
        // Creating rather than opening the key lets the restore work even if the key itself is
        // gone.
        if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
            ERROR_SUCCESS)
            return;
        // The size is given in bytes and counts the terminator. A value that was absent before is
        // deleted, so the test leaves no entry behind.
        if (saved_)
            RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_->c_str()),
                           static_cast<DWORD>((saved_->size() + 1) * sizeof(wchar_t)));
        else
            RegDeleteValueW(key, kValueName);
        RegCloseKey(key);
    }

  private:
    std::optional<std::wstring> saved_;
};

TEST_F(Autostart, OnWritesTheQuotedProgramWithMinimizedAndOffRemovesIt) {
    ASSERT_TRUE(setAutostart(false));
    EXPECT_FALSE(isAutostartEnabled());
    EXPECT_FALSE(runValue());

    ASSERT_TRUE(setAutostart(true));
    EXPECT_TRUE(isAutostartEnabled());
    DWORD type = 0;
    // For example, C:\t\app.exe must be stored as "C:\t\app.exe" --minimized, with the quotes.
    EXPECT_EQ(runValue(&type), L"\"" + ownProgramPath() + L"\" --minimized");
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));

    ASSERT_TRUE(setAutostart(false));
    EXPECT_FALSE(isAutostartEnabled());
    EXPECT_FALSE(runValue());
}

TEST_F(Autostart, OnReplacesOtherDataAndOffTwiceStaysOff) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // A stale path written by hand shows that isAutostartEnabled reports any present value, not
    // only the current program's.
    const std::wstring stale = L"C:\\old\\velmora.exe";
    RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(stale.c_str()),
                   static_cast<DWORD>((stale.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    EXPECT_TRUE(isAutostartEnabled());

    ASSERT_TRUE(setAutostart(true));
    EXPECT_EQ(runValue(), L"\"" + ownProgramPath() + L"\" --minimized");

    EXPECT_TRUE(setAutostart(false));
    // Switching off when the value is already absent must still report success.
    EXPECT_TRUE(setAutostart(false));
    EXPECT_FALSE(isAutostartEnabled());
}

}  // namespace
}  // namespace vmp
