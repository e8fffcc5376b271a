/*
 * Turns the takes' measurements into a complete chain setting, writes it and its notes into the
 * report, and checks the result by rendering. deriveSettings builds a Derivation, and run calls
 * its steps in a fixed order, because each step reads working levels left by earlier ones. The
 * input gain sets N and S, the noise-suppression check sets P and Q for the gate, and the
 * equaliser leaves its notch flags for the notes. Renders of the three takes go through
 * TakeRenders, which reuse the noise-suppressed input stages. Some renders run on async threads
 * and are joined before their step returns.
 */
#include <algorithm>
#include <cmath>
#include <future>
#include <numbers>

#include "calibration/EqualiserFit.h"
#include "calibration/TakeAnalysis.h"
#include "calibration/TakeRenders.h"
#include "chain/Biquad.h"
#include "chain/Decibels.h"
#include "chain/NoiseSuppressor.h"
#include "chain/RenderOffline.h"

namespace vmp {
namespace {

// Speech-over-noise score in dB that the suppression check aims for before it raises the level.
constexpr float kScoreTarget = 42.0f;
constexpr int kEqRounds = 3;

// The state of one derivation: the report being filled, the takes, and the
// working levels as the chain will see them.
class Derivation {
  public:
    // p_ aliases report.params, so every setting step writes straight into the report.
    Derivation(CalibrationReport& report, const TakeAnalysis& takes)
        : r_(report), t_(takes), p_(report.params) {}

    // learnNoiseProfile must come before any render, since renders read r_.noiseProfile. The gate
    // needs P and Q from the suppression check. prepareInputStages follows the last input-stage
    // change. valid is set only after every step has returned.
    void run() {
        setInputGain();
        addLevelNotes();
        setHighPassAndHum();
        learnNoiseProfile();
        setNoiseSuppression();
        prepareInputStages();
        setGate();
        setEqualiser();
        addEqualiserNotes();
        setDeEsser();
        setDynamics();
        setOutputGain();
        verify();
        r_.valid = true;
    }

  private:
    // A full-chain render that bypasses the TakeRenders cache, used for the 10-second slice of the
    // normal take.
    std::vector<float> render(const ChainParams& params, std::span<const float> samples) const {
        return renderOffline(params, samples, t_.sampleRate, r_.noiseProfile);
    }

    // Renders that do not depend on each other share the machine's cores:
    // each render builds its own chain.
    static std::future<std::vector<float>> renderAside(TakeRenders& take, const ChainParams& params) {
        // Captures params by value but take by reference; each caller calls get() before the take
        // or the Derivation goes away.
        return std::async(std::launch::async, [&take, params] { return take.render(params); });
    }

    // From here on the input stages stay as they are: their work on each take
    // starts now, beside the steps that need no render.
    void prepareInputStages() {
        // Runs after the noise level is final, so later renders with these input stages wait on
        // this work instead of repeating it.
        speechTake_.prepare(p_);
        normalTake_.prepare(p_);
        silenceTake_.prepare(p_);
    }

    // The suppressor's settling time is left out of rendered silence.
    std::span<const float> settled(const std::vector<float>& rendered) const {
        // Skips half a second, but never more than a third of the render. At 48 kHz, 144000
        // rendered samples lose their first 24000.
        const auto skip =
            std::min(static_cast<std::size_t>(std::floor(0.5 * t_.sampleRate)), rendered.size() / 3);
        return std::span<const float>(rendered).subspan(skip);
    }

    void note(std::string text) { r_.notes.push_back(std::move(text)); }

    void setInputGain() {
        const float maxPeak = std::max(r_.speechPeakDb, r_.loudPeakDb);
        // The gain is the smaller of the gain that puts the louder peak at +3 dBFS and the gain
        // that puts speech at -20 dBFS, clamped to -12 … +24 dB. A speech level of -32 and a peak
        // of -10 give min(13, 12) = 12 dB.
        gain_ = std::clamp(std::min(3.0f - maxPeak, -20.0f - r_.speechLevelDb), -12.0f, 24.0f);
        p_.input.gainDb = gain_;
        r_.gainDb = gain_;
        // N and S are the measured noise floor and speech level as they will be after the input
        // gain.
        noise_ = r_.noiseFloorDb + gain_;
        speech_ = r_.speechLevelDb + gain_;
    }

    void addLevelNotes() {
        if (r_.nearClipping)
            note(
                "Beim lauten Sprechen ist der Eingang (fast) übersteuert. Bitte die Verstärkung direkt am "
                "Mikrofon "
                "bzw. Audio-Interface etwas senken – digitale Übersteuerung lässt sich in der Software nicht "
                "mehr "
                "reparieren.");
        if (r_.speechLevelDb < -45.0f)
            note("Deine Stimme kommt sehr leise an (" + reportNumber(r_.speechLevelDb) +
                 " dBFS). Erhöhe nach Möglichkeit die Hardware-Verstärkung oder sprich näher am Mikrofon – "
                 "digitales Anheben verstärkt auch das Rauschen.");
    }

    void setHighPassAndHum() {
        p_.highPass.enabled = true;
        // Rumble takes 100 Hz. Otherwise strong bass or a band-limited signal takes 90 Hz, and
        // anything else takes 75 Hz.
        p_.highPass.freq = r_.lowRumble ? 100.0f : (r_.bassRelDb > 6.0f || r_.bandLimited ? 90.0f : 75.0f);
        if (r_.lowRumble)
            note("Tieffrequente Störungen (Lüfter, Trittschall) erkannt – Hochpass auf 100 Hz gesetzt.");
        p_.hum.enabled = r_.humDetected;
        if (!r_.humDetected) return;
        p_.hum.baseFreq = r_.humFreq;
        note("Elektrisches Brummen bei " + reportNumber(r_.humFreq) +
             " Hz erkannt – Brummfilter aktiviert. Ursache ist oft eine Masseschleife oder ein ungeschirmtes "
             "Kabel.");
    }

    // The room as the chain will hear it, for the classic noise filter.
    void learnNoiseProfile() {
        // The silence is scaled by the input gain so the learned profile matches the level the
        // chain's suppressor will see; a fresh suppressor learns it.
        std::vector<float> scaled(t_.silence.begin(), t_.silence.end());
        const auto factor = static_cast<float>(dbToGain(gain_));
        for (float& s : scaled) s *= factor;
        NoiseSuppressor estimator;
        estimator.prepare(t_.sampleRate);
        estimator.learnNoiseProfile(scaled.data(), static_cast<int>(scaled.size()));
        r_.noiseProfile = estimator.noiseProfile();
    }

    // Renders the takes with only the input stages and noise suppression on:
    // the speech-over-noise score and the levels P (noise) and Q (quiet speech).
    float checkNoiseSuppression() {
        ChainParams check = p_;
        // Only the input stages and noise suppression stay on, at unity output, so the score
        // reflects the suppression alone.
        check.gate.enabled = check.eq.enabled = check.deEsser.enabled = false;
        check.comp.enabled = check.enhancer.enabled = check.leveler.enabled = check.limiter.enabled = false;
        check.output.gainDb = 0.0f;
        // Silence renders on its own thread while the speech slice renders here.
        auto renderingSilence = renderAside(silenceTake_, check);
        const auto length = std::min(static_cast<std::size_t>(10.0 * t_.sampleRate), t_.normal.size());
        const auto speech = render(check, t_.normal.first(length));
        const auto silence = renderingSilence.get();
        const auto rest = settled(silence);
        // P is the 95th-percentile block level of the settled, suppressed silence.
        quietNoise_ = percentile(blockLevelsDb(rest, t_.blockLength), 0.95);
        std::vector<float> voicedLevels;
        const auto levels = blockLevelsDb(speech, t_.blockLength);
        // Pairs block i of the rendered slice with voiced flag i and stops at the shorter of the
        // two; Q is the 15th percentile of the voiced block levels.
        for (std::size_t i = 0; i < levels.size() && i < t_.voiced.size(); ++i)
            if (t_.voiced[i]) voicedLevels.push_back(levels[i]);
        quietSpeech_ = percentile(voicedLevels, 0.15);
        // The score is the RMS of the voiced samples minus the RMS of the settled silence.
        return rmsDb(voicedSamples(speech, t_.voiced, t_.blockLength)) - rmsDb(rest);
    }

    void setNoiseSuppression() {
        // SNR above 40 dB starts at level 1, above 25 dB at level 2, otherwise at level 3; 30 dB
        // therefore starts at 2.
        int level = r_.snrDb > 40.0f ? 1 : (r_.snrDb > 25.0f ? 2 : 3);
        if (r_.transientNoise && level == 1) level = 2;
        p_.noise.level = level;
        float score = checkNoiseSuppression();
        // At most two raises, stopping at level 3 or once the score reaches the target. Each raise
        // renders again, so P and Q always belong to the final level.
        for (int raise = 0; raise < 2 && score < kScoreTarget && p_.noise.level != 3; ++raise) {
            ++p_.noise.level;
            score = checkNoiseSuppression();
        }
        if (r_.snrDb < 20.0f)
            note(
                "Der Abstand zwischen Stimme und Hintergrund ist gering (" + reportNumber(r_.snrDb) +
                " dB). Starke Rauschunterdrückung aktiviert – näher ans Mikrofon zu gehen hilft am meisten.");
    }

    void setGate() {
        auto& gate = p_.gate;
        gate.enabled = true;
        gate.mode = 1;
        gate.holdMs = 250.0f;
        gate.rangeDb = 90.0f;
        // a is the lowest threshold that clears both the noise floor and the suppressed noise.
        const float a = std::max(noise_ + 7.0f, quietNoise_ + 6.0f);
        // When a is within 14 dB of speech, the gate switches to its soft mode. With N = -60, P =
        // -58 and S = -40, a = -52 lies above -54, and the threshold becomes min(-52.5, -52) =
        // -52.5.
        if (a > speech_ - 14.0f) {
            gate.mode = 0;
            gate.thresholdDb = std::min(speech_ - 12.5f, noise_ + 8.0f);
            note(
                "Stimme und Hintergrund liegen sehr nah beieinander – statt harter Sprachaktivierung wird "
                "der "
                "Hintergrund in Pausen sanft abgesenkt, damit keine Wörter verloren gehen.");
        } else {
            // middle lies halfway between N and S, but 10 … 24 dB above N. With N = -70, S = -30,
            // P = -68 and Q = -40: a = -62 and middle = -50. The inner max is -50, and the other
            // terms give -43 and -44, so the threshold is -50.
            const float middle = noise_ + std::clamp((speech_ - noise_) / 2.0f, 10.0f, 24.0f);
            gate.thresholdDb =
                std::min({std::max({a, middle, quietNoise_ + 0.4f * (quietSpeech_ - quietNoise_)}),
                          std::max(a, quietSpeech_ - 3.0f), speech_ - 14.0f});
        }
        if (!r_.transientNoise) return;
        // Raises the shortest opening to at least 16 ms and keeps any larger value.
        gate.minOpenMs = std::max(gate.minOpenMs, 16.0f);
        note(
            "Kurze Klick- oder Tastaturgeräusche erkannt – die Sprachaktivierung ignoriert jetzt kurze "
            "Geräusche.");
    }

    EqualiserFit prepareEqualiser() {
        EqualiserFit fit;
        fit.bandwidthHz = r_.bandwidthHz;
        fit.sampleRate = t_.sampleRate;
        // The equaliser starts from the default bands each time. Bands 3 and 4 become bells at up
        // to two measured resonances, and their notch flags are set in the fit.
        p_.eq = defaultChainParams().eq;
        p_.eq.enabled = true;
        for (std::size_t i = 0; i < 2 && i < r_.resonances.size(); ++i) {
            p_.eq.band[3 + i] =
                EqBand{true, static_cast<int>(EqBandType::Bell), r_.resonances[i], -3.0f, 5.0f};
            fit.notch[3 + i] = true;
        }
        for (int b = 0; b < kToneBandCount; ++b)
            fit.bandMask[b] =
                kToneBandCentres[b] >= 90.0f && kToneBandCentres[b] <= std::min(12500.0f, r_.bandwidthHz);
        return fit;
    }

    // Up to three rounds of measuring the processed voice and correcting
    // towards the studio target; the mid-range correction stays at zero on average.
    void setEqualiser() {
        // Each round moves a band's correction by -0.7 times its deviation, unless the deviation
        // is inside a dead zone of 1 dB in the first round and 0.5 dB after that. A band 3 dB
        // above target gains -2.1 dB.
        EqualiserFit fit = prepareEqualiser();
        ToneProfile current = t_.profileBefore;
        r_.deviationBeforeDb = profileDeviationDb(current, target_, r_.bandwidthHz);
        for (int round = 0; round < kEqRounds; ++round) {
            const float deadZone = round == 0 ? 1.0f : 0.5f;
            for (int b = 0; b < kToneBandCount; ++b) {
                const float d = current[b] - target_[b];
                const float step = std::fabs(d) < deadZone ? 0.0f : -0.7f * d;
                fit.correction[b] = fit.limit(fit.correction[b] + step, b, t_.margin);
            }
            // Subtracting the mean of bands 7 … 13 (500 … 2000 Hz) keeps the mid-range correction
            // centred, and each value is limited again after the shift.
            float mean = 0.0f;
            for (int b = 7; b <= 13; ++b) mean += fit.correction[b];
            mean /= 7.0f;
            for (int b = 0; b < kToneBandCount; ++b)
                fit.correction[b] = fit.limit(fit.correction[b] - mean, b, t_.margin);
            fit.fit(p_.eq);
            // The profile is measured with the gate off, and the loop stops early once the
            // deviation falls below 1 dB.
            ChainParams measure = p_;
            measure.gate.enabled = false;
            sanitize(measure);
            current = normaliseProfile(toneProfileOf(speechTake_.render(measure), t_.sampleRate));
            if (profileDeviationDb(current, target_, r_.bandwidthHz) < 1.0f) break;
        }
        // Kept so addEqualiserNotes leaves the resonance bands out of the tone summary.
        notch_ = fit.notch;
    }

    void addEqualiserNotes() {
        std::vector<int> bands;
        // Lists bands of at least 1.5 dB, largest first; the stable sort keeps band order among
        // equal gains, and at most two are named.
        for (int k = 0; k < kEqBandCount; ++k)
            if (!notch_[k] && std::fabs(p_.eq.band[k].gainDb) >= 1.5f) bands.push_back(k);
        std::stable_sort(bands.begin(), bands.end(), [this](int a, int b) {
            return std::fabs(p_.eq.band[a].gainDb) > std::fabs(p_.eq.band[b].gainDb);
        });
        std::string items;
        for (std::size_t i = 0; i < bands.size() && i < 2; ++i) {
            const EqBand& band = p_.eq.band[bands[i]];
            if (!items.empty()) items += ", ";
            items += region(band.freq) + " (" + std::to_string(std::lround(band.freq)) + " Hz) " +
                     (band.gainDb > 0.0f ? "+" : "\u2212") + reportNumber(std::fabs(band.gainDb)) + " dB";
        }
        if (!items.empty()) note("Equalizer an dein Mikrofon angepasst: " + items + ".");
        // Only the first resonance is named, even when two were notched.
        if (!r_.resonances.empty())
            note("Störende Resonanz bei " + reportNumber(r_.resonances[0]) + " Hz gezielt abgesenkt.");
    }

    static std::string region(float freq) {
        if (freq < 160.0f) return "Bass";
        if (freq < 450.0f) return "Wärme";
        if (freq < 1200.0f) return "Mitten";
        if (freq < 2500.0f) return "obere Mitten";
        if (freq < 6500.0f) return "Präsenz";
        return "Brillanz";
    }

    // The loudest 5 % of 5 ms blocks of the voice in a band around the sibilance.
    float sibilanceLevelDb() const {
        const double sr = t_.sampleRate;
        // Same filter as designBiquad's BandPass with Q = 1.4 (alpha = sin w / (2 · 1.4)), with
        // the frequency clamped as in clampDesignFrequency.
        const double fc = std::clamp(static_cast<double>(r_.sibilanceFreq), 5.0, 0.49 * sr);
        const double w = 2.0 * std::numbers::pi * fc / sr;
        const double alpha = std::sin(w) / 2.8;
        Biquad bandPass;
        bandPass.setCoefficients({alpha / (1.0 + alpha), 0.0, -alpha / (1.0 + alpha),
                                  -2.0 * std::cos(w) / (1.0 + alpha), (1.0 - alpha) / (1.0 + alpha)});
        const auto factor = static_cast<float>(dbToGain(gain_));
        // The input is the voiced speech scaled by the input gain. The peak of each 5 ms block
        // (240 samples at 48 kHz) is one level; a trailing partial block is dropped, and the block
        // > 0 test guards very low rates.
        const auto block = static_cast<std::size_t>(std::floor(0.005 * sr));
        std::vector<float> levels;
        float peak = 0.0f;
        for (std::size_t i = 0; block > 0 && i < t_.speech.size(); ++i) {
            peak = std::max(peak, std::fabs(bandPass.process(t_.speech[i] * factor)));
            if ((i + 1) % block != 0) continue;
            levels.push_back(gainToDb(peak));
            peak = 0.0f;
        }
        return percentile(levels, 0.95);
    }

    void setDeEsser() {
        p_.deEsser.enabled = true;
        p_.deEsser.freq = r_.sibilanceFreq;
        // The threshold sits 5 dB under the sibilance level, clamped to -50 … -6 dB.
        p_.deEsser.thresholdDb = std::min(std::max(sibilanceLevelDb() - 5.0f, -50.0f), -6.0f);
        const bool strongAir = r_.airRelDb > -12.0f;
        p_.deEsser.maxReductionDb = r_.bandLimited ? 4.0f : (strongAir ? 9.0f : 6.0f);
        if (strongAir && !r_.bandLimited)
            note("Ausgeprägte S-Laute erkannt – De-Esser etwas kräftiger eingestellt.");
    }

    void setDynamics() {
        p_.comp.enabled = true;
        // The threshold sits 2 dB above S, clamped to -40 … -8 dB. The ratio is 4 for a variation
        // above 16 dB or a crest above 22 dB, 3 for a variation above 10 dB, and 2.5 otherwise.
        p_.comp.thresholdDb = std::min(std::max(speech_ + 2.0f, -40.0f), -8.0f);
        const float variation = r_.variationBeforeDb;
        p_.comp.ratio = variation > 16.0f || r_.crestDb > 22.0f ? 4.0f : (variation > 10.0f ? 3.0f : 2.5f);
        p_.comp.autoMakeup = true;
        if (variation > 16.0f) {
            p_.leveler.enabled = true;
            // The leveler targets S, clamped to -30 … -14 dB.
            p_.leveler.targetDb = std::min(std::max(speech_, -30.0f), -14.0f);
            note(
                "Deine Lautstärke schwankt stark – Auto-Pegel eingeschaltet, damit du immer gleich laut "
                "ankommst.");
        }
        p_.limiter.enabled = true;
        p_.limiter.ceilingDb = -1.0f;
        sanitize(p_);
    }

    // The processed voice aims at -18 dBFS RMS.
    void setOutputGain() {
        ChainParams unity = p_;
        unity.output.gainDb = 0.0f;
        // The level is measured at unity output over the joined voiced speech. A level of -24 dBFS
        // gives +6 dB, and the gain is clamped to ±12 dB.
        const float level = rmsDb(speechTake_.render(unity));
        p_.output.gainDb = std::min(std::max(-level - 18.0f, -12.0f), 12.0f);
        sanitize(p_);
    }

    void verify() {
        ChainParams open = p_;
        // The open variant turns off the gate and the leveler, so its silence render shows the
        // noise that remains while the voice is active.
        open.gate.enabled = open.leveler.enabled = false;
        auto renderingOpenSilence = renderAside(silenceTake_, open);
        auto renderingSilence = renderAside(silenceTake_, p_);
        const auto normal = normalTake_.render(p_);
        const auto silence = renderingSilence.get();
        const auto speech = voicedSamples(normal, t_.voiced, t_.blockLength);
        const float speechDb = rmsDb(speech);
        // The before and after values are noise minus speech, so they are normally negative. The
        // after value is floored at -100 dB.
        r_.noiseBelowSpeechBeforeDb = r_.noiseFloorDb - rmsDb(t_.speech);
        r_.noiseBelowSpeechAfterDb = std::max(rmsDb(silence) - speechDb, -100.0f);
        r_.variationAfterDb = loudnessVariationDb(normal, t_.voiced, t_.blockLength, t_.sampleRate);
        const ToneProfile after = normaliseProfile(toneProfileOf(speech, t_.sampleRate));
        r_.profileAfter.assign(after.begin(), after.end());
        r_.deviationAfterDb = profileDeviationDb(after, target_, r_.bandwidthHz);
        const auto openSilence = renderingOpenSilence.get();
        // Capped at 60 dB.
        r_.speechOverNoiseWhileSpeakingDb = std::min(speechDb - rmsDb(settled(openSilence)), 60.0f);
    }

    // r_ and t_ are declared before the members below that read them, so their initialisers see
    // valid references.
    CalibrationReport& r_;
    const TakeAnalysis& t_;
    ChainParams& p_;
    float gain_ = 0.0f;
    float noise_ = 0.0f;           // N
    float speech_ = 0.0f;          // S
    float quietNoise_ = -120.0f;   // P
    float quietSpeech_ = -120.0f;  // Q
    std::array<bool, kEqBandCount> notch_{};
    const ToneProfile target_ = normaliseProfile(kStudioTargetDb);
    // Each TakeRenders keeps a reference to r_.noiseProfile and reads it only when its input
    // stages start, which is after learnNoiseProfile has filled it.
    TakeRenders speechTake_{t_.speech, t_.sampleRate, r_.noiseProfile};
    TakeRenders normalTake_{t_.normal, t_.sampleRate, r_.noiseProfile};
    TakeRenders silenceTake_{t_.silence, t_.sampleRate, r_.noiseProfile};
};

}  // namespace

void deriveSettings(CalibrationReport& report, const TakeAnalysis& takes) {
    Derivation(report, takes).run();
}

}  // namespace vmp
