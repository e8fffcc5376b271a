// Audio files as the command-line tool reads them for render, export and
// calibrate. The framework picks the reader by the file's extension, so the
// first byte chooses one.
#include "cli/AudioFiles.h"
#include "fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace {

struct Kind {
    const char* name;
    bool uncompressed;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Kind kKinds[] = {{"input.wav", true}, {"input.aiff", true}, {"input.flac", false}, {"input.ogg", false}};
    FuzzedDataProvider input(data, size);
    const Kind kind = input.PickValueInArray(kKinds);
    const int channelChoice = input.ConsumeIntegralInRange(0, 2);
    const auto bytes = input.ConsumeRemainingBytes<uint8_t>();
    const auto recording =
        vmp::cli::readMonoRecording(vmp::fuzz::inputFile(kind.name, bytes.data(), bytes.size()), channelChoice);
    // An uncompressed file yields no more samples than its bytes hold: the
    // rest of a promised length is never made up.
    if (recording && kind.uncompressed && recording->samples.size() > bytes.size()) __builtin_trap();
    return 0;
}
