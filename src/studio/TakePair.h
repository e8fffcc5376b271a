#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "chain/ChainParams.h"
#include "engine/PlaybackSource.h"

namespace vmp {

class AudioEngine;

// The recorded pair the recording page works on: take A, the original, and
// take B, the processed version, equally long after every load and edit.
// Edits keep both takes in step; B can be computed anew from A with the
// current settings. The engine plays copies of the takes as A, B or Live
// (A through the current settings). Nothing is ever written back to the
// recording files. Message thread only.
class TakePair {
  public:
    explicit TakePair(AudioEngine& engine) : engine_(engine) {}

    // Loads a processed take and its original (see originalFileFor); without
    // an original, take A is a copy of B. Selects Live when there is an
    // original, else B. Returns the info text.
    juce::String load(const juce::File& processedFile);

    // The edits return the message to show, "" when nothing happened; with an
    // empty take B they do nothing.
    // Brings B's peak to -1 dBFS; A stays as it is.
    juce::String normalise();
    // Cuts both takes to where B is louder than -50 dBFS, plus 100 ms on each side.
    juce::String removeSilence();
    // Cuts both takes to the selection, given as fractions of their length;
    // start == end means nothing is selected.
    juce::String trimToSelection(double start, double end);

    // Computes B from A through a fresh chain, as the live chain runs params
    // (the stored parameters with their macro positions), with the stored
    // noise profile (empty: none). Selects B. Nothing happens without take A.
    juce::String rerenderB(const ChainParams& params, const std::vector<float>& noiseProfile);
    // The two halves of rerenderB, for a caller that computes B elsewhere.
    // Any thread: the B that rerenderB would compute from this take A.
    static std::vector<float> renderB(const ChainParams& params, const std::vector<float>& takeA,
                                      double takeRate, const std::vector<float>& noiseProfile);
    // Installs a B that renderB computed from the current take A, as
    // rerenderB does. Nothing happens without take A.
    juce::String takeRenderedB(std::vector<float> takeB);

    // While on, A plays as loud as B (within 30 dB); B always plays at unity.
    void setLoudnessMatched(bool on);
    bool isLoudnessMatched() const { return loudnessMatched_; }
    // The gain A plays with now.
    float originalGain() const { return originalGain_; }

    // Switching to Live restarts its rendering at the playback position.
    void setMode(PlaybackSource mode);
    PlaybackSource mode() const;

    const std::vector<float>& takeA() const { return takeA_; }
    const std::vector<float>& takeB() const { return takeB_; }
    double takeRate() const { return takeRate_; }
    const juce::File& processedFile() const { return processedFile_; }
    const juce::File& originalFile() const { return originalFile_; }

    // After the takes changed (load, edit, re-computation), before the
    // engine gets them: the waveform shows them anew.
    std::function<void()> onTakesChanged;
    // After every mode change, also those of load and re-computation.
    std::function<void()> onModeChanged;

  private:
    void refresh();
    void matchLoudness();
    void cutBoth(std::size_t start, std::size_t stop);

    AudioEngine& engine_;
    std::vector<float> takeA_;
    std::vector<float> takeB_;
    double takeRate_ = 48000.0;
    juce::File processedFile_;
    juce::File originalFile_;
    bool loudnessMatched_ = true;
    float originalGain_ = 1.0f;
};

}  // namespace vmp
