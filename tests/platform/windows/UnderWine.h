#pragma once

#include "platform/windows/WindowsHeaders.h"

namespace vmp::test {

// Wine's ntdll exports its version; Windows' does not. Some system parts are
// missing there, and tests say so instead of pretending.
inline bool runningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace vmp::test
