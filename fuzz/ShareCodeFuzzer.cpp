// Share codes as users paste them: any text, and well-formed codes around any
// payload, so the JSON inside is reached past the base64 and zlib layers.
#include "fuzz/ChainCheck.h"
#include "fuzz/FuzzSupport.h"
#include "presets/ShareCode.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

juce::String wrappedPayload(const std::string& json) {
    juce::MemoryOutputStream compressed;
    {
        juce::GZIPCompressorOutputStream zlib(compressed, 9);
        zlib.write(json.data(), json.size());
    }
    return vmp::kShareCodePrefix + juce::Base64::toBase64(compressed.getData(), compressed.getDataSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const vmp::PresetStore store(vmp::fuzz::scratchFolder().getChildFile("Presets"));
    FuzzedDataProvider input(data, size);
    const bool wrap = input.ConsumeBool();
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const juce::String code = wrap ? wrappedPayload(rest) : vmp::fuzz::textOf(rest);
    const auto decoded = vmp::decodeShareCode(code);
    if (decoded.message.isNotEmpty()) return 0;
    vmp::fuzz::checkReadParams(decoded.preset.params);
    // A decoded code must also store; the folder is emptied for the next input.
    store.folder().createDirectory();
    if (vmp::addSharedPreset(code, store).message.isNotEmpty()) __builtin_trap();
    store.folder().deleteRecursively();
    return 0;
}
