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
    auto takes = RecordingTakes::create(takeFile(folder, base, kOriginalTakeTag),
                                        takeFile(folder, base, kProcessedTakeTag), inputSampleRate_.load(),
                                        recorderThread_);
    if (takes == nullptr) return juce::String::fromUTF8("Aufnahmedatei konnte nicht erstellt werden.");

    {
        SpinLock::Guard guard(recordingLock_);
        takes_.swap(takes);
    }
    recordedSamples_.store(0);
    recordingDrops_.store(0);
    recordingPaused_.store(false);
    recording_.store(true);
    return {};
}

void AudioEngine::stopRecording() {
    recording_.store(false);
    std::unique_ptr<RecordingTakes> takes;
    {
        SpinLock::Guard guard(recordingLock_);
        takes.swap(takes_);
    }
    // Outside the lock: completing the files waits for the disk.
    takes.reset();
}

double AudioEngine::recordedSeconds() const {
    const double rate = inputSampleRate_.load();
    return static_cast<double>(recordedSamples_.load()) / (rate > 0.0 ? rate : 48000.0);
}

// Input thread. Both takes get the same pieces, so a piece the lock or a full
// buffer makes us skip is missing from both and the files stay equally long;
// the recorded time counts only what reached them.
void AudioEngine::recordPiece(int count) noexcept {
    if (!recording_.load() || recordingPaused_.load()) return;
    bool written = false;
    if (recordingLock_.tryLock()) {
        written = takes_ != nullptr && takes_->write(raw_.data(), processed_.data(), count);
        recordingLock_.unlock();
    }
    if (written)
        recordedSamples_.fetch_add(static_cast<std::uint64_t>(count));
    else
        recordingDrops_.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace vmp
