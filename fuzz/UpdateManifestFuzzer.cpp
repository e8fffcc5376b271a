// Update offers: a manifest with its signature. Most inputs are signed here
// with a key of the fuzzer's own, so the checks behind the signature are
// reached too; the others carry a signature text from the input.
#include "account/UpdateManifest.h"
#include "fuzz/FuzzSupport.h"
#include "service/Crypto.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

const vmp::service::SigningKeys& keys() {
    static const vmp::service::SigningKeys made = [] {
        vmp::service::initCrypto();
        return vmp::service::generateSigningKeys();
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const juce::String publicKey(vmp::service::base64Encode(keys().publicKey));
    FuzzedDataProvider input(data, size);
    const bool signHere = input.ConsumeBool();
    const std::string signatureText = signHere ? std::string() : input.ConsumeRandomLengthString(100);
    const juce::String manifestText = vmp::fuzz::textOf(input.ConsumeRemainingBytesAsString());
    const juce::String signature =
        signHere ? juce::String(vmp::service::base64Encode(
                       vmp::service::signDetached(manifestText.toStdString(), keys().secretKey)))
                 : vmp::fuzz::textOf(signatureText);
    const juce::String refusal = vmp::verifyManifest(publicKey, signature, manifestText);
    const vmp::UpdateManifest parsed = vmp::parseManifest(manifestText);
    vmp::compareVersions(parsed.version, "1.0.0");
    for (const auto& version : parsed.rollbackFrom) vmp::compareVersions(version, parsed.version);
    // An accepted manifest names a plain installer file of a known size.
    if (refusal.isEmpty() && (parsed.size <= 0 || parsed.file.containsAnyOf("/\\")))
        __builtin_trap();
    return 0;
}
