#pragma once

#include <memory>

#include "engine/TakeWriter.h"

namespace vmp {

// The pair of takes of one A/B recording: the raw and the processed voice.
// Each piece goes into both takes or into neither, so the two files stay
// equally long and aligned, piece for piece, even when the disk falls behind.
class RecordingTakes {
  public:
    // Message thread. nullptr unless both takes could be created.
    static std::unique_ptr<RecordingTakes> create(const juce::File& raw, const juce::File& processed,
                                                  double sampleRate, juce::TimeSliceThread& recorderThread);
    // Message thread.
    RecordingTakes(std::unique_ptr<TakeWriter> raw, std::unique_ptr<TakeWriter> processed);
    // Message thread: completes the processed take, then the raw one.
    ~RecordingTakes();
    RecordingTakes(const RecordingTakes&) = delete;
    RecordingTakes& operator=(const RecordingTakes&) = delete;

    // Input thread. Copies the piece into both takes, or (returning false)
    // into neither when either buffer cannot take it whole.
    bool write(const float* raw, const float* processed, int count) noexcept;

  private:
    std::unique_ptr<TakeWriter> raw_;
    std::unique_ptr<TakeWriter> processed_;
};

}  // namespace vmp
