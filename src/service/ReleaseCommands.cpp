/*
 * Runs the two release commands. keygen writes a new secret signing key to a fresh file and prints
 * the public key. add checks the release arguments, signs the manifest with that secret key, and
 * stores the release with its installer through Store. All arguments are checked before the
 * installer is read or the database opened.
 */
#include "service/ReleaseCommands.h"

#include "service/CommandArguments.h"
#include "service/Crypto.h"
#include "service/Releases.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

namespace vmp::service {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw UsageError("cannot read " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The secret key file: the 64-byte Ed25519 secret key as base64 on one line.
std::string readSecretKey(const std::string& path) {
    std::string text = readFile(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const auto key = base64Decode(text);
    if (!key || key->size() != 64) throw UsageError(path + " is not a secret key made by \"release keygen\"");
    return *key;
}

}  // namespace

int runReleaseKeygen(const std::vector<std::string>& words, std::ostream& out) {
    const CommandArguments arguments(words, {}, {});
    arguments.expectPositional(1);
    const std::string& path = arguments.positional()[0];
    const SigningKeys keys = generateSigningKeys();
    // Never replaces a key: releases signed with it would no longer verify.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) throw UsageError("cannot create " + path + " (it must not exist yet)");
    const std::string line = base64Encode(keys.secretKey) + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // close runs first so the descriptor is always released. A short write and a failed close both
    // count as failure.
    if (::close(fd) != 0 || !written) throw std::runtime_error("cannot write " + path);
    // Only the public key goes to out; the secret stays in the file.
    out << base64Encode(keys.publicKey) << '\n';
    return 0;
}

int runReleaseAdd(const std::vector<std::string>& words, std::ostream& out) {
    std::set<std::string> options = kDatabaseOptions;
    options.insert({"--version", "--channel", "--rollback-from", "--notes", "--signing-key"});
    const CommandArguments arguments(words, {"--critical"}, options);
    arguments.expectPositional(1);
    Release release;
    release.version = arguments.required("--version");
    release.channel = arguments.required("--channel");
    // Only the last path component is kept, e.g. "build/app-1.2.0.deb" becomes "app-1.2.0.deb"
    // with platform linux.
    release.fileName = std::filesystem::path(arguments.positional()[0]).filename().string();
    release.platform = installerPlatform(release.fileName);
    release.rollbackFrom = arguments.values("--rollback-from");
    release.notes = arguments.value("--notes").value_or("");
    release.critical = arguments.flag("--critical");
    if (!parseVersion(release.version)) throw UsageError("not a version: " + release.version);
    if (release.channel != "stable" && release.channel != "beta")
        throw UsageError("--channel is stable or beta");
    for (const auto& version : release.rollbackFrom)
        if (!parseVersion(version)) throw UsageError("not a version: " + version);
    if (!validInstallerName(release.fileName))
        throw UsageError(
            "the installer's name must consist of letters, digits, '-', '.', '_' and end in .exe (Windows) or .deb (Linux)");
    const std::string secretKey = readSecretKey(arguments.required("--signing-key"));
    const DatabaseTarget target = databaseTarget(arguments);
    const std::string content = readFile(arguments.positional()[0]);
    if (content.empty()) throw UsageError("the installer is empty");
    release.size = static_cast<long long>(content.size());
    // The manifest records size, SHA-256 and today's UTC date. The signature covers this exact
    // text, so it has to be kept unchanged.
    release.manifest = buildManifest(release, sha256Hex(content), formatUtc(std::time(nullptr), "%Y-%m-%d"));
    release.signature = base64Encode(signDetached(release.manifest, secretKey));
    Store store(Database::open(target));
    // A false result is reported as the release or its file existing already.
    if (!store.addRelease(release, base64Encode(content), static_cast<long long>(std::time(nullptr))))
        throw UsageError("release " + release.version + " (" + release.channel + ") or file " +
                         release.fileName + " exists already");
    // Printing the manifest shows exactly what was signed.
    out << release.manifest << '\n';
    return 0;
}

}  // namespace vmp::service
