// Audio files as the command-line tool reads them for render, export and
// calibrate. Every reader gets a try whatever the file's name says.
#include "cli/AudioFiles.h"
#include "fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace {

// WAV and AIFF, which hold each sample in at least one byte, get the first
// try; a compressed stream may hide behind their magic words.
template <typename Format>
bool opensAs(const juce::File& file) {
    Format format;
    return std::unique_ptr<juce::AudioFormatReader>(
               format.createReaderFor(file.createInputStream().release(), true)) != nullptr;
}

bool readsAsUncompressed(const juce::File& file) {
    return opensAs<juce::WavAudioFormat>(file) || opensAs<juce::AiffAudioFormat>(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kNames[] = {"input.wav", "input.aiff", "input.flac", "input.ogg"};
    FuzzedDataProvider input(data, size);
    const char* name = input.PickValueInArray(kNames);
    const int channelChoice = input.ConsumeIntegralInRange(0, 2);
    const auto bytes = input.ConsumeRemainingBytes<uint8_t>();
    const juce::File file = vmp::fuzz::inputFile(name, bytes.data(), bytes.size());
    const auto recording = vmp::cli::readMonoRecording(file, channelChoice);
    // An uncompressed file yields no more samples than its bytes hold: the
    // rest of a promised length is never made up.
    if (recording && recording->samples.size() > bytes.size() && readsAsUncompressed(file)) __builtin_trap();
    return 0;
}
