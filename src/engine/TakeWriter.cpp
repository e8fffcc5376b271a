/*
 * Turns mono float input into a 24-bit WAV take in two stages. write copies samples into a fixed
 * FIFO on the input thread. The recorder thread's periodic slice drains everything ready, converts
 * it to left-justified 24-bit integers and passes it to the framework's writer. The destructor
 * removes the client from the recorder thread before its final drain, so the last samples are
 * written by one thread only.
 */
#include "engine/TakeWriter.h"

#include <algorithm>

#include "engine/Pcm24.h"

namespace vmp {
namespace {

// The buffer holds over a second of input; looking this often keeps it nearly empty.
constexpr int kServiceIntervalMs = 10;

}  // namespace

std::unique_ptr<TakeWriter> TakeWriter::create(const juce::File& file, double sampleRate,
                                               juce::TimeSliceThread& recorderThread) {
    auto stream = std::make_unique<juce::FileOutputStream>(file, kStreamBufferBytes);
    if (!stream->openedOk()) return nullptr;
    return create(std::move(stream), sampleRate, recorderThread);
}

std::unique_ptr<TakeWriter> TakeWriter::create(std::unique_ptr<juce::OutputStream> stream, double sampleRate,
                                               juce::TimeSliceThread& recorderThread) {
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), sampleRate, 1, 24, {}, 0));
    if (writer == nullptr) return nullptr;
    // The stream is released only after the writer exists, so on failure the unique_ptr still
    // deletes it.
    stream.release();  // the writer owns it now
    return std::unique_ptr<TakeWriter>(new TakeWriter(std::move(writer), recorderThread));
}

TakeWriter::TakeWriter(std::unique_ptr<juce::AudioFormatWriter> writer, juce::TimeSliceThread& recorderThread)
    : writer_(std::move(writer)), recorderThread_(recorderThread) {
    recorderThread_.addTimeSliceClient(this);
}

TakeWriter::~TakeWriter() {
    // Waits for a slice in progress; after that only this thread writes.
    recorderThread_.removeTimeSliceClient(this);
    writePending();
}

bool TakeWriter::write(const float* samples, int count) noexcept {
    if (count <= 0) return true;
    // A piece that does not fit is refused whole rather than split, so the file never gets part of
    // a piece.
    if (fifo_.getFreeSpace() < count) return false;
    const auto scope = fifo_.write(count);
    // The FIFO region may wrap past the buffer's end: with 100 samples and 40 slots before the
    // end, 40 go at startIndex1 and 60 at the buffer's start.
    std::copy_n(samples, scope.blockSize1, buffer_.begin() + scope.startIndex1);
    std::copy_n(samples + scope.blockSize1, scope.blockSize2, buffer_.begin() + scope.startIndex2);
    return true;
}

int TakeWriter::useTimeSlice() {
    writePending();
    return kServiceIntervalMs;
}

void TakeWriter::writePending() {
    const auto scope = fifo_.read(fifo_.getNumReady());
    writeBlock(scope.startIndex1, scope.blockSize1);
    writeBlock(scope.startIndex2, scope.blockSize2);
}

void TakeWriter::writeBlock(int start, int size) {
    if (size <= 0) return;
    std::transform(buffer_.begin() + start, buffer_.begin() + start + size, converted_.begin(),
                   toLeftJustified24);
    const int* channels[] = {converted_.data(), nullptr};
    writer_->write(channels, size);
}

}  // namespace vmp
