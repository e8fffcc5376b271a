/*
 * Encodes mono float audio to an MP3 file through Media Foundation's sink writer. encodeMp3
 * converts the input and starts COM and Media Foundation for the length of the call.
 * encodeAndReplace then encodes into a temporary file that replaces the target only after encodeTo
 * succeeds. encodeTo picks the encoder's mono output type at the input rate nearest to 192 kbit/s,
 * declares 16-bit mono PCM as input, and writes the samples in the 100 ms pieces mp3Chunks
 * computes. Each step runs only while the previous ones succeeded, so the first failing HRESULT is
 * what the caller turns into a message.
 */
#include "WindowsHeaders.h"
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "ComSupport.h"
#include "MediaFoundationMp3.h"
#include "platform/Mp3Encoder.h"
#include "platform/ReplaceFile.h"

namespace vmp {
namespace {

// MF_VERSION of the SDK every supported Windows has.
constexpr ULONG kMediaFoundationVersion = 0x20070;
// Media Foundation timestamps count 100-ns units, so one second is ten million of them.
constexpr std::int64_t kUnitsPerSecond = 10'000'000;  // 100-ns units

const juce::String kNoMediaFoundationText =
    juce::String::fromUTF8("Media Foundation ist nicht verfügbar (z. B. Windows N ohne Media Feature Pack).");

// Pairs MFStartup with MFShutdown, which runs only when startup succeeded; copying is deleted so
// the shutdown cannot run twice.
class ScopedMediaFoundation {
  public:
    ScopedMediaFoundation() : started_(SUCCEEDED(MFStartup(kMediaFoundationVersion, MFSTARTUP_FULL))) {}
    ~ScopedMediaFoundation() {
        if (started_) MFShutdown();
    }
    ScopedMediaFoundation(const ScopedMediaFoundation&) = delete;
    ScopedMediaFoundation& operator=(const ScopedMediaFoundation&) = delete;

    bool started() const { return started_; }

  private:
    bool started_;
};

std::uint32_t uint32Attribute(IMFMediaType* type, const GUID& key) {
    UINT32 value = 0;
    return SUCCEEDED(type->GetUINT32(key, &value)) ? value : 0;
}

// Reads the rate, channels and byte rate of every MP3 output type the installed encoders offer and
// lets nearestMp3OutputType choose among them.
HRESULT chooseOutputType(int sampleRate, ComPtr<IMFMediaType>& chosen) {
    ComPtr<IMFCollection> available;
    DWORD count = 0;
    HRESULT result = MFTranscodeGetAudioOutputAvailableTypes(MFAudioFormat_MP3, MFT_ENUM_FLAG_ALL, nullptr,
                                                             available.put());
    if (SUCCEEDED(result)) result = available->GetElementCount(&count);
    if (FAILED(result)) return result;

    // Both vectors share one index, so the index chosen from the attribute list selects the
    // matching media type.
    std::vector<ComPtr<IMFMediaType>> mediaTypes(count);
    std::vector<Mp3OutputType> types(count);
    for (DWORD i = 0; i < count; ++i) {
        ComPtr<IUnknown> element;
        if (FAILED(available->GetElement(i, element.put())) ||
            FAILED(element->QueryInterface(IID_PPV_ARGS(mediaTypes[i].put()))))
            continue;  // stays a type that never fits
        types[i] = {uint32Attribute(mediaTypes[i].get(), MF_MT_AUDIO_SAMPLES_PER_SECOND),
                    uint32Attribute(mediaTypes[i].get(), MF_MT_AUDIO_NUM_CHANNELS),
                    uint32Attribute(mediaTypes[i].get(), MF_MT_AUDIO_AVG_BYTES_PER_SECOND)};
    }
    const int index = nearestMp3OutputType(types, sampleRate);
    // No mono type at the input rate ends the export with MF_E_INVALIDMEDIATYPE before any sample
    // is written.
    if (index < 0) return MF_E_INVALIDMEDIATYPE;
    chosen = std::move(mediaTypes[static_cast<size_t>(index)]);
    return S_OK;
}

// The input the writer converts from is 16-bit mono PCM, so a frame is two bytes; at 44100 Hz that
// gives 88200 bytes per second.
HRESULT createPcmType(int sampleRate, ComPtr<IMFMediaType>& type) {
    const auto rate = static_cast<UINT32>(sampleRate);
    HRESULT result = MFCreateMediaType(type.put());
    if (SUCCEEDED(result)) result = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    if (SUCCEEDED(result)) result = type->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_PCM);
    if (SUCCEEDED(result)) result = type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, 16);
    if (SUCCEEDED(result)) result = type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate);
    if (SUCCEEDED(result)) result = type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 1);
    if (SUCCEEDED(result)) result = type->SetUINT32(MF_MT_AUDIO_BLOCK_ALIGNMENT, 2);
    if (SUCCEEDED(result)) result = type->SetUINT32(MF_MT_AUDIO_AVG_BYTES_PER_SECOND, 2 * rate);
    if (SUCCEEDED(result)) result = type->SetUINT32(MF_MT_ALL_SAMPLES_INDEPENDENT, TRUE);
    return result;
}

// Copies one chunk into a new buffer: 4410 samples become 8820 bytes. SetCurrentLength tells the
// writer how much of the buffer holds data.
HRESULT writeChunk(IMFSinkWriter* writer, DWORD stream, const std::int16_t* samples, const Mp3Chunk& chunk) {
    const auto bytes = static_cast<DWORD>(chunk.count * sizeof(std::int16_t));
    ComPtr<IMFMediaBuffer> buffer;
    ComPtr<IMFSample> sample;
    BYTE* data = nullptr;
    HRESULT result = MFCreateMemoryBuffer(bytes, buffer.put());
    if (SUCCEEDED(result)) result = buffer->Lock(&data, nullptr, nullptr);
    if (SUCCEEDED(result)) {
        std::memcpy(data, samples + chunk.offset, bytes);
        result = buffer->Unlock();
    }
    if (SUCCEEDED(result)) result = buffer->SetCurrentLength(bytes);
    if (SUCCEEDED(result)) result = MFCreateSample(sample.put());
    if (SUCCEEDED(result)) result = sample->AddBuffer(buffer.get());
    if (SUCCEEDED(result)) result = sample->SetSampleTime(chunk.time);
    if (SUCCEEDED(result)) result = sample->SetSampleDuration(chunk.duration);
    if (SUCCEEDED(result)) result = writer->WriteSample(stream, sample.get());
    return result;
}

// The first failing call's result; every object is released on return, so
// the file is closed.
HRESULT encodeTo(const Mp3Input& input, const juce::File& file) {
    ComPtr<IMFSinkWriter> writer;
    ComPtr<IMFMediaType> outputType, inputType;
    DWORD stream = 0;
    HRESULT result =
        MFCreateSinkWriterFromURL(file.getFullPathName().toWideCharPointer(), nullptr, nullptr, writer.put());
    if (SUCCEEDED(result)) result = chooseOutputType(input.sampleRate, outputType);
    if (SUCCEEDED(result)) result = writer->AddStream(outputType.get(), &stream);
    if (SUCCEEDED(result)) result = createPcmType(input.sampleRate, inputType);
    if (SUCCEEDED(result)) result = writer->SetInputMediaType(stream, inputType.get(), nullptr);
    if (SUCCEEDED(result)) result = writer->BeginWriting();
    // After a failure the check at the top of the loop stops writing, so the failing result stays
    // the one returned.
    for (const Mp3Chunk& chunk : mp3Chunks(input.samples.size(), input.sampleRate)) {
        if (FAILED(result)) break;
        result = writeChunk(writer.get(), stream, input.samples.data(), chunk);
    }
    // Finalize completes the file; it is skipped after any failure, and then encodeAndReplace
    // never moves the partial file over the target.
    if (SUCCEEDED(result)) result = writer->Finalize();
    return result;
}

// The encoder writes a temporary file beside the target, which replaces the
// target only when complete. The sink writer picks its container by the
// file's ending, so the temporary file ends in ".mp3" too.
HRESULT encodeAndReplace(const Mp3Input& input, const juce::File& file) {
    const auto temporary = temporaryFileBeside(file, ".mp3");
    const HRESULT result = encodeTo(input, temporary.getFile());
    if (FAILED(result)) return result;
    // MOVEFILE_REPLACE_EXISTING lets the finished file take the target's place even when the
    // target exists; a failed move returns the system error as an HRESULT.
    if (!MoveFileExW(temporary.getFile().getFullPathName().toWideCharPointer(),
                     file.getFullPathName().toWideCharPointer(), MOVEFILE_REPLACE_EXISTING))
        return HRESULT_FROM_WIN32(GetLastError());
    return S_OK;
}

}  // namespace

// Only types whose rate equals the input rate exactly and that have one channel count. For byte
// rates 16000, 24000 and 20000, the distances 8000, 0 and 4000 choose index 1. The strict
// less-than keeps the earlier type on a tie.
int nearestMp3OutputType(const std::vector<Mp3OutputType>& types, int sampleRate) {
    int nearest = -1;
    std::int64_t nearestDistance = 0;
    for (size_t i = 0; i < types.size(); ++i) {
        const auto& type = types[i];
        if (static_cast<std::int64_t>(type.sampleRate) != sampleRate || type.channels != 1) continue;
        // The difference is taken in 64 bits, so a byte rate below the target does not wrap around
        // as it would in unsigned arithmetic.
        const auto distance = std::llabs(static_cast<std::int64_t>(type.bytesPerSecond) - kMp3TargetBytesPerSecond);
        if (nearest < 0 || distance < nearestDistance) {
            nearest = static_cast<int>(i);
            nearestDistance = distance;
        }
    }
    return nearest;
}

// At 44100 Hz a chunk holds 4410 samples. With 10000 samples the chunks are (0, 4410, 0, 1000000),
// (4410, 4410, 1000000, 1000000) and (8820, 1180, 2000000, 267573). Times come from the offset, so
// rounding does not add up from chunk to chunk. Rates below 10 and zero samples give no chunks.
std::vector<Mp3Chunk> mp3Chunks(std::size_t sampleCount, int sampleRate) {
    std::vector<Mp3Chunk> chunks;
    const auto perChunk = static_cast<std::size_t>(sampleRate / 10);
    if (perChunk == 0) return chunks;
    for (std::size_t offset = 0; offset < sampleCount; offset += perChunk) {
        const std::size_t count = std::min(perChunk, sampleCount - offset);
        chunks.push_back({offset, count, static_cast<std::int64_t>(offset) * kUnitsPerSecond / sampleRate,
                          static_cast<std::int64_t>(count) * kUnitsPerSecond / sampleRate});
    }
    return chunks;
}

// Zero or negative counts stop before anything starts. The COM apartment is made before Media
// Foundation, so Media Foundation shuts down first when the function returns.
juce::String encodeMp3(const float* samples, int count, double sampleRate, const juce::File& file) {
    if (count <= 0) return kNoAudioDataText;
    const Mp3Input input = makeMp3Input(samples, count, sampleRate);
    if (input.sampleRate == 0) return mp3FailureText(static_cast<std::uint32_t>(E_INVALIDARG));
    const ScopedComApartment com;
    const ScopedMediaFoundation mediaFoundation;
    if (!mediaFoundation.started()) return kNoMediaFoundationText;
    const HRESULT result = encodeAndReplace(input, file);
    return SUCCEEDED(result) ? juce::String() : mp3FailureText(static_cast<std::uint32_t>(result));
}

}  // namespace vmp
