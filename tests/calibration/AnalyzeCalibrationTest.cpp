// The measurements of the takes on synthetic signals: each case builds the
// one property it is about and leaves the rest ordinary.
#include <gtest/gtest.h>

#include <algorithm>

#include "calibration/CalibrationReport.h"
#include "tests/calibration/CalibrationTakes.h"

namespace vmp {
namespace {

using namespace test;

// Compared exactly against the report's notes.
const std::string kTooShort = "Die Aufnahme war zu kurz. Bitte die Kalibrierung erneut starten.";

// White noise rescaled to the given RMS level; the seed makes each take repeatable.
std::vector<float> roomNoise(double length, double db = -65.0, unsigned seed = 7) {
    auto noise = whiteNoise(seconds(length), 1.0, seed);
    scaleToRmsDb(noise, db);
    return noise;
}

// Ordinary takes: a quiet room and 6 s of broadband speech at about -26 dBFS.
struct Takes {
    // Defaults for every case: 3 s of room noise at -65 dBFS, 6 s of speech bursts over room noise
    // from a different seed, and an empty loud take.
    std::vector<float> silence = roomNoise(3.0);
    std::vector<float> normal = mixed(noiseSpeech(6.0, 0.05, 11), roomNoise(6.0, -65.0, 8));
    std::vector<float> loud;

    // Runs the analysis at the helpers' 48 kHz rate, starting from the default chain parameters.
    CalibrationReport analyze() const {
        return analyzeCalibration(silence, normal, loud, kTakeRate, defaultChainParams());
    }
};

TEST(AnalyzeCalibration, TooShortTakesEndWithOneNote) {
    // Two cases, each short on one side: 2.9 s of speech with 5 s of silence (resize pads the 3 s
    // with zeros), then 6 s of speech with 0.9 s of silence. Both must give the same invalid
    // report with default parameters.
    for (const auto& [normalSeconds, silenceSeconds] : {std::pair{2.9, 5.0}, std::pair{6.0, 0.9}}) {
        Takes takes;
        takes.normal.resize(seconds(normalSeconds));
        takes.silence.resize(seconds(silenceSeconds));
        const CalibrationReport report = takes.analyze();
        EXPECT_FALSE(report.valid);
        EXPECT_EQ(report.notes, std::vector<std::string>{kTooShort});
        EXPECT_EQ(report.noiseFloorDb, -90.0f);
        EXPECT_EQ(report.params, defaultChainParams());
    }
}

TEST(AnalyzeCalibration, TooLittleSpeechKeepsTheRoomMeasurements) {
    Takes takes;
    // Only 1.4 s of louder noise, copied in at 2 s, acts as speech, so the voiced ratio should be
    // about 1.4 / 6 ≈ 0.233.
    takes.normal = roomNoise(6.0, -65.0, 8);
    auto words = whiteNoise(seconds(1.4), 0.05, 3);
    std::copy(words.begin(), words.end(), takes.normal.begin() + static_cast<std::ptrdiff_t>(seconds(2.0)));
    const CalibrationReport report = takes.analyze();
    EXPECT_FALSE(report.valid);
    ASSERT_EQ(report.notes.size(), 1u);
    EXPECT_TRUE(report.notes[0].starts_with("Es wurde kaum Sprache erkannt."));
    // The room measurement from the silence take is still reported although the report is invalid.
    EXPECT_NEAR(report.noiseFloorDb, -65.0, 0.2);
    EXPECT_NEAR(report.voicedRatio, 1.4 / 6.0, 0.01);
}

TEST(AnalyzeCalibration, DigitalSilenceHasNoHumRumbleOrTransients) {
    Takes takes;
    // An all-zero silence take gives the -120 dB floor and none of the three noise findings.
    takes.silence.assign(seconds(3.0), 0.0f);
    const CalibrationReport report = takes.analyze();
    EXPECT_TRUE(report.valid);
    EXPECT_EQ(report.noiseFloorDb, -120.0f);
    EXPECT_FALSE(report.humDetected);
    EXPECT_FALSE(report.lowRumble);
    EXPECT_FALSE(report.transientNoise);
}

TEST(AnalyzeCalibration, HumIsFoundAtItsMainsFrequencyAndFiftyWins) {
    struct Case {
        const char* name;
        std::vector<double> bases;
        double amplitude;
        bool detected;
        float freq;
    };
    // Each base is added with harmonics 1 to 3. "both" mixes 60 and 50 Hz and must report 50. The
    // quiet case has sines of 20·log10(0.00003) ≈ -90.5 dBFS peak.
    for (const Case& c :
         {Case{"fifty", {50.0}, 0.002, true, 50.0f}, Case{"sixty", {60.0}, 0.002, true, 60.0f},
          Case{"both", {60.0, 50.0}, 0.002, true, 50.0f},
          Case{"below -85 dBFS", {50.0}, 0.00003, false, 0.0f}}) {
        Takes takes;
        // The room noise at -95 dBFS lies below even the quiet hum case.
        takes.silence = roomNoise(3.0, -95.0);
        for (double base : c.bases)
            for (int harmonic = 1; harmonic <= 3; ++harmonic)
                addSine(takes.silence, harmonic * base, c.amplitude);
        const CalibrationReport report = takes.analyze();
        EXPECT_EQ(report.humDetected, c.detected) << c.name;
        EXPECT_EQ(report.humFreq, c.freq) << c.name;
        EXPECT_EQ(report.params.hum.enabled, c.detected) << c.name;
        if (c.detected) {
            // The filter's base frequency is only checked when hum was found.
            EXPECT_EQ(report.params.hum.baseFreq, c.freq) << c.name;
        }
    }
}

TEST(AnalyzeCalibration, RumbleRaisesTheHighPass) {
    // A fan far below the voice.
    auto rumble = roomNoise(3.0, -40.0, 21);
    steepLowPass(rumble, 60.0);
    Takes takes;
    takes.silence = mixed(roomNoise(3.0, -75.0), rumble);
    const CalibrationReport report = takes.analyze();
    EXPECT_TRUE(report.lowRumble);
    EXPECT_FALSE(report.transientNoise);
    EXPECT_EQ(report.params.highPass.freq, 100.0f);
    // at(2) throws if there are fewer than three notes, so a missing note fails the test instead
    // of reading past the end.
    EXPECT_EQ(report.notes.at(2),
              "Tieffrequente Störungen (Lüfter, Trittschall) erkannt – Hochpass auf 100 Hz gesetzt.");
}

TEST(AnalyzeCalibration, ClicksMakeTheGateIgnoreShortSounds) {
    Takes takes;
    takes.silence = roomNoise(3.0, -70.0);
    // Clicks at 0.5, 1.2, 1.9 and 2.6 s, four in all; each is 48 samples (1 ms) alternating ±0.3
    // over -70 dBFS noise.
    for (std::size_t click = seconds(0.5); click < takes.silence.size(); click += seconds(0.7))
        for (std::size_t n = 0; n < 48; ++n) takes.silence[click + n] += n % 2 == 0 ? 0.3f : -0.3f;
    const CalibrationReport report = takes.analyze();
    EXPECT_TRUE(report.transientNoise);
    EXPECT_FALSE(report.lowRumble);
    EXPECT_GE(report.params.gate.minOpenMs, 16.0f);
    EXPECT_NE(
        std::find(report.notes.begin(), report.notes.end(),
                  "Kurze Klick- oder Tastaturgeräusche erkannt – die Sprachaktivierung ignoriert jetzt kurze "
                  "Geräusche."),
        report.notes.end());
}

TEST(AnalyzeCalibration, FourClippedSamplesMarkClipping) {
    for (const int count : {3, 4}) {
        Takes takes;
        // Mixing with an empty vector leaves the loud speech unchanged.
        takes.loud = mixed(noiseSpeech(3.0, 0.1, 5), {});
        // Samples 100 apart from 1 s onward are set to 0.999; three of them must not count as
        // clipping, four must.
        for (int i = 0; i < count; ++i) takes.loud[seconds(1.0) + static_cast<std::size_t>(i) * 100] = 0.999f;
        const CalibrationReport report = takes.analyze();
        EXPECT_EQ(report.clipped, count == 4) << count;
        EXPECT_TRUE(report.nearClipping) << count;  // the loud peak is above -1.5 dBFS either way
        // 20·log10(0.999) ≈ -0.0087 dB.
        EXPECT_NEAR(report.loudPeakDb, 20.0 * std::log10(0.999), 1e-3);
    }
    // The default takes have an empty loud take, which must not be reported as near clipping.
    Takes quiet;
    EXPECT_FALSE(quiet.analyze().nearClipping);
}

TEST(AnalyzeCalibration, ASteepTopEndIsAHeadset) {
    Takes takes;
    takes.normal = noiseSpeech(6.0, 0.05, 11);
    steepLowPass(takes.normal, 4200.0);
    // The room noise is added after the filter, so it is not cut off with the voice's top end.
    takes.normal = mixed(takes.normal, roomNoise(6.0, -90.0, 8));
    takes.silence = roomNoise(3.0, -90.0);
    const CalibrationReport report = takes.analyze();
    EXPECT_TRUE(report.bandLimited);
    EXPECT_NEAR(report.bandwidthHz, 4480.0f, 0.01f);
    EXPECT_EQ(report.micClass,
              "Headset- oder Bluetooth-Mikrofon – überträgt die Stimme nur bis etwa 4,5 kHz");
    // The detected class is the second note, quoted inside a fixed sentence.
    EXPECT_EQ(report.notes.at(1), "Erkannt: " + report.micClass + ".");
    EXPECT_GE(report.sibilanceFreq, 4000.0f);
    EXPECT_LE(report.sibilanceFreq, 4500.0f);
    EXPECT_EQ(report.params.highPass.freq, 90.0f);
    EXPECT_EQ(report.params.deEsser.maxReductionDb, 4.0f);
}

TEST(AnalyzeCalibration, ResonancesHalfAnOctaveApartAndTheSibilanceLimit) {
    Takes takes;
    takes.normal = noiseSpeech(6.0, 0.02, 11);
    // 300 and 380 Hz are less than half an octave apart (380 / 300 ≈ 1.27, below √2 ≈ 1.41), so
    // only one resonance may be reported. The 9800 Hz tone is also added.
    for (const auto& [freq, amplitude] :
         {std::pair{300.0, 0.08}, std::pair{380.0, 0.04}, std::pair{9800.0, 0.08}}) {
        auto tone = std::vector<float>(takes.normal.size(), 0.0f);
        addSine(tone, freq, amplitude);
        // Tones are added only where the speech sample is non-zero, so they follow the bursts and
        // are silent in the pauses.
        for (std::size_t n = 0; n < tone.size(); ++n)
            if (takes.normal[n] != 0.0f) takes.normal[n] += tone[n];
    }
    const CalibrationReport report = takes.analyze();
    ASSERT_EQ(report.resonances.size(), 1u);
    EXPECT_NEAR(report.resonances[0], 300.0f, 12.0f);
    EXPECT_EQ(report.bandwidthHz, 20000.0f);
    // Sibilance is reported at 9500 Hz, not at the 9800 Hz tone.
    EXPECT_EQ(report.sibilanceFreq, 9500.0f);
    // The notch sits on band 3; band 4 keeps its place in the layout.
    EXPECT_EQ(report.params.eq.band[3].freq, report.resonances[0]);
    EXPECT_EQ(report.params.eq.band[3].gainDb, -3.0f);
    EXPECT_EQ(report.params.eq.band[3].q, 5.0f);
    EXPECT_EQ(report.params.eq.band[4].freq, defaultChainParams().eq.band[4].freq);
}

TEST(AnalyzeCalibration, ReportNumbersHaveOneDecimalAndACommaAndNoNegativeZero) {
    struct Case {
        double value;
        const char* text;
    };
    // -0.04 rounds to zero and must be written without a minus sign.
    for (const Case& c : {Case{-47.26, "-47,3"}, Case{3.5, "3,5"}, Case{0.0, "0,0"}, Case{-0.04, "0,0"},
                          Case{20000.0, "20000,0"}, Case{4.48, "4,5"}})
        EXPECT_EQ(reportNumber(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace vmp
