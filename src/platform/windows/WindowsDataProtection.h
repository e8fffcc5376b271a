#pragma once

namespace vmp {

// Stored in every sealed blob, readable without unsealing it.
inline constexpr const wchar_t* kProtectionDescription = L"Velmora Pro";
// Extra input to the user's key: other programs of the same user that unseal
// blindly cannot read the program's blobs. A product constant, not a secret.
inline constexpr char kProtectionEntropy[] = "VelmoraPro.TokenFile.1";
static_assert(sizeof(kProtectionEntropy) == 23);

}  // namespace vmp
