/*
 * Creates the raw and processed writers of one recording together and feeds them so that every
 * accepted piece lands in both.
 */
#include "engine/RecordingTakes.h"

namespace vmp {

std::unique_ptr<RecordingTakes> RecordingTakes::create(const juce::File& raw, const juce::File& processed,
                                                       double sampleRate,
                                                       juce::TimeSliceThread& recorderThread) {
    auto rawWriter = TakeWriter::create(raw, sampleRate, recorderThread);
    // The processed writer is only attempted when the raw one exists; if it then fails, the raw
    // writer is destroyed when create returns.
    auto processedWriter = rawWriter ? TakeWriter::create(processed, sampleRate, recorderThread) : nullptr;
    if (rawWriter == nullptr || processedWriter == nullptr) return nullptr;
    return std::make_unique<RecordingTakes>(std::move(rawWriter), std::move(processedWriter));
}

RecordingTakes::RecordingTakes(std::unique_ptr<TakeWriter> raw, std::unique_ptr<TakeWriter> processed)
    : raw_(std::move(raw)), processed_(std::move(processed)) {}

RecordingTakes::~RecordingTakes() {
    processed_.reset();
    raw_.reset();
}

bool RecordingTakes::write(const float* raw, const float* processed, int count) noexcept {
    // Both buffers are checked before either is written, so a refusal leaves the two takes equally
    // long.
    if (!raw_->hasRoomFor(count) || !processed_->hasRoomFor(count)) return false;
    raw_->write(raw, count);
    processed_->write(processed, count);
    return true;
}

}  // namespace vmp
