// Audio files as the command-line tool reads them for render, export and
// calibrate. Every reader gets a try whatever the name says; the first byte
// picks the name, which decides the order.
#include "cli/AudioFiles.h"
#include "fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

namespace {

bool startsWith(const std::vector<uint8_t>& bytes, const char* magic) {
    const size_t length = std::strlen(magic);
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

// WAV and AIFF hold each sample in at least one byte.
bool isUncompressed(const std::vector<uint8_t>& bytes) {
    return startsWith(bytes, "RIFF") || startsWith(bytes, "RF64") || startsWith(bytes, "FORM");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kNames[] = {"input.wav", "input.aiff", "input.flac", "input.ogg"};
    FuzzedDataProvider input(data, size);
    const char* name = input.PickValueInArray(kNames);
    const int channelChoice = input.ConsumeIntegralInRange(0, 2);
    const auto bytes = input.ConsumeRemainingBytes<uint8_t>();
    const auto recording =
        vmp::cli::readMonoRecording(vmp::fuzz::inputFile(name, bytes.data(), bytes.size()), channelChoice);
    // An uncompressed file yields no more samples than its bytes hold: the
    // rest of a promised length is never made up.
    if (recording && isUncompressed(bytes) && recording->samples.size() > bytes.size()) __builtin_trap();
    return 0;
}
