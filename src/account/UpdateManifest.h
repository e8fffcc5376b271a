#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vmp {

// What a signed update offer promises: read from the manifest text the
// release process signed. Shared by the program and the updater.
struct UpdateManifest {
    juce::String product;
    juce::String version;
    juce::String channel;
    juce::String file;
    juce::String sha256;
    juce::String released;
    juce::int64 size = 0;
    juce::StringArray rollbackFrom;
};

// The installers this build installs: Windows takes the NSIS setup program,
// Linux a Debian package.
#if JUCE_WINDOWS
inline constexpr const char* kInstallerExtension = ".exe";
#else
inline constexpr const char* kInstallerExtension = ".deb";
#endif

// The 44-character base64 public key of the release process compiled into
// this build; empty in a development build.
juce::String compiledUpdatePublicKey();

// Any thread. A text that is not a JSON object gives an empty record.
UpdateManifest parseManifest(const juce::String& manifestText);

// Any thread: the German message of the first failed check, empty when the
// signature is genuine and the manifest names a proper installer.
juce::String verifyManifest(const juce::String& publicKey, const juce::String& signature,
                            const juce::String& manifestText);

// -1, 0 or 1; versions that are not well formed compare as 0.0.0.
int compareVersions(const juce::String& a, const juce::String& b);

// Blocks while it reads the whole file (a worker thread, or the message thread
// once just before the hand-over): the German message when the file cannot be
// read or its size or SHA-256 differ from the manifest's, else empty.
juce::String checkInstallerFile(const juce::File& installer, const UpdateManifest& manifest);

// The file beside the installer that carries its manifest and signature to
// the updater, and reading it back. Any thread.
juce::File sidecarFileFor(const juce::File& installer);
bool writeSidecar(const juce::File& installer, const juce::String& manifestText,
                  const juce::String& signature);
struct SignedManifest {
    juce::String manifestText;
    juce::String signature;
};
std::optional<SignedManifest> readSidecar(const juce::File& sidecar);

}  // namespace vmp
