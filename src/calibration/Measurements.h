#pragma once

#include <array>
#include <span>
#include <vector>

namespace vmp {

// Measuring primitives of the calibration, on mono float takes and on dB
// spectra. Pure functions; any thread.

constexpr int kToneBandCount = 22;
using ToneProfile = std::array<float, kToneBandCount>;

// Third-octave centres from 100 Hz, and the studio target before normalisation.
extern const ToneProfile kToneBandCentres;
extern const ToneProfile kStudioTargetDb;

// A power spectrum in dB with N/2 + 1 bins, bin k at k · binHz.
struct Spectrum {
    std::vector<float> db;
    double binHz = 1.0;
};

float rmsDb(std::span<const float> samples);
float peakDb(std::span<const float> samples);
// One level per whole block of n samples; not floored at -120.
std::vector<float> blockLevelsDb(std::span<const float> samples, int n);
float percentile(std::vector<float> values, double p);

// Averaged periodic-Hann power spectrum over half-overlapping frames of N
// (a power of two); every bin -160 when there is no whole frame.
Spectrum powerSpectrumDb(std::span<const float> samples, int n, double sampleRate);
float bandPeakDb(const Spectrum& spectrum, double lo, double hi);
float bandMedianDb(const Spectrum& spectrum, double lo, double hi);
float bandEnergyDb(const Spectrum& spectrum, double lo, double hi);
// Fractional-octave smoothing over the bins within 2^(±fraction/2).
std::vector<float> smoothSpectrumDb(const std::vector<float>& db, double fraction);

ToneProfile toneProfile(const Spectrum& spectrum);
// The FFT size of tone profiles: 8192 above 60 kHz, else 4096.
int toneFftSize(double sampleRate);
ToneProfile toneProfileOf(std::span<const float> samples, double sampleRate);
// Relative to the mean of the 500 … 2000 Hz bands.
ToneProfile normaliseProfile(const ToneProfile& profile);
// RMS difference over the bands from 150 Hz up to min(bandwidth, 10000) Hz.
float profileDeviationDb(const ToneProfile& a, const ToneProfile& b, double bandwidthHz);

// Spread (90th minus 10th percentile) of 400 ms window levels over the
// mostly voiced windows; 0 with fewer than four such windows.
float loudnessVariationDb(std::span<const float> samples, const std::vector<bool>& voiced, int blockLength,
                          double sampleRate);

}  // namespace vmp
