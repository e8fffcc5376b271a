// What the calibration page shows of a result: report text, before/after
// rows, and the name and description of the saved profile.
#include "ui/pages/CalibrationResult.h"

#include <gtest/gtest.h>

#include "tests/chain/TestSignals.h"

namespace vmp::ui {
namespace {

// This rate sizes the synthetic takes and converts the speech start into a sample index.
constexpr double kRate = 48000.0;

TEST(CalibrationResult, TheReportTextListsTheNotesAndTheSettingsOfAValidReport) {
    CalibrationReport report;
    // The report is not valid yet, so its text is only the notes, each as a bullet line ending in
    // a newline.
    report.notes = {"Erster Hinweis.", "Zweiter Hinweis."};
    EXPECT_EQ(calibrationReportText(report),
              juce::String::fromUTF8("•  Erster Hinweis.\n•  Zweiter Hinweis.\n"));

    // Once the report is valid, a blank line and a summary of the settings follow the notes. Noise
    // level 2 reads "Ausgeglichen", the de-esser is shown in kHz with two decimals, and the
    // decibel values with one decimal.
    report.valid = true;
    ChainParams& p = report.params;
    p.input.gainDb = 6.5f;
    p.highPass.freq = 75.0f;
    p.noise.level = 2;
    p.gate.thresholdDb = -42.3f;
    p.deEsser.freq = 6500.0f;
    p.comp.ratio = 2.5f;
    p.comp.thresholdDb = -18.0f;
    p.output.gainDb = -3.0f;
    p.limiter.ceilingDb = -1.0f;
    EXPECT_TRUE(calibrationReportText(report).endsWith(juce::String::fromUTF8(
        "Zweiter Hinweis.\n\nEingestellt:  Eingangspegel 6.5 dB  ·  Hochpass 75 Hz  ·  Rauschunterdrückung "
        "Ausgeglichen  ·  Gate -42.3 dB  ·  De-Esser 6.50 kHz  ·  Kompressor 2.5:1 ab -18.0 dB  ·  Ausgang "
        "-3.0 dB  ·  Limiter -1.0 dBFS")));
}

// Room at one level, voice (white noise) at another; processed is the same
// shape at other levels.
std::vector<float> roomThenVoice(double roomRms, double voiceRms) {
    auto samples = vmp::test::whiteNoise(static_cast<std::size_t>(3 * kRate), roomRms, 1);
    const auto voice = vmp::test::whiteNoise(static_cast<std::size_t>(4 * kRate), voiceRms, 2);
    samples.insert(samples.end(), voice.begin(), voice.end());
    return samples;
}

TEST(CalibrationResult, TheRowsCompareTheRoomThePreviewAndTheReportsMeasurements) {
    CalibrationReport report;
    report.snrDb = 35.0f;
    report.speechOverNoiseWhileSpeakingDb = 48.0f;
    // An RMS of 0.001 against 0.1 is a ratio of 100, that is 20·log10(0.01) = -40 dB.
    const auto audition = roomThenVoice(0.001, 0.1);  // room 40 dB below the voice
    const std::size_t speechStart = static_cast<std::size_t>(3 * kRate);

    // The processed room is ten times quieter (0.0001), which gives -60 dB for the row's after
    // value.
    auto rows = comparisonRows(report, audition, roomThenVoice(0.0001, 0.1), speechStart, kRate);
    ASSERT_EQ(rows.size(), 2u);  // deviation and variation did not improve
    EXPECT_EQ(rows[0].label, "Hintergrund in Sprechpausen");
    EXPECT_EQ(rows[0].before, "-40,0 dB");
    EXPECT_EQ(rows[0].after, "-60,0 dB");
    // The fractions fit a bar from -90 to -10 dB: (-40 + 90) / 80 = 50/80 and (-60 + 90) / 80 =
    // 30/80.
    EXPECT_NEAR(rows[0].beforeFraction, 50.0f / 80.0f, 1e-3f);
    EXPECT_NEAR(rows[0].afterFraction, 30.0f / 80.0f, 1e-3f);
    // The second row takes its numbers from the report: -snrDb before and
    // -speechOverNoiseWhileSpeakingDb after. Its fraction fits a -60 to -10 dB scale, since (-48 +
    // 60) / 50 = 12/50.
    EXPECT_EQ(rows[1].before, "-35,0 dB");
    EXPECT_EQ(rows[1].after, "-48,0 dB");
    EXPECT_NEAR(rows[1].afterFraction, 12.0f / 50.0f, 1e-6f);

    // A silent pause, noise below what the view shows, improved tone and steadier volume.
    std::vector<float> silentPauses = roomThenVoice(0.0, 0.1);
    report.speechOverNoiseWhileSpeakingDb = 59.5f;
    report.deviationBeforeDb = 5.0f;
    report.deviationAfterDb = 4.6f;
    report.variationBeforeDb = 14.0f;
    report.variationAfterDb = 13.4f;
    rows = comparisonRows(report, audition, silentPauses, speechStart, kRate);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].after, "stumm");
    // A pause of pure zeros shows as "stumm", with a small fixed bar of 0.03 rather than an empty
    // one.
    EXPECT_FLOAT_EQ(rows[0].afterFraction, 0.03f);
    EXPECT_EQ(rows[1].after, juce::String::fromUTF8("< −60 dB"));
    EXPECT_EQ(rows[2].label, "Abweichung vom Studio-Klang");
    // These fractions fit the dB value divided by ten for deviation (4.6 gives 0.46) and divided
    // by twenty for variation (14 gives 0.7).
    EXPECT_NEAR(rows[2].afterFraction, 0.46f, 1e-6f);
    EXPECT_EQ(rows[3].label, juce::String::fromUTF8("Lautstärke-Schwankung"));
    EXPECT_NEAR(rows[3].beforeFraction, 0.7f, 1e-6f);

    // Improvements of at most 0.3 and 0.5 dB are no improvement.
    report.deviationAfterDb = 4.7f;
    // Going from 5.0 to 4.7 improves by 0.3 and from 14.0 to 13.5 by 0.5. Both fall at or below
    // their limits, so only the two level rows remain.
    report.variationAfterDb = 13.5f;
    EXPECT_EQ(comparisonRows(report, audition, silentPauses, speechStart, kRate).size(), 2u);
}

TEST(CalibrationResult, TheProfileIsNamedAfterTheDeviceBeforeItsBracket) {
    // An empty name and a name made only of a bracket both fall back to "Mikrofon". A name without
    // a bracket is used whole.
    const std::pair<const char*, const char*> cases[] = {
        {"Mikrofon (USB Audio Device)", "Kalibriert - Mikrofon"},
        {"", "Kalibriert - Mikrofon"},
        {"  (2- Headset)", "Kalibriert - Mikrofon"},
        {"Shure MV7", "Kalibriert - Shure MV7"},
    };
    for (const auto& [device, name] : cases) EXPECT_EQ(calibratedPresetName(device), name) << device;
}

TEST(CalibrationResult, TheDescriptionNamesTheDateOnTheTwelveHourClock) {
    // juce::Time counts months from zero, which is why month index 2 prints as "Mar". The clock is
    // twelve-hour, so hour 21 prints as 9pm and hour 0 as 12am.
    EXPECT_EQ(calibratedPresetDescription(juce::Time(2025, 2, 3, 21, 7)),
              "Automatisch kalibriert am 3 Mar 2025 9:07pm");
    EXPECT_EQ(calibratedPresetDescription(juce::Time(2026, 11, 24, 0, 30)),
              "Automatisch kalibriert am 24 Dec 2026 12:30am");
}

}  // namespace
}  // namespace vmp::ui
