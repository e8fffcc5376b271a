#pragma once

#include "service/Store.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vmp::service {

// A release version as five numbers: major, minor, patch, pre-release rank
// (alpha 0, beta 1, rc 2, none 3) and pre-release number.
using VersionKey = std::array<long long, 5>;
std::optional<VersionKey> parseVersion(const std::string& version);

// The file names the program accepts for an installer: a Windows setup
// ".exe" or a Linux ".deb".
bool validInstallerName(const std::string& fileName);
// "linux" for a ".deb", else "windows".
std::string installerPlatform(const std::string& fileName);

// The manifest text the program checks, on one line.
std::string buildManifest(const Release& release, const std::string& sha256, const std::string& releasedDate);

struct Offer {
    Release release;
    bool rollback = false;
};

// The release an installation of installed may take: the newest upgrade of an
// allowed channel, otherwise the newest correction release that names
// installed in its rollback list.
std::optional<Offer> chooseRelease(const std::vector<Release>& releases, const VersionKey& installed,
                                   const std::string& installedText, bool betaAllowed,
                                   const std::string& platform);

}  // namespace vmp::service
