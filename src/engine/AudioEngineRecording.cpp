// A/B recording: the raw and the processed version of every input piece go
// to a pair of takes, so both files stay equally long and start together.
// The input thread only copies into the takes' buffers; the recorder thread
// writes the files. Message thread unless noted.
#include "engine/AudioEngine.h"
#include "engine/TakeNames.h"

namespace vmp {
namespace {

juce::File takeFile(const juce::File& folder, const juce::String& base, const char* tag) {
    return folder.getChildFile(base + tag + ".wav");
}

// Two starts within one second get the same time stamp. The earlier pair is
// a finished recording and must stay as it is (the stream would append to
// it), so the new pair is numbered like a free sibling instead.
juce::String freeBaseName(const juce::File& folder, const juce::String& stamp) {
    juce::String base = stamp;
    for (int number = 2; takeFile(folder, base, kOriginalTakeTag).exists() ||
                         takeFile(folder, base, kProcessedTakeTag).exists();
         ++number)
        base = stamp + "_" + juce::String(number);
    return base;
}

}  // namespace

juce::String AudioEngine::startRecording(const juce::File& folder) {
    stopRecording();
    if (!inputOpen_) return juce::String::fromUTF8("Kein Mikrofon aktiv.");
    if (folder.createDirectory().failed())
        return juce::String::fromUTF8("Ordner kann nicht angelegt werden: ") + folder.getFullPathName();

    const auto stamp = "Aufnahme_" + juce::Time::getCurrentTime().formatted("%Y-%m-%d_%H-%M-%S");
    const auto base = freeBaseName(folder, stamp);
    const double rate = inputSampleRate_.load();
    auto raw = TakeWriter::create(takeFile(folder, base, kOriginalTakeTag), rate, recorderThread_);
    auto processed =
        raw ? TakeWriter::create(takeFile(folder, base, kProcessedTakeTag), rate, recorderThread_) : nullptr;
    if (raw == nullptr || processed == nullptr)
        return juce::String::fromUTF8("Aufnahmedatei konnte nicht erstellt werden.");

    {
        SpinLock::Guard guard(recordingLock_);
        rawWriter_.swap(raw);
        processedWriter_.swap(processed);
    }
    recordedSamples_.store(0);
    recordingPaused_.store(false);
    recording_.store(true);
    return {};
}

void AudioEngine::stopRecording() {
    recording_.store(false);
    std::unique_ptr<TakeWriter> raw;
    std::unique_ptr<TakeWriter> processed;
    {
        SpinLock::Guard guard(recordingLock_);
        raw.swap(rawWriter_);
        processed.swap(processedWriter_);
    }
    // Outside the lock: completing the files waits for the disk.
    processed.reset();
    raw.reset();
}

double AudioEngine::recordedSeconds() const {
    const double rate = inputSampleRate_.load();
    return static_cast<double>(recordedSamples_.load()) / (rate > 0.0 ? rate : 48000.0);
}

// Input thread. Both takes get the same pieces, so a piece the lock makes us
// skip is missing from both and the files stay equally long.
void AudioEngine::recordPiece(int count) noexcept {
    if (!recording_.load() || recordingPaused_.load() || !recordingLock_.tryLock()) return;
    if (rawWriter_ != nullptr && processedWriter_ != nullptr) {
        rawWriter_->write(raw_.data(), count);
        processedWriter_->write(processed_.data(), count);
        recordedSamples_.fetch_add(static_cast<std::uint64_t>(count));
    }
    recordingLock_.unlock();
}

}  // namespace vmp
