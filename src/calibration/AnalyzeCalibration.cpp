/*
 * Turns three calibration takes into a CalibrationReport. Takes that are too short get only a
 * note. Otherwise the silence take gives the noise floor, hum, rumble and clicks. 20 ms blocks of
 * the normal take count as voiced when they rise above that floor, and the voiced blocks are
 * joined into one speech signal. If too little speech remains, a note ends the analysis. Otherwise
 * level, tone balance, bandwidth, resonances, sibilance and clipping are measured. The
 * TakeAnalysis goes to deriveSettings, and a German summary line plus the microphone class are put
 * in front of the notes.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "calibration/CalibrationReport.h"
#include "calibration/TakeAnalysis.h"

namespace vmp {
namespace {

// Each harmonic's peak is searched within ±3 Hz of it.
constexpr double kHumHalfWidthHz = 3.0;

const char* const kTooShortNote = "Die Aufnahme war zu kurz. Bitte die Kalibrierung erneut starten.";
const char* const kNoSpeechNote =
    "Es wurde kaum Sprache erkannt. Prüfe, ob das richtige Mikrofon gewählt ist und ob es stummgeschaltet "
    "ist, "
    "und sprich näher am Mikrofon.";

// Mains hum: the first of 50 and 60 Hz whose first three harmonics stand out
// of their neighbourhood by more than 10 dB on average.
void measureHum(CalibrationReport& report, const Spectrum& spectrum) {
    // Below a very low noise floor hum is not tested, so humDetected stays false.
    if (report.noiseFloorDb <= -85.0f) return;
    for (double base : {50.0, 60.0}) {
        double sum = 0.0;
        for (int harmonic = 1; harmonic <= 3; ++harmonic) {
            const double f = harmonic * base;
            // Prominence is the peak near the harmonic minus the mean of the medians 10–25 Hz
            // below and above it. It is capped at 30 dB so one harmonic cannot carry the average
            // alone. Example: 40 (capped to 30), 5 and 0 average 11.7 > 10, so hum is found. 50 Hz
            // is tried first and wins when both would pass.
            const double prominence = bandPeakDb(spectrum, f - kHumHalfWidthHz, f + kHumHalfWidthHz) -
                                      0.5 * (bandMedianDb(spectrum, f - 25.0, f - 10.0) +
                                             bandMedianDb(spectrum, f + 10.0, f + 25.0));
            sum += std::min(prominence, 30.0);
        }
        if (sum / 3.0 > 10.0) {
            report.humDetected = true;
            report.humFreq = static_cast<float>(base);
            return;
        }
    }
}

void measureSilence(CalibrationReport& report, std::span<const float> silence, double sr) {
    report.noiseFloorDb = rmsDb(silence);
    // The transform length doubles above 60 kHz, keeping sr/length near 5.9 Hz at both 48 and 96
    // kHz.
    const Spectrum spectrum = powerSpectrumDb(silence, sr > 60000.0 ? 16384 : 8192, sr);
    measureHum(report, spectrum);
    report.lowRumble = bandMedianDb(spectrum, 20.0, 90.0) - bandMedianDb(spectrum, 200.0, 2000.0) > 15.0f &&
                       report.noiseFloorDb > -75.0f;
    // Clicks are judged on 5 ms blocks (240 samples at 48 kHz): the 99.5th percentile must exceed
    // the median by 15 dB and also lie above −70 dB.
    const auto levels = blockLevelsDb(silence, static_cast<int>(std::floor(0.005 * sr)));
    const float loudest = percentile(levels, 0.995);
    report.transientNoise = loudest - percentile(levels, 0.5) > 15.0f && loudest > -70.0f;
}

std::vector<bool> voicedBlocks(std::span<const float> normal, int blockLength, float noiseFloorDb) {
    std::vector<bool> voiced;
    for (float level : blockLevelsDb(normal, blockLength))
        voiced.push_back(level > noiseFloorDb + 10.0f && level > -65.0f);
    return voiced;
}

// A steep drop of 7 dB over two successive bands from 4 kHz up marks a headset
// or Bluetooth cut-off; otherwise the highest band still well above the noise.
bool measureBandwidth(CalibrationReport& report, const ToneProfile& before, const ToneProfile& target,
                      const ToneProfile& margin, double sr) {
    bool steep = false;
    // Stopping at kToneBandCount − 3 keeps b + 2 in range. The reported edge is 1.12 times the
    // band centre where the drop starts.
    for (int b = 0; b <= kToneBandCount - 3 && !steep; ++b) {
        if (kToneBandCentres[b] < 4000.0f) continue;
        if (before[b] - before[b + 1] >= 7.0f && before[b + 1] - before[b + 2] >= 7.0f) {
            report.bandwidthHz = kToneBandCentres[b] * 1.12f;
            steep = true;
        }
    }
    // Without a steep drop, the scan goes from the top band down to the first band at or above 4
    // kHz that is within 22 dB of the target and more than 8 dB above the noise. If no band
    // qualifies, the 4 kHz default stays. Results of 12.5 kHz or more count as full range.
    if (!steep) {
        report.bandwidthHz = 4000.0f;
        for (int b = kToneBandCount - 1; b >= 0; --b) {
            if (kToneBandCentres[b] >= 4000.0f && before[b] - target[b] > -22.0f && margin[b] > 8.0f) {
                report.bandwidthHz = kToneBandCentres[b] * 1.12f;
                break;
            }
        }
        if (report.bandwidthHz >= 12500.0f) report.bandwidthHz = 20000.0f;
    }
    // Capped below Nyquist: at 32 kHz the bandwidth is at most 14400 Hz.
    report.bandwidthHz = std::min(report.bandwidthHz, static_cast<float>(0.45 * sr));
    report.bandLimited = steep && report.bandwidthHz < 7500.0f;
    // bandLimited marks only a steep cut-off; the returned flag marks a narrow bandwidth caused by
    // noise. The two are never both true.
    return !steep && report.bandwidthHz < 7500.0f;  // noise-limited
}

// Narrow peaks of the 1/12-octave spectrum over its octave-smoothed
// neighbourhood, at most two, at least half an octave apart.
void measureResonances(CalibrationReport& report, const std::vector<float>& s12, const std::vector<float>& s1,
                       double binHz) {
    struct Candidate {
        double freq;
        float prominence;
    };
    std::vector<Candidate> candidates;
    // j runs from 2 to size − 3, so both neighbours exist, and the size guard keeps j + 2 from
    // overflowing an empty vector. A candidate is a local maximum between 150 Hz and 4 kHz that
    // stands more than 5 dB over the octave-smoothed curve.
    for (std::size_t j = 2; s12.size() > 4 && j + 2 < s12.size(); ++j) {
        const double f = static_cast<double>(j) * binHz;
        if (f < 150.0 || f > 4000.0) continue;
        if (s12[j] - s1[j] > 5.0f && s12[j] >= s12[j - 1] && s12[j] >= s12[j + 1])
            candidates.push_back({f, s12[j] - s1[j]});
    }
    // Candidates are taken strongest first, and a stable sort keeps the lower frequency first on
    // ties. A candidate less than half an octave from a chosen one is skipped. Example: with 800
    // Hz chosen, 1000 Hz (0.32 octave) is skipped and 1200 Hz (0.58 octave) is kept.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.prominence > b.prominence; });
    for (const Candidate& candidate : candidates) {
        if (report.resonances.size() == 2) break;
        const bool near = std::any_of(report.resonances.begin(), report.resonances.end(), [&](float chosen) {
            return std::fabs(std::log2(candidate.freq / chosen)) < 0.5;
        });
        if (!near) report.resonances.push_back(static_cast<float>(candidate.freq));
    }
}

void measureSibilance(CalibrationReport& report, const std::vector<float>& s12, double binHz) {
    // The loudest 1/12-octave bin from 4 kHz up to the bandwidth, at most 10 kHz, is the
    // sibilance. With no bin in range, 6500 Hz stays.
    const double top = std::min(static_cast<double>(report.bandwidthHz), 10000.0);
    double found = 6500.0;
    float best = -1e9f;
    for (auto j = static_cast<std::size_t>(std::floor(4000.0 / binHz));
         j < s12.size() && static_cast<double>(j) * binHz <= top; ++j) {
        if (s12[j] > best) {
            best = s12[j];
            found = static_cast<double>(j) * binHz;
        }
    }
    // The result is clamped to [4000, highest]. With a 5 kHz bandwidth, highest = max(4500, 4500),
    // so at most 4500 Hz.
    const double highest = std::max(std::min(0.9 * report.bandwidthHz, 9500.0), 4500.0);
    report.sibilanceFreq = static_cast<float>(std::min(std::max(found, 4000.0), highest));
}

// The first matching rule wins, so a band-limited microphone is never called bright or bassy.
std::string micClassText(const CalibrationReport& report, bool noiseLimited) {
    const std::string kHz = reportNumber(report.bandwidthHz / 1000.0);
    if (report.bandLimited)
        return "Headset- oder Bluetooth-Mikrofon – überträgt die Stimme nur bis etwa " + kHz + " kHz";
    if (noiseLimited)
        return "Leises oder weit entferntes Mikrofon – oberhalb von etwa " + kHz +
               " kHz geht die Stimme im Rauschen unter";
    if (report.bassRelDb > 9.0f)
        return "Nahbesprechung mit kräftigem Bass – typisch für dynamische und Broadcast-Mikrofone";
    if (report.presenceRelDb < -16.0f && report.snrDb < 30.0f)
        return "Eher dünn und mit viel Raumanteil – typisch für eingebaute Laptop- oder Webcam-Mikrofone";
    if (report.presenceRelDb > -9.0f)
        return "Heller, detailreicher Klang – typisch für Kondensator- und USB-Mikrofone";
    return "Ausgewogener Klang";
}

void measureSpeech(CalibrationReport& report, TakeAnalysis& takes) {
    const double sr = takes.sampleRate;
    // Level comes from the voiced speech only; the peak comes from the whole normal take; both are
    // referred to the silence floor.
    report.speechLevelDb = rmsDb(takes.speech);
    report.speechPeakDb = peakDb(takes.normal);
    report.crestDb = report.speechPeakDb - report.speechLevelDb;
    report.snrDb = report.speechLevelDb - report.noiseFloorDb;

    const Spectrum spectrum = powerSpectrumDb(takes.speech, toneFftSize(sr), sr);
    // Every tone balance is relative to the 500–2000 Hz energy.
    const float ref = bandEnergyDb(spectrum, 500.0, 2000.0);
    report.bassRelDb = bandEnergyDb(spectrum, 80.0, 250.0) - ref;
    report.lowMidRelDb = bandEnergyDb(spectrum, 250.0, 500.0) - ref;
    report.presenceRelDb = bandEnergyDb(spectrum, 2000.0, 5000.0) - ref;
    report.airRelDb = bandEnergyDb(spectrum, 5000.0, 10000.0) - ref;

    const ToneProfile speechProfile = toneProfile(spectrum);
    const ToneProfile noiseProfileRaw = toneProfileOf(takes.silence, sr);
    // The margin is the speech-over-noise distance per tone band, taken before normalising. It is
    // stored in takes for later use and used below by the bandwidth test.
    for (int b = 0; b < kToneBandCount; ++b) takes.margin[b] = speechProfile[b] - noiseProfileRaw[b];
    const ToneProfile& before = takes.profileBefore = normaliseProfile(speechProfile);
    const ToneProfile target = normaliseProfile(kStudioTargetDb);
    report.profileBefore.assign(before.begin(), before.end());
    report.targetProfile.assign(target.begin(), target.end());
    report.bandCentres.assign(kToneBandCentres.begin(), kToneBandCentres.end());

    // Bandwidth comes first, because sibilance and the class text both read bandwidthHz or
    // bandLimited.
    const bool noiseLimited = measureBandwidth(report, before, target, takes.margin, sr);
    const auto s12 = smoothSpectrumDb(spectrum.db, 1.0 / 12.0);
    measureResonances(report, s12, smoothSpectrumDb(spectrum.db, 1.0), spectrum.binHz);
    measureSibilance(report, s12, spectrum.binHz);
    report.micClass = micClassText(report, noiseLimited);
}

void measureClipping(CalibrationReport& report, std::span<const float> loud, std::span<const float> normal) {
    // Without a loud take, the normal take's peak stands in as the loud peak.
    report.loudPeakDb = loud.empty() ? report.speechPeakDb : peakDb(loud);
    auto clippedSamples = [](std::span<const float> take) {
        return std::count_if(take.begin(), take.end(), [](float s) { return std::fabs(s) >= 0.999f; });
    };
    // Four or more samples at full scale across both takes count as clipping.
    report.clipped = clippedSamples(loud) + clippedSamples(normal) >= 4;
    report.nearClipping = report.clipped || report.loudPeakDb > -1.5f;
}

}  // namespace

std::string reportNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof(text), "%.1f", value);
    std::string number(text);
    // Rounding can give "-0.0", for example from −0.04, and that becomes "0,0".
    if (number == "-0.0") number = "0.0";
    std::replace(number.begin(), number.end(), '.', ',');
    return number;
}

std::vector<float> voicedSamples(std::span<const float> take, const std::vector<bool>& voiced,
                                 int blockLength) {
    std::vector<float> samples;
    const auto block = static_cast<std::size_t>(blockLength);
    // Only whole blocks are copied: a trailing partial block and voiced flags beyond the take are
    // ignored.
    for (std::size_t i = 0; i < voiced.size() && (i + 1) * block <= take.size(); ++i)
        if (voiced[i])
            samples.insert(samples.end(), take.begin() + i * block, take.begin() + (i + 1) * block);
    return samples;
}

CalibrationReport analyzeCalibration(const std::vector<float>& silence, const std::vector<float>& normal,
                                     const std::vector<float>& loud, double sampleRate,
                                     const ChainParams& current) {
    CalibrationReport report;
    report.params = current;
    // At least 3 s of reading and 1 s of silence are needed: 144000 and 48000 samples at 48 kHz.
    if (static_cast<double>(normal.size()) < 3.0 * sampleRate ||
        static_cast<double>(silence.size()) < sampleRate) {
        report.notes = {kTooShortNote};
        return report;
    }
    TakeAnalysis takes;
    takes.silence = silence;
    takes.normal = normal;
    takes.sampleRate = sampleRate;
    // 20 ms blocks: 960 samples at 48 kHz.
    takes.blockLength = static_cast<int>(std::floor(0.02 * sampleRate));
    measureSilence(report, silence, sampleRate);
    takes.voiced = voicedBlocks(normal, takes.blockLength, report.noiseFloorDb);
    takes.speech = voicedSamples(normal, takes.voiced, takes.blockLength);
    const auto voicedCount = std::count(takes.voiced.begin(), takes.voiced.end(), true);
    // Guarded so an empty block list gives 0 instead of dividing by zero.
    report.voicedRatio = takes.voiced.empty()
                             ? 0.0f
                             : static_cast<float>(voicedCount) / static_cast<float>(takes.voiced.size());
    // At least 1.5 s of voiced speech is needed for the spectral measurements.
    if (static_cast<double>(takes.speech.size()) < 1.5 * sampleRate) {
        report.notes = {kNoSpeechNote};
        return report;
    }
    measureSpeech(report, takes);
    measureClipping(report, loud, normal);
    report.variationBeforeDb = loudnessVariationDb(normal, takes.voiced, takes.blockLength, sampleRate);
    // deriveSettings gets the report filled with every measurement above, together with the takes.
    deriveSettings(report, takes);
    // Inserted at the front, so the summary comes before any notes already in the report.
    report.notes.insert(report.notes.begin(),
                        {"Grundrauschen " + reportNumber(report.noiseFloorDb) + " dBFS, Sprache " +
                             reportNumber(report.speechLevelDb) + " dBFS, Rauschabstand " +
                             reportNumber(report.snrDb) + " dB.",
                         "Erkannt: " + report.micClass + "."});
    return report;
}

}  // namespace vmp
