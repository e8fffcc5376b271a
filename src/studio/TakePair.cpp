/*
 * Holds both takes of a recording in memory and hands them to the engine. Every change to the
 * takes goes through refresh, which notifies the waveform, gives the takes to the engine and
 * recomputes the gain A plays with. cutBoth applies one range to both takes so they stay aligned.
 * Mode changes go through setMode, which asks the engine to render again when it switches into
 * Live.
 */
#include "studio/TakePair.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "calibration/Measurements.h"
#include "chain/Decibels.h"
#include "chain/RenderOffline.h"
#include "engine/AudioEngine.h"
#include "studio/TakeFiles.h"

namespace vmp {
namespace {

constexpr float kNormalisePeakDb = -1.0f;
constexpr float kSilenceThresholdDb = -50.0f;
constexpr double kSilencePadSeconds = 0.1;
constexpr float kLoudnessRangeDb = 30.0f;

}  // namespace

juce::String TakePair::load(const juce::File& processedFile) {
    processedFile_ = processedFile;
    originalFile_ = originalFileFor(processedFile);
    bool truncatedB = false, truncatedA = false;
    takeB_ = readFirstChannel(processedFile_, takeRate_, &truncatedB);
    const bool hasOriginal = originalFile_.existsAsFile();
    if (hasOriginal) {
        // A's own rate is read into this local and then dropped, so takeRate_ stays B's rate for
        // both takes.
        double originalRate = takeRate_;  // B's rate counts
        takeA_ = readFirstChannel(originalFile_, originalRate, &truncatedA);
        // Pads A with zeros or cuts it to B's length; for example, an A of 100 frames and a B of
        // 90 leave both at 90.
        takeA_.resize(takeB_.size(), 0.0f);
    } else {
        takeA_ = takeB_;
    }
    refresh();
    setMode(hasOriginal ? PlaybackSource::Live : PlaybackSource::Processed);
    // The truncation notice replaces the usual info text.
    if (truncatedA || truncatedB)
        return juce::String::fromUTF8(
            "Die Aufnahme ist unvollständig (Datei kürzer als angegeben) – nur der vorhandene Teil wurde geladen.");
    return hasOriginal ? juce::String::fromUTF8(
                             "A = Original, B = gespeicherte Bearbeitung, Live = Original "
                             "mit deinen aktuellen Einstellungen.")
                       : juce::String::fromUTF8("Zu dieser Datei gibt es keine Originalspur.");
}

juce::String TakePair::normalise() {
    if (takeB_.empty()) return {};
    float peak = 0.0f;
    for (float sample : takeB_) peak = std::max(peak, std::abs(sample));
    if (peak > 0.0f) {
        // For example, a peak of 0.5 gives a gain of about 0.891 / 0.5 ≈ 1.78. An all-zero take is
        // left as it is, but it still refreshes and reports.
        const float gain = dbToGain(kNormalisePeakDb) / peak;
        for (float& sample : takeB_) sample *= gain;
    }
    refresh();
    return juce::String::fromUTF8("B auf -1 dBFS normalisiert.");
}

// Only silence at the ends goes, so both takes keep their timing.
juce::String TakePair::removeSilence() {
    if (takeB_.empty()) return {};
    const float threshold = dbToGain(kSilenceThresholdDb);
    const auto loud = [threshold](float sample) { return std::abs(sample) >= threshold; };
    const std::size_t n = takeB_.size();
    const auto first =
        static_cast<std::size_t>(std::find_if(takeB_.begin(), takeB_.end(), loud) - takeB_.begin());
    // end is one past the last loud sample, found by searching from the back.
    const std::size_t end =
        first == n ? n
                   : n - static_cast<std::size_t>(std::find_if(takeB_.rbegin(), takeB_.rend(), loud) -
                                                  takeB_.rbegin());
    // At 48 kHz the pad is 4800 frames; a first loud sample at 10000 makes start 5200.
    const auto pad = static_cast<std::size_t>(std::floor(kSilencePadSeconds * takeRate_));
    const std::size_t start = first > pad ? first - pad : 0;
    const std::size_t stop = std::min(end + pad, n);
    if (start >= stop) return {};
    cutBoth(start, stop);
    return juce::String::fromUTF8("Stille entfernt (beide Spuren, bleiben synchron).");
}

juce::String TakePair::trimToSelection(double start, double end) {
    if (takeB_.empty()) return {};
    if (start == end)
        return juce::String::fromUTF8("Bitte zuerst einen Bereich in der Wellenform markieren (ziehen).");
    const auto n = static_cast<double>(takeB_.size());
    // Fractions are clamped to 0..1; with n = 1000, the range 0.25..0.5 keeps frames 250 to 499. A
    // reversed selection gives from >= to and returns "".
    const auto from = static_cast<std::size_t>(std::floor(n * std::clamp(start, 0.0, 1.0)));
    const auto to = static_cast<std::size_t>(std::floor(n * std::clamp(end, 0.0, 1.0)));
    if (from >= to) return {};
    cutBoth(from, to);
    return juce::String::fromUTF8("Auf Auswahl zugeschnitten (beide Spuren).");
}

juce::String TakePair::rerenderB(const ChainParams& params, const std::vector<float>& noiseProfile) {
    if (takeA_.empty()) return {};
    return takeRenderedB(renderB(params, takeA_, takeRate_, noiseProfile));
}

std::vector<float> TakePair::renderB(const ChainParams& params, const std::vector<float>& takeA,
                                     double takeRate, const std::vector<float>& noiseProfile) {
    // It is static and touches no member, so it can run off the message thread.
    return renderOffline(applyMacros(params, macroValues(params)), takeA, takeRate, noiseProfile);
}

juce::String TakePair::takeRenderedB(std::vector<float> takeB) {
    // Without take A, the rendered B is dropped and "" is returned.
    if (takeA_.empty()) return {};
    takeB_ = std::move(takeB);
    refresh();
    setMode(PlaybackSource::Processed);
    return juce::String::fromUTF8(
        "B wurde aus dem Original mit den aktuellen Einstellungen neu berechnet "
        "(über \"Export\" speichern).");
}

void TakePair::setLoudnessMatched(bool on) {
    loudnessMatched_ = on;
    matchLoudness();
}

void TakePair::setMode(PlaybackSource mode) {
    // Rendered samples from an earlier Live stretch would be stale.
    if (mode == PlaybackSource::Live && engine_.playbackSource() != PlaybackSource::Live)
        engine_.requestRerender();
    engine_.setPlaybackSource(mode);
    if (onModeChanged) onModeChanged();
}

PlaybackSource TakePair::mode() const {
    return engine_.playbackSource();
}

void TakePair::refresh() {
    if (onTakesChanged) onTakesChanged();
    // Copies: the engine's playback must not see later edits half-done.
    engine_.setPlaybackBuffers(takeA_, takeB_, takeRate_);
    matchLoudness();
}

void TakePair::matchLoudness() {
    originalGain_ = 1.0f;
    if (loudnessMatched_)
        originalGain_ =
            dbToGain(std::clamp(rmsDb(takeB_) - rmsDb(takeA_), -kLoudnessRangeDb, kLoudnessRangeDb));
    engine_.setPlaybackGains(originalGain_, 1.0f);
}

void TakePair::cutBoth(std::size_t start, std::size_t stop) {
    // Both takes must be at least stop long; equal lengths and callers keeping stop <= n ensure
    // this.
    for (auto* take : {&takeA_, &takeB_})
        *take = std::vector<float>(take->begin() + static_cast<std::ptrdiff_t>(start),
                                   take->begin() + static_cast<std::ptrdiff_t>(stop));
    refresh();
}

}  // namespace vmp
