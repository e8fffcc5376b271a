#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace vmp {

// One take of a recording as a 24-bit mono WAV file, each sample at its
// nearest 24-bit value. The input thread copies
// pieces into a FIFO; the recorder thread moves them to the file. Unlike the
// framework's threaded writer it never wakes the recorder thread from the
// input thread (that takes a mutex and a system call); the recorder thread
// looks for new samples every few milliseconds instead.
class TakeWriter : private juce::TimeSliceClient {
  public:
    static constexpr int kBufferSamples = 65536;
    static constexpr int kStreamBufferBytes = 32768;

    // Message thread. nullptr when the file or its WAV writer cannot be made.
    // The file must not exist yet: the stream would append to it.
    static std::unique_ptr<TakeWriter> create(const juce::File& file, double sampleRate,
                                              juce::TimeSliceThread& recorderThread);
    // Message thread: the same on any stream (the take owns it from here on).
    static std::unique_ptr<TakeWriter> create(std::unique_ptr<juce::OutputStream> stream, double sampleRate,
                                              juce::TimeSliceThread& recorderThread);
    // Message thread: writes what is still buffered and completes the file.
    ~TakeWriter() override;
    TakeWriter(const TakeWriter&) = delete;
    TakeWriter& operator=(const TakeWriter&) = delete;

    // Input thread. Copies the piece, or drops it whole (returning false)
    // when the buffer cannot take it because the disk fell behind.
    bool write(const float* samples, int count) noexcept;
    // Input thread: whether write would take count samples now. Only the
    // recorder thread frees space meanwhile, so a yes stays true.
    bool hasRoomFor(int count) const noexcept { return fifo_.getFreeSpace() >= count; }

  private:
    TakeWriter(std::unique_ptr<juce::AudioFormatWriter> writer, juce::TimeSliceThread& recorderThread);
    // Recorder thread.
    int useTimeSlice() override;
    // Recorder thread, or the message thread once the recorder thread has let go.
    void writePending();
    void writeBlock(int start, int size);

    std::unique_ptr<juce::AudioFormatWriter> writer_;
    juce::TimeSliceThread& recorderThread_;
    juce::AbstractFifo fifo_{kBufferSamples};
    std::vector<float> buffer_ = std::vector<float>(kBufferSamples);
    std::vector<int> converted_ = std::vector<int>(kBufferSamples);
};

}  // namespace vmp
