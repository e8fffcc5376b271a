/*
 * Turns start-at-login on and off through a value under the user's Run key. The value holds this
 * program's quoted path plus --minimized, and its presence alone counts as enabled.
 */
#include "WindowsHeaders.h"

#include <juce_core/juce_core.h>

#include <vector>

#include "platform/Autostart.h"

namespace vmp {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kValueName = L"Velmora Pro";

// The program file of this process, also past MAX_PATH.
juce::String programPath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) return juce::String(buffer.data());
        // A length equal to the buffer size means the path was cut off, so the buffer doubles, 260
        // then 520 then 1040, until the path fits.
        buffer.resize(buffer.size() * 2);
    }
}

// An open registry key, closed with its holder.
struct RegistryKey {
    HKEY handle = nullptr;
    RegistryKey() = default;
    ~RegistryKey() {
        if (handle != nullptr) RegCloseKey(handle);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
};

}  // namespace

bool isAutostartEnabled() {
    RegistryKey key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key.handle) == ERROR_SUCCESS &&
           RegQueryValueExW(key.handle, kValueName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool setAutostart(bool on) {
    RegistryKey key;
    if (!on) {
        const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key.handle);
        // A missing Run key or a missing value already means off, so both count as success.
        if (opened == ERROR_FILE_NOT_FOUND) return true;
        if (opened != ERROR_SUCCESS) return false;
        const LSTATUS deleted = RegDeleteValueW(key.handle, kValueName);
        return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
    }
    const auto path = programPath();
    if (path.isEmpty()) return false;
    // The path is quoted so that a path with spaces stays one argument.
    const juce::String command = "\"" + path + "\" --minimized";
    const wchar_t* data = command.toWideCharPointer();
    // REG_SZ sizes are in bytes and include the terminating zero, so 10 characters take 22 bytes.
    const auto bytes = static_cast<DWORD>((wcslen(data) + 1) * sizeof(wchar_t));
    // Creates the Run key when it is missing.
    return RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key.handle,
                           nullptr) == ERROR_SUCCESS &&
           RegSetValueExW(key.handle, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), bytes) ==
               ERROR_SUCCESS;
}

}  // namespace vmp
