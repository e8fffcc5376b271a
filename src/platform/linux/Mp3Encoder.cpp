#include "platform/Mp3Encoder.h"

#include <lame/lame.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/ReplaceFile.h"

namespace vmp {
namespace {

constexpr int kBitRateKbps = 192;

// The whole MP3 stream, or the failing call's result code: LAME's negative
// results, errno for memory and files.
struct Encoded {
    std::vector<unsigned char> bytes;
    int error = 0;
};

int configure(lame_global_flags* lame, int sampleRate) {
    lame_set_num_channels(lame, 1);
    lame_set_mode(lame, MONO);
    // Left to itself LAME would pick its own output rate.
    lame_set_in_samplerate(lame, sampleRate);
    lame_set_out_samplerate(lame, sampleRate);
    lame_set_VBR(lame, vbr_off);
    lame_set_brate(lame, kBitRateKbps);
    return lame_init_params(lame);
}

Encoded encode(const Mp3Input& input) {
    std::unique_ptr<lame_global_flags, decltype(&lame_close)> lame(lame_init(), &lame_close);
    if (lame == nullptr) return {{}, ENOMEM};
    if (const int result = configure(lame.get(), input.sampleRate); result < 0) return {{}, result};

    const size_t chunk = static_cast<size_t>(input.sampleRate / 10);
    // LAME's worst case for one call.
    std::vector<unsigned char> buffer(chunk * 5 / 4 + 7200);
    const int bufferSize = static_cast<int>(buffer.size());
    Encoded encoded;
    const auto append = [&](int result) {
        if (result < 0)
            encoded.error = result;
        else
            encoded.bytes.insert(encoded.bytes.end(), buffer.begin(), buffer.begin() + result);
        return result >= 0;
    };
    for (size_t done = 0; done < input.samples.size(); done += chunk) {
        const auto count = static_cast<int>(std::min(chunk, input.samples.size() - done));
        if (!append(lame_encode_buffer(lame.get(), input.samples.data() + done, nullptr, count, buffer.data(),
                                       bufferSize)))
            return encoded;
    }
    if (!append(lame_encode_flush(lame.get(), buffer.data(), bufferSize))) return encoded;

    // The stream starts with a placeholder frame for the tag that tells
    // decoders the encoder's delay and padding, known only now.
    const size_t tag = lame_get_lametag_frame(lame.get(), buffer.data(), buffer.size());
    if (tag <= buffer.size() && tag <= encoded.bytes.size())
        std::copy_n(buffer.begin(), tag, encoded.bytes.begin());
    return encoded;
}

// errno of the failing call, 0 on success. The target is replaced only by a
// complete temporary file beside it.
int writeWhole(const std::vector<unsigned char>& bytes, const juce::File& file) {
    const auto temporary = temporaryFileBeside(file);
    const juce::String path = temporary.getFile().getFullPathName();
    std::FILE* out = std::fopen(path.toRawUTF8(), "wb");
    if (out == nullptr) return errno;
    int error = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() ? 0 : errno;
    if (std::fclose(out) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(path.toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0) error = errno;
    return error;
}

}  // namespace

juce::String encodeMp3(const float* samples, int count, double sampleRate, const juce::File& file) {
    if (count <= 0) return kNoAudioDataText;
    const Mp3Input input = makeMp3Input(samples, count, sampleRate);
    if (input.sampleRate == 0) return mp3FailureText(EINVAL);
    const Encoded encoded = encode(input);
    const int error = encoded.error != 0 ? encoded.error : writeWhole(encoded.bytes, file);
    return error == 0 ? juce::String() : mp3FailureText(static_cast<std::uint32_t>(error));
}

}  // namespace vmp
