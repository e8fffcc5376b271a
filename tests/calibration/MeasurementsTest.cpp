#include "calibration/Measurements.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vmp {
namespace {

std::vector<float> sine(double frequency, double amplitude, double sampleRate, std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t n = 0; n < count; ++n)
        samples[n] = static_cast<float>(
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(n) / sampleRate));
    return samples;
}

TEST(CalibrationLevels, RmsPeakAndBlocksAgainstHandValues) {
    const std::vector<float> half{0.5f, -0.5f, 0.5f, -0.5f};
    EXPECT_NEAR(rmsDb(half), -6.0206, 1e-4);
    EXPECT_EQ(rmsDb({}), -120.0f);
    EXPECT_EQ(rmsDb(std::vector<float>(8, 0.0f)), -120.0f);
    EXPECT_NEAR(peakDb(std::vector<float>{0.25f, -0.5f}), -6.0206, 1e-4);
    EXPECT_EQ(peakDb({}), -120.0f);
    EXPECT_EQ(peakDb(std::vector<float>(3, 0.0f)), -120.0f);

    // Two whole blocks of four; the partial third is dropped, and a silent
    // block is not floored at -120.
    const std::vector<float> blocks{1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    const auto levels = blockLevelsDb(blocks, 4);
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_FLOAT_EQ(levels[0], 0.0f);
    EXPECT_FLOAT_EQ(levels[1], -140.0f);
}

TEST(CalibrationLevels, PercentileRoundsTheIndexHalfUp) {
    const std::vector<float> values{5, 1, 3, 2, 4};
    struct Case {
        double p;
        float expected;
    };
    for (const Case& c :
         {Case{0.0, 1}, Case{0.1, 1}, Case{0.125, 2}, Case{0.5, 3}, Case{0.9, 5}, Case{1.0, 5}})
        EXPECT_EQ(percentile(values, c.p), c.expected) << c.p;
    EXPECT_EQ(percentile({}, 0.5), -120.0f);
}

TEST(CalibrationSpectrum, ASineOnABinHasTheHannCoherentPower) {
    constexpr int n = 1024;
    constexpr double rate = 48000.0;
    constexpr int bin = 64;
    const auto samples = sine(bin * rate / n, 0.5, rate, n * 3 / 2);
    const Spectrum spectrum = powerSpectrumDb(samples, n, rate);
    ASSERT_EQ(spectrum.db.size(), static_cast<std::size_t>(n / 2 + 1));
    EXPECT_DOUBLE_EQ(spectrum.binHz, rate / n);
    // |X| = A · N / 4 for a periodic Hann window; neighbours carry a quarter of that.
    EXPECT_NEAR(spectrum.db[bin], 20.0 * std::log10(0.5 * n / 4.0), 0.05);
    EXPECT_NEAR(spectrum.db[bin + 1], 20.0 * std::log10(0.5 * n / 8.0), 0.05);
    EXPECT_LT(spectrum.db[bin + 5], spectrum.db[bin] - 80.0f);

    const Spectrum tooShort = powerSpectrumDb(std::vector<float>(n - 1, 0.1f), n, rate);
    EXPECT_TRUE(std::all_of(tooShort.db.begin(), tooShort.db.end(), [](float v) { return v == -160.0f; }));
}

TEST(CalibrationSpectrum, BandStatisticsUseTheirBinRanges) {
    // Bins of 10 Hz holding 0, 1, 2, … dB.
    Spectrum spectrum{std::vector<float>(11), 10.0};
    for (std::size_t k = 0; k < spectrum.db.size(); ++k) spectrum.db[k] = static_cast<float>(k);
    EXPECT_EQ(bandPeakDb(spectrum, 25.0, 41.0), 5.0f);    // bins 2 … ceil(4.1)
    EXPECT_EQ(bandMedianDb(spectrum, 25.0, 41.0), 3.0f);  // bins 2, 3, 4: index 1
    EXPECT_EQ(bandMedianDb(spectrum, 25.0, 55.0), 4.0f);  // bins 2 … 5: index 2
    EXPECT_NEAR(bandEnergyDb(spectrum, 25.0, 41.0),
                10.0 * std::log10(std::pow(10.0, 0.2) + std::pow(10.0, 0.3) + std::pow(10.0, 0.4)), 1e-5);
    EXPECT_EQ(bandPeakDb(spectrum, 0.0, 4.0), 1.0f);  // bin 0 is never used
    EXPECT_EQ(bandPeakDb(spectrum, 200.0, 300.0), -200.0f);
    EXPECT_EQ(bandMedianDb(spectrum, 200.0, 300.0), -200.0f);
    EXPECT_FLOAT_EQ(bandEnergyDb(spectrum, 200.0, 300.0), -160.0f);
    EXPECT_NEAR(bandEnergyDb(spectrum, 95.0, 500.0), 10.0 * std::log10(std::pow(10.0, 0.9) + 10.0),
                1e-5);  // 9, 10
}

TEST(CalibrationSpectrum, OctaveSmoothingAveragesPowerAroundEachBin) {
    const std::vector<float> db{50, 0, 10, 0, 10, 0, 0, 0};
    const auto smoothed = smoothSpectrumDb(db, 1.0);  // c = sqrt 2
    EXPECT_EQ(smoothed[0], -160.0f);
    const auto meanDb = [&](int lo, int hi) {
        double sum = 0.0;
        for (int k = lo; k <= hi; ++k) sum += std::pow(10.0, db[static_cast<std::size_t>(k)] / 10.0);
        return 10.0 * std::log10(sum / (hi - lo + 1));
    };
    EXPECT_NEAR(smoothed[1], meanDb(1, 2), 1e-5);  // floor(1/c) is 0, so from 1; ceil(c) = 2
    EXPECT_NEAR(smoothed[3], meanDb(2, 5), 1e-5);
    EXPECT_NEAR(smoothed[7], meanDb(4, 7), 1e-5);  // capped at the last bin
}

TEST(CalibrationProfiles, NormalisationAndDeviationFollowTheirBands) {
    ToneProfile profile{};
    for (int b = 0; b < kToneBandCount; ++b) profile[b] = static_cast<float>(b);
    const ToneProfile normalised = normaliseProfile(profile);
    EXPECT_FLOAT_EQ(normalised[10], 0.0f);  // the mean of bands 7 … 13 is 10
    EXPECT_FLOAT_EQ(normalised[0], -10.0f);

    ToneProfile off{};
    off.fill(0.0f);
    ToneProfile target{};
    target.fill(0.0f);
    off[1] = 100.0f;   // 125 Hz: below 150, not counted
    off[16] = 3.0f;    // 4000 Hz
    off[17] = 100.0f;  // 5000 Hz: above a 4480 Hz bandwidth
    // Bands 160 … 4000 Hz are fifteen: only one of them is off by 3 dB.
    EXPECT_NEAR(profileDeviationDb(off, target, 4480.0), std::sqrt(9.0 / 15.0), 1e-6);
    EXPECT_FLOAT_EQ(profileDeviationDb(off, target, 100.0), 0.0f);
}

TEST(CalibrationProfiles, ToneProfileOfASineLandsInItsThirdOctave) {
    const auto samples = sine(1000.0, 0.1, 48000.0, 48000);
    const ToneProfile profile = toneProfileOf(samples, 48000.0);
    const auto loudest = std::max_element(profile.begin(), profile.end()) - profile.begin();
    EXPECT_EQ(kToneBandCentres[static_cast<std::size_t>(loudest)], 1000.0f);
    EXPECT_EQ(toneFftSize(48000.0), 4096);
    EXPECT_EQ(toneFftSize(96000.0), 8192);
}

TEST(CalibrationLevels, LoudnessVariationSpansTheVoicedWindows) {
    // 1000 Hz: windows of 400 samples every 100; blocks of 20. Four quiet
    // seconds at 0.01 then four loud ones at 0.1, all voiced.
    constexpr double rate = 1000.0;
    std::vector<float> samples(8000, 0.01f);
    std::fill(samples.begin() + 4000, samples.end(), 0.1f);
    const std::vector<bool> voiced(400, true);
    EXPECT_NEAR(loudnessVariationDb(samples, voiced, 20, rate), 20.0, 1e-4);

    // Unvoiced blocks take their windows out: the loud half alone does not vary.
    std::vector<bool> loudOnly(400, false);
    std::fill(loudOnly.begin() + 200, loudOnly.end(), true);
    EXPECT_NEAR(loudnessVariationDb(samples, loudOnly, 20, rate), 0.0, 1e-4);
    // Three windows, however different, give 0.
    std::vector<float> short3(600, 0.5f);
    std::fill(short3.begin(), short3.begin() + 300, 0.01f);
    EXPECT_EQ(loudnessVariationDb(short3, std::vector<bool>(30, true), 20, rate), 0.0f);
}

}  // namespace
}  // namespace vmp
