/*
 * Checks signed update offers and the installers they describe. verifyManifest first checks the
 * detached libsodium signature over the exact UTF-8 bytes of the manifest text, and only then
 * parses the text and checks product, version format, hash length, size and file name.
 * checkInstallerFile later streams the downloaded file through SHA-256 and compares it with the
 * manifest. writeSidecar and readSidecar store the manifest text and its signature beside the
 * installer so that they can be checked again later.
 */
#include "account/UpdateManifest.h"

#include "i18n/Utf8.h"
#include "presets/JsonText.h"

#include <sodium.h>

#include <array>
#include <regex>

namespace vmp {
namespace {

// Read size for hashing: a large installer is hashed 64 KiB at a time and never held in memory
// whole.
constexpr int kHashBlockBytes = 65536;

// Exactly expectedBytes decoded from standard base64, or nothing.
std::optional<juce::MemoryBlock> decodeBase64(const juce::String& text, size_t expectedBytes) {
    // One spare byte: input that decodes to more than expectedBytes either overflows the buffer
    // and fails, or leaves a length that the check below rejects.
    juce::MemoryBlock bytes(expectedBytes + 1);
    size_t length = 0;
    const auto* utf8 = text.toRawUTF8();
    // No characters are set to be ignored, so spaces or line breaks in the text make decoding
    // fail. The original alphabet with padding is required.
    const int failed = sodium_base642bin(static_cast<unsigned char*>(bytes.getData()), bytes.getSize(), utf8,
                                         text.getNumBytesAsUTF8(), nullptr, &length, nullptr,
                                         sodium_base64_VARIANT_ORIGINAL);
    if (failed != 0 || length != expectedBytes) return std::nullopt;
    bytes.setSize(length);
    return bytes;
}

bool signatureIsGenuine(const juce::String& publicKey, const juce::String& signature,
                        const juce::String& manifestText) {
    // sodium_init may be called again and again; only a negative result means the library cannot
    // be used.
    if (sodium_init() < 0) return false;
    const auto key = decodeBase64(publicKey, crypto_sign_PUBLICKEYBYTES);
    const auto signatureBytes = decodeBase64(signature, crypto_sign_BYTES);
    // A key or signature that is not well formed counts the same as a forged signature.
    if (!key || !signatureBytes) return false;
    // Any change to the manifest bytes, including whitespace or line endings, makes verification
    // fail.
    return crypto_sign_verify_detached(static_cast<const unsigned char*>(signatureBytes->getData()),
                                       reinterpret_cast<const unsigned char*>(manifestText.toRawUTF8()),
                                       manifestText.getNumBytesAsUTF8(),
                                       static_cast<const unsigned char*>(key->getData())) == 0;
}

// Built once on first use. It matches only MAJOR.MINOR.PATCH with an optional -alpha.N, -beta.N or
// -rc.N suffix: "1.2.3-rc.4" passes, while "1.2" and "v1.2.3" fail.
const std::regex& versionPattern() {
    static const std::regex pattern(R"(^(\d+)\.(\d+)\.(\d+)(?:-(alpha|beta|rc)\.(\d+))?$)");
    return pattern;
}

bool isInstallerName(const juce::String& file) {
    // Only ASCII letters, digits, '-', '.' and '_' are allowed, so the name cannot hold a path
    // separator. The extension is four characters, so a minimum length of five demands at least
    // one more character.
    const bool plain = file.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._");
    return plain && file.length() >= 5 && file.endsWith(kInstallerExtension);
}

// major, minor, patch, pre-release rank (alpha 0, beta 1, rc 2, none 3), pre-release number.
std::array<juce::int64, 5> versionKey(const juce::String& version) {
    // std::array compares element by element, in order. "1.2.0-beta.3" gives {1,2,0,1,3} and
    // "1.2.0" gives {1,2,0,3,0}, so a release sorts after its own pre-releases. Without a suffix,
    // group 5 is empty and reads as 0.
    std::smatch match;
    const std::string text = version.toStdString();
    if (!std::regex_match(text, match, versionPattern())) return {0, 0, 0, 3, 0};
    const auto number = [&](size_t group) { return juce::String(match[group].str()).getLargeIntValue(); };
    const std::string stage = match[4].str();
    const juce::int64 rank = stage == "alpha" ? 0 : stage == "beta" ? 1 : stage == "rc" ? 2 : 3;
    return {number(1), number(2), number(3), rank, number(5)};
}

juce::String sha256OfStream(juce::InputStream& input) {
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    juce::HeapBlock<unsigned char> block(kHashBlockBytes);
    // The loop stops when read returns 0 at the end of the stream or a negative value on a read
    // error.
    for (int read; (read = input.read(block.get(), kHashBlockBytes)) > 0;)
        crypto_hash_sha256_update(&state, block.get(), static_cast<unsigned long long>(read));
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    // Lowercase hex with no separators: 64 characters.
    return juce::String::toHexString(digest, sizeof(digest), 0);
}

}  // namespace

// The value comes from the build's VMP_UPDATE_PUBLIC_KEY definition.
juce::String compiledUpdatePublicKey() {
    return VMP_UPDATE_PUBLIC_KEY;
}

UpdateManifest parseManifest(const juce::String& manifestText) {
    // A missing key reads as an empty string, and a missing size reads as 0. These empty fields
    // are what verifyManifest rejects.
    const juce::var json = parseJson(manifestText);
    if (!json.isObject()) return {};
    const auto text = [&](const char* key) { return json.getProperty(key, {}).toString(); };
    UpdateManifest manifest{text("product"),
                            text("version"),
                            text("channel"),
                            text("file"),
                            text("sha256"),
                            text("released"),
                            jsonInteger(json.getProperty("size", 0), 0),
                            {}};
    // If rollback_from is absent or is not an array, the list stays empty.
    if (const auto* versions = json.getProperty("rollback_from", {}).getArray())
        for (const auto& version : *versions) manifest.rollbackFrom.add(version.toString());
    return manifest;
}

juce::String verifyManifest(const juce::String& publicKey, const juce::String& signature,
                            const juce::String& manifestText) {
    // The signature comes first, so no field of an unsigned text is acted on. Only the message of
    // the first failed check is returned.
    if (!signatureIsGenuine(publicKey, signature, manifestText))
        return utf8("Update-Signatur ungültig – das Paket stammt nicht vom offiziellen Herausgeber.");
    const UpdateManifest manifest = parseManifest(manifestText);
    if (manifest.product != "VelmoraPro") return utf8("Update gehört zu einem anderen Produkt.");
    if (!std::regex_match(manifest.version.toStdString(), versionPattern()))
        return utf8("Ungültige Versionsnummer im Update.");
    // A hex SHA-256 digest is 64 characters long.
    if (manifest.sha256.length() != 64 || manifest.size <= 0) return utf8("Update-Manifest unvollständig.");
    if (!isInstallerName(manifest.file)) return utf8("Ungültiger Dateiname im Update.");
    return {};
}

// The parts are compared as numbers, not as text: "1.10.0" against "1.9.0" gives 1.
int compareVersions(const juce::String& a, const juce::String& b) {
    const auto left = versionKey(a);
    const auto right = versionKey(b);
    if (left < right) return -1;
    return left == right ? 0 : 1;
}

juce::String checkInstallerFile(const juce::File& installer, const UpdateManifest& manifest) {
    juce::FileInputStream input(installer);
    // The size is checked before hashing, so a short or padded download is rejected without being
    // read through.
    if (!input.openedOk() || installer.isDirectory()) return "Heruntergeladene Datei nicht lesbar.";
    if (input.getTotalLength() != manifest.size)
        return utf8("Dateigröße stimmt nicht – Download beschädigt oder manipuliert.");
    // A manifest in upper case never matches: the release process writes lower case.
    if (sha256OfStream(input) != manifest.sha256)
        return utf8("Prüfsumme stimmt nicht – Update wurde verworfen.");
    return {};
}

juce::File sidecarFileFor(const juce::File& installer) {
    // For example, "setup-1.2.3.exe" gets "setup-1.2.3.exe.vmpmanifest" in the same folder.
    return installer.getSiblingFile(installer.getFileName() + ".vmpmanifest");
}

bool writeSidecar(const juce::File& installer, const juce::String& manifestText,
                  const juce::String& signature) {
    // The trailing newline is required by readSidecar. The text is written without a byte-order
    // mark, each "\n" is written as "\r\n", and the result is false if the write fails.
    return sidecarFileFor(installer).replaceWithText(manifestText + "\n" + signature + "\n", false, false,
                                                     "\r\n");
}

// The signature is the last line; everything before it is the manifest.
std::optional<SignedManifest> readSidecar(const juce::File& sidecar) {
    if (!sidecar.existsAsFile()) return std::nullopt;
    // For example, "M\r\nS\r\n" becomes "M\nS\n", then "M\nS" once the final newline is dropped.
    // The last newline is at index 1, which gives manifest "M" and signature "S". Newlines inside
    // the manifest stay part of it.
    juce::String text = sidecar.loadFileAsString().replace("\r\n", "\n");
    if (!text.endsWithChar('\n')) return std::nullopt;
    text = text.dropLastCharacters(1);
    const int split = text.lastIndexOfChar('\n');
    // Returns nothing if there is no newline (-1) or the manifest part would be empty (0).
    if (split <= 0) return std::nullopt;
    return SignedManifest{text.substring(0, split), text.substring(split + 1)};
}

}  // namespace vmp
