/*
 * Turns version strings into keys that compare as std::array, checks installer names, and builds
 * the manifest text that gets signed. It also picks the release offered to an installation.
 */
#include "service/Releases.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>

namespace vmp::service {

std::optional<VersionKey> parseVersion(const std::string& version) {
    static const std::regex pattern(R"(^(\d+)\.(\d+)\.(\d+)(?:-(alpha|beta|rc)\.(\d+))?$)");
    std::smatch match;
    // The length cap bounds the regex work. "1.4.0-rc.2" gives {1,4,0,2,2} and "1.4.0" gives
    // {1,4,0,3,0}, so a final release sorts above its pre-releases.
    if (version.size() > 64 || !std::regex_match(version, match, pattern)) return std::nullopt;
    const std::string stage = match[4].str();
    const long long rank = stage == "alpha" ? 0 : stage == "beta" ? 1 : stage == "rc" ? 2 : 3;
    try {
        return VersionKey{std::stoll(match[1]), std::stoll(match[2]), std::stoll(match[3]), rank,
                          match[5].matched ? std::stoll(match[5]) : 0};
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

bool validInstallerName(const std::string& fileName) {
    const bool allowed = std::all_of(fileName.begin(), fileName.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.' || c == '_';
    });
    // A character must precede the extension, so ".exe" alone fails. The check is case-sensitive,
    // so ".EXE" fails too.
    return allowed && fileName.size() >= 5 &&
           (fileName.compare(fileName.size() - 4, 4, ".exe") == 0 ||
            fileName.compare(fileName.size() - 4, 4, ".deb") == 0);
}

std::string installerPlatform(const std::string& fileName) {
    return fileName.size() >= 4 && fileName.compare(fileName.size() - 4, 4, ".deb") == 0 ? "linux" : "windows";
}

std::string buildManifest(const Release& release, const std::string& sha256,
                          const std::string& releasedDate) {
    // ordered_json keeps this key order and dump adds no whitespace, so a release always gives the
    // same one-line text.
    return nlohmann::ordered_json{{"product", "VelmoraPro"},    {"version", release.version},
                                  {"channel", release.channel}, {"file", release.fileName},
                                  {"size", release.size},       {"sha256", sha256},
                                  {"released", releasedDate},   {"rollback_from", release.rollbackFrom}}
        .dump();
}

std::optional<Offer> chooseRelease(const std::vector<Release>& releases, const VersionKey& installed,
                                   const std::string& installedText, bool betaAllowed,
                                   const std::string& platform) {
    std::optional<Offer> upgrade;
    std::optional<Offer> correction;
    std::optional<VersionKey> upgradeKey;
    std::optional<VersionKey> correctionKey;
    for (const auto& release : releases) {
        const auto key = parseVersion(release.version);
        if (!key || release.platform != platform || (release.channel == "beta" && !betaAllowed)) continue;
        // Only strictly newer versions are upgrades. The same or an older version is a correction
        // only when its rollback list names installedText exactly. On equal keys, the first
        // release seen stays.
        if (*key > installed) {
            if (!upgradeKey || *key > *upgradeKey) upgrade = Offer{release, false}, upgradeKey = key;
        } else if (std::find(release.rollbackFrom.begin(), release.rollbackFrom.end(), installedText) !=
                   release.rollbackFrom.end()) {
            if (!correctionKey || *key > *correctionKey)
                correction = Offer{release, true}, correctionKey = key;
        }
    }
    // An upgrade beats any correction. With 2.0.0 installed, 2.1.0 is offered even if 1.9.0 lists
    // 2.0.0.
    return upgrade ? upgrade : correction;
}

}  // namespace vmp::service
