/*
 * Computes levels, averaged power spectra and third-octave tone profiles of mono float takes, and
 * compares profiles. The level helpers (rmsDb, blockLevelsDb, percentile) work on raw samples, and
 * loudnessVariationDb builds on them. powerSpectrumDb produces a Spectrum whose bins the band
 * functions read through one shared bin-range rule. toneProfile sums band energy over 22 bands,
 * which normaliseProfile and profileDeviationDb then compare against a target. The only shared
 * state is the FFTW planner, which is used under its mutex.
 */
#include "calibration/Measurements.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>

#include "chain/Decibels.h"
#include "chain/Fftw.h"

namespace vmp {

// Band k spans kToneBandCentres[k] / kBandEdge to kToneBandCentres[k] · kBandEdge, so the 1000 Hz
// band covers about 890.9 to 1122.5 Hz.
const ToneProfile kToneBandCentres{100,  125,  160,  200,  250,  315,  400,  500,  630,  800,   1000,
                                   1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500};
// One value per entry of kToneBandCentres, at the same index; normaliseProfile turns these into
// the working target.
const ToneProfile kStudioTargetDb{-2.0f, 0.0f,  2.0f,   3.5f,   3.5f,   4.0f,  4.0f,  4.5f,
                                  3.0f,  1.0f,  -1.0f,  -2.5f,  -4.0f,  -5.5f, -5.0f, -6.0f,
                                  -7.0f, -8.5f, -11.0f, -12.0f, -14.0f, -17.0f};

namespace {

// Lowest level rmsDb returns, and the result of percentile on an empty list.
constexpr float kFloorDb = kSilenceDb;
// Returned by bandPeakDb and bandMedianDb when the band holds no bin, well below the -160 of a
// spectrum without frames.
constexpr float kNoBinsDb = -200.0f;
constexpr double kBandEdge = 1.1225;

// Sums in double so long takes keep precision. Callers pass non-empty spans: rmsDb checks for
// emptiness first, and the others pass whole blocks or windows of positive length.
double meanSquare(std::span<const float> samples) {
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    return sum / static_cast<double>(samples.size());
}

float powerDb(double power, double floor) {
    return static_cast<float>(powerToDb(power, floor));
}

// The inclusive bin range of a band, clipped to the spectrum; empty when first > last.
struct BinRange {
    int first;
    int last;
};

// Bin 0 (DC) is never included, and the top is clipped to the last bin. At 48 kHz with N = 4096
// (11.71875 Hz per bin), lo 890.9 gives bin 76; hi 1122.5 is 95.79 bins, so last is 95, or 96 with
// roundHiUp.
BinRange bins(const Spectrum& spectrum, double lo, double hi, bool roundHiUp) {
    const int lastBin = static_cast<int>(spectrum.db.size()) - 1;
    const double top = hi / spectrum.binHz;
    const int first = std::max(1, static_cast<int>(std::floor(lo / spectrum.binHz)));
    const int last = std::min(lastBin, static_cast<int>(roundHiUp ? std::ceil(top) : std::floor(top)));
    return {first, last};
}

}  // namespace

// An empty take and any level below kFloorDb both come back as kFloorDb.
float rmsDb(std::span<const float> samples) {
    if (samples.empty()) return kFloorDb;
    return std::max(powerDb(meanSquare(samples), 1e-14), kFloorDb);
}

float peakDb(std::span<const float> samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    return gainToDb(peak);
}

// A trailing partial block is dropped: 1000 samples with n = 300 give three levels, and the last
// 100 samples are not counted. n <= 0 gives an empty vector.
std::vector<float> blockLevelsDb(std::span<const float> samples, int n) {
    std::vector<float> levels;
    if (n <= 0) return levels;
    const auto size = static_cast<std::size_t>(n);
    for (std::size_t start = 0; start + size <= samples.size(); start += size)
        levels.push_back(powerDb(meanSquare(samples.subspan(start, size)), 1e-14));
    return levels;
}

float percentile(std::vector<float> values, double p) {
    if (values.empty()) return kFloorDb;
    std::sort(values.begin(), values.end());
    const auto last = values.size() - 1;
    const auto index = static_cast<std::size_t>(std::floor(p * static_cast<double>(last) + 0.5));
    return values[std::min(index, last)];
}

// Averages |X|² over the frames without rescaling for the window or N. The arrays come from
// fftwf_alloc_* so FFTW gets the alignment it expects.
Spectrum powerSpectrumDb(std::span<const float> samples, int n, double sampleRate) {
    const auto size = static_cast<std::size_t>(n);
    const std::size_t bins = size / 2 + 1;
    std::unique_ptr<float, FftwFree> frame(fftwf_alloc_real(size));
    std::unique_ptr<fftwf_complex, FftwFree> spectrum(fftwf_alloc_complex(bins));
    FftwPlan plan;
    {
        // FFTW planning is not thread-safe, so plan creation goes through the shared planner
        // mutex; fftwf_execute on the finished plan needs no lock.
        const std::lock_guard<std::mutex> lock(fftwPlannerMutex());
        plan.reset(fftwf_plan_dft_r2c_1d(n, frame.get(), spectrum.get(), FFTW_ESTIMATE));
    }
    std::vector<float> window(size);
    // The window divides by n rather than n - 1, which makes it the periodic Hann window.
    for (std::size_t i = 0; i < size; ++i)
        window[i] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n));

    std::vector<double> sum(bins, 0.0);
    int frames = 0;
    // The hop is N/2. With N = 4096 and 10000 samples, frames start at 0, 2048 and 4096; 6144 +
    // 4096 exceeds the take, so three frames are averaged.
    for (std::size_t start = 0; start + size <= samples.size(); start += size / 2, ++frames) {
        for (std::size_t i = 0; i < size; ++i) frame.get()[i] = samples[start + i] * window[i];
        fftwf_execute(plan.get());
        for (std::size_t k = 0; k < bins; ++k) {
            const double re = spectrum.get()[k][0], im = spectrum.get()[k][1];
            sum[k] += re * re + im * im;
        }
    }
    // Bins stay at -160 when no whole frame fits; binHz is sampleRate / N.
    Spectrum result{std::vector<float>(bins, -160.0f), sampleRate / n};
    if (frames > 0)
        for (std::size_t k = 0; k < bins; ++k) result.db[k] = powerDb(sum[k] / frames, 1e-16);
    return result;
}

float bandPeakDb(const Spectrum& spectrum, double lo, double hi) {
    // The top is rounded up here, so a peak just above hi still falls in the band.
    const auto [first, last] = bins(spectrum, lo, hi, true);
    if (first > last) return kNoBinsDb;
    return *std::max_element(spectrum.db.begin() + first, spectrum.db.begin() + last + 1);
}

float bandMedianDb(const Spectrum& spectrum, double lo, double hi) {
    const auto [first, last] = bins(spectrum, lo, hi, false);
    if (first > last) return kNoBinsDb;
    std::vector<float> values(spectrum.db.begin() + first, spectrum.db.begin() + last + 1);
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper of the two middle values.
    return values[values.size() / 2];
}

float bandEnergyDb(const Spectrum& spectrum, double lo, double hi) {
    // There is no empty check: when first > last the loop adds nothing and the result is
    // powerDb(0, 1e-16).
    const auto [first, last] = bins(spectrum, lo, hi, false);
    double sum = 0.0;
    for (int k = first; k <= last; ++k)
        sum += std::pow(10.0, spectrum.db[static_cast<std::size_t>(k)] / 10.0);
    return powerDb(sum, 1e-16);
}

// Bin i becomes the mean power of bins floor(i/c) … ceil(i·c), where c = 2^(fraction/2); bin 0
// stays at -160. With fraction 1/3 and i = 100, c ≈ 1.1225, so bins 89 … 113 (25 bins) are
// averaged.
std::vector<float> smoothSpectrumDb(const std::vector<float>& db, double fraction) {
    std::vector<float> smoothed(db.size(), -160.0f);
    if (db.empty()) return smoothed;
    const double c = std::pow(2.0, fraction / 2.0);
    const int lastBin = static_cast<int>(db.size()) - 1;
    std::vector<double> power(db.size());
    for (std::size_t i = 0; i < db.size(); ++i) power[i] = std::pow(10.0, db[i] / 10.0);
    for (int i = 1; i <= lastBin; ++i) {
        const int lo = std::max(1, static_cast<int>(std::floor(i / c)));
        const int hi = std::min(static_cast<int>(std::ceil(i * c)), lastBin);
        double sum = 0.0;
        for (int k = lo; k <= hi; ++k) sum += power[static_cast<std::size_t>(k)];
        smoothed[static_cast<std::size_t>(i)] = powerDb(sum / (hi - lo + 1), 1e-16);
    }
    return smoothed;
}

ToneProfile toneProfile(const Spectrum& spectrum) {
    ToneProfile profile{};
    for (int b = 0; b < kToneBandCount; ++b)
        profile[b] = bandEnergyDb(spectrum, kToneBandCentres[b] / kBandEdge, kToneBandCentres[b] * kBandEdge);
    return profile;
}

// Keeps the bin width about the same: 96000 / 8192 and 48000 / 4096 are both 11.71875 Hz.
int toneFftSize(double sampleRate) {
    return sampleRate > 60000.0 ? 8192 : 4096;
}

ToneProfile toneProfileOf(std::span<const float> samples, double sampleRate) {
    return toneProfile(powerSpectrumDb(samples, toneFftSize(sampleRate), sampleRate));
}

ToneProfile normaliseProfile(const ToneProfile& profile) {
    float mean = 0.0f;
    // Indices 7 … 13 are the bands centred on 500 … 2000 Hz. Subtracting their mean makes those
    // bands average zero.
    for (int b = 7; b <= 13; ++b) mean += profile[b];
    mean /= 7.0f;
    ToneProfile normalised{};
    for (int b = 0; b < kToneBandCount; ++b) normalised[b] = profile[b] - mean;
    return normalised;
}

float profileDeviationDb(const ToneProfile& a, const ToneProfile& b, double bandwidthHz) {
    const double top = std::min(bandwidthHz, 10000.0);
    double sum = 0.0;
    int count = 0;
    for (int band = 0; band < kToneBandCount; ++band) {
        // The 100 and 125 Hz bands are always skipped, and so is 12500 Hz, because top is capped
        // at 10000. A bandwidth of 8000 Hz leaves the 18 bands from 160 to 8000 Hz. With no band
        // left the result is 0.
        if (kToneBandCentres[band] < 150.0f || kToneBandCentres[band] > top) continue;
        const double d = a[band] - b[band];
        sum += d * d;
        ++count;
    }
    return count == 0 ? 0.0f : static_cast<float>(std::sqrt(sum / count));
}

float loudnessVariationDb(std::span<const float> samples, const std::vector<bool>& voiced, int blockLength,
                          double sampleRate) {
    // The window is 400 ms and the hop 100 ms. At 48 kHz this is 19200 and 4800 samples; with
    // 960-sample blocks each window covers 20 voiced flags.
    const auto window = static_cast<std::size_t>(std::floor(0.4 * sampleRate));
    const auto hop = static_cast<std::size_t>(std::floor(0.1 * sampleRate));
    if (window == 0 || hop == 0 || blockLength <= 0) return 0.0f;
    const auto block = static_cast<std::size_t>(blockLength);
    std::vector<float> levels;
    for (std::size_t start = 0; start + window <= samples.size(); start += hop) {
        // Maps the window to the blocks [start / block, (start + window) / block), capped at the
        // number of flags. At 48 kHz, start 4800 maps to blocks 5 … 24.
        const std::size_t firstBlock = start / block;
        const std::size_t endBlock = std::min((start + window) / block, voiced.size());
        if (firstBlock >= endBlock) continue;
        const auto voicedBlocks = std::count(voiced.begin() + static_cast<std::ptrdiff_t>(firstBlock),
                                             voiced.begin() + static_cast<std::ptrdiff_t>(endBlock), true);
        // A window is kept when at least half of its blocks are voiced; exactly half still counts.
        if (2 * static_cast<std::size_t>(voicedBlocks) < endBlock - firstBlock) continue;
        levels.push_back(powerDb(meanSquare(samples.subspan(start, window)), 1e-14));
    }
    if (levels.size() < 4) return 0.0f;
    return percentile(levels, 0.9) - percentile(levels, 0.1);
}

}  // namespace vmp
