#pragma once

#include "account/UpdateManifest.h"
#include "service/Crypto.h"

#include <nlohmann/json.hpp>

#include <string>

namespace vmp::test {

// The package name this build installs, such as "VelmoraPro-Setup-1.2.0.deb".
inline std::string packageName(const std::string& version) {
    return "VelmoraPro-Setup-" + version + kInstallerExtension;
}

// Bytes that stand for an installer: long enough for several hash blocks.
inline std::string installerBytes(const std::string& version) {
    std::string bytes = "installer " + version + "\n";
    for (int i = 0; i < 150000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
    return bytes;
}

// A release process of the test's own: manifests as the service writes them,
// signed with a secret key of its own.
class TestReleaseSigner {
  public:
    // secretKey: the 64 bytes of an Ed25519 secret key.
    explicit TestReleaseSigner(std::string secretKey) : secretKey_(std::move(secretKey)) {}

    // The manifest of version's package with content, then any field replaced.
    static nlohmann::ordered_json manifest(const std::string& version, const std::string& content) {
        return {{"product", "VelmoraPro"},  {"version", version},
                {"channel", "stable"},      {"file", packageName(version)},
                {"size", content.size()},   {"sha256", service::sha256Hex(content)},
                {"released", "2026-12-01"}, {"rollback_from", nlohmann::json::array()}};
    }

    std::string sign(const std::string& text) const {
        return service::base64Encode(service::signDetached(text, secretKey_));
    }

    // The service's answer to an update check that offers manifestText.
    std::string checkAnswer(const std::string& manifestText, const std::string& signature,
                            const std::string& downloadUrl, const std::string& kind = "upgrade",
                            bool critical = false) const {
        return nlohmann::json{{"update", true},
                              {"release",
                               {{"manifest", manifestText},
                                {"signature", signature},
                                {"kind", kind},
                                {"notes", "Neu: Hall"},
                                {"critical", critical},
                                {"download_url", downloadUrl}}}}
            .dump();
    }

  private:
    std::string secretKey_;
};

}  // namespace vmp::test
