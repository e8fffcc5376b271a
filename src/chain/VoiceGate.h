#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "chain/Biquad.h"
#include "chain/ChainParams.h"
#include "chain/CleanSample.h"
#include "chain/Decibels.h"

namespace vmp {

// Silences or lowers the voice between words.
// Hard mode (1): mutes by the full range below the threshold. The detector listens only to the
// speech band, a click filter demands the level stay above the threshold for minOpenMs, and a
// look-ahead delay lets the word onset through that the click filter would otherwise cut.
// Soft mode (any other value): a downward expander on the peak level, limited by the range.
class VoiceGate {
  public:
    // Not the audio thread: the only call that allocates (the look-ahead line).
    void prepare(double sampleRate);
    void configure(const ChainParams::Gate& p) noexcept;
    void reset() noexcept;

    float process(float x) noexcept {
        // The peak follower runs in every mode so that the meter and a later switch-on are smooth.
        const float a = std::fabs(x);
        const float c = a > peakEnvelope_ ? peakAttackCoef_ : peakReleaseCoef_;
        peakEnvelope_ = (1.0f - c) * a + c * peakEnvelope_;
        flushTinyState(peakEnvelope_);

        if (!p_.enabled) {
            gain_ = 1.0f;
            levelDb_ = envelopeDb();
            return x;
        }
        return p_.mode == kHardMode ? processHard(x) : processSoft(x);
    }

    int latencySamples() const noexcept { return std::max(lookaheadSamples_, 0); }
    // The longest look-ahead the prepared delay line allows.
    int maxLatencySamples() const noexcept { return std::max(static_cast<int>(delayLine_.size()) - 1, 0); }

    // Meter values.
    float gain() const noexcept { return gain_; }
    float levelDb() const noexcept { return levelDb_; }
    bool isOpen() const noexcept { return open_; }
    bool enabled() const noexcept { return p_.enabled; }
    float thresholdDb() const noexcept { return p_.thresholdDb; }

  private:
    static constexpr int kHardMode = 1;

    float envelopeDb() const noexcept { return gainToDb(peakEnvelope_); }

    // Shared by both modes once the level has been judged not above the threshold.
    void holdOrClose() noexcept {
        if (!open_) return;
        if (holdCounter_ > 0)
            --holdCounter_;
        else if (levelDb_ < closeLevelDb_)
            open_ = false;
    }

    void moveGainTowards(float target) noexcept {
        const float c = target > gain_ ? gainAttackCoef_ : gainReleaseCoef_;
        gain_ = (1.0f - c) * target + c * gain_;
    }

    float processHard(float x) noexcept {
        // The detector judges the undelayed input, so the gate opens before the onset leaves the line.
        float y = x;
        if (lookaheadSamples_ > 0) {
            const int n = static_cast<int>(delayLine_.size());
            delayLine_[writeIndex_] = x;
            int readIndex = writeIndex_ - lookaheadSamples_;
            if (readIndex < 0) readIndex += n;
            y = delayLine_[readIndex];
            if (++writeIndex_ == n) writeIndex_ = 0;
        }

        const float s = sideLowPass_.process(sideHighPass_.process(x));
        power_ = (1.0f - powerCoef_) * s * s + powerCoef_ * power_;
        flushTinyState(power_);
        // +3 dB: a sine's mean power then reads as its peak level.
        levelDb_ = power_ > 1e-14f ? std::max(powerToDb(power_, 1e-14f) + 3.0f, kSilenceDb) : kSilenceDb;

        if (levelDb_ > p_.thresholdDb) {
            if (aboveCounter_ < minOpenSamples_) ++aboveCounter_;
            if (aboveCounter_ >= minOpenSamples_) {
                holdCounter_ = holdSamples_;
                open_ = true;
            }
        } else {
            aboveCounter_ = 0;
            holdOrClose();
        }

        moveGainTowards(open_ ? 1.0f : closedGain_);
        if (gain_ < 1e-5f) gain_ = 0.0f;
        return gain_ * y;
    }

    float processSoft(float x) noexcept {
        levelDb_ = envelopeDb();
        if (levelDb_ > p_.thresholdDb) {
            holdCounter_ = holdSamples_;
            open_ = true;
        } else {
            holdOrClose();
        }
        float changeDb = 0.0f;
        if (!open_) changeDb = std::max(std::min(expansion_ * (levelDb_ - closeLevelDb_), 0.0f), -rangeDb_);
        moveGainTowards(changeDb < 0.0f ? dbToGain(changeDb) : 1.0f);
        return gain_ * x;
    }

    double sampleRate_ = 48000.0;
    ChainParams::Gate p_{};

    float peakEnvelope_ = 0.0f;
    float gain_ = 0.0f;
    float levelDb_ = kSilenceDb;
    float peakAttackCoef_ = 0.0f;
    float peakReleaseCoef_ = 0.0f;
    float gainAttackCoef_ = 0.0f;
    float gainReleaseCoef_ = 0.0f;
    float powerCoef_ = 0.0f;
    float power_ = 0.0f;

    // Derived from the parameters in configure.
    float closeLevelDb_ = 0.0f;
    float closedGain_ = 0.0f;
    float rangeDb_ = 0.0f;
    float expansion_ = 0.0f;

    int holdSamples_ = 0;
    int holdCounter_ = 0;
    int minOpenSamples_ = 0;
    int aboveCounter_ = 0;
    bool open_ = false;

    Biquad sideHighPass_;
    Biquad sideLowPass_;

    std::vector<float> delayLine_;
    int writeIndex_ = 0;
    // -1 until configured, so the first configure always takes its look-ahead.
    int lookaheadSamples_ = -1;
};

}  // namespace vmp
