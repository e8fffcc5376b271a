/*
 * Turns the engine's raw and processed scope blocks into two smoothed dB spectra. The first update
 * prepares the Hann window, the scope buffers and an FFTW real-to-complex plan bound to time_ and
 * spectrum_. Each later update copies the scopes, windows them into time_, runs the plan and folds
 * the new levels into the stored ones. One plan and buffer pair serves both spectra in turn.
 */
#include "ui/views/SpectrumAnalysis.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "chain/SampleRate.h"
#include "engine/AudioEngine.h"

namespace vmp::ui {

namespace {
constexpr float kStartDb = -120.0f;
// Falling levels close a quarter of the gap per update. A bin at 0 dB meeting -40 dB reads -10,
// then -17.5, then -23.1.
constexpr float kFall = 0.25f;
// The Hann window's coherent gain of 0.5 times kSize / 2: a full-scale sine
// at a bin centre reads 0 dB.
constexpr float kMagnitudeScale = 1024.0f;
// Floor before the logarithm: a silent bin reads -180 dB rather than minus infinity.
constexpr float kMinMagnitude = 1e-9f;
}  // namespace

SpectrumAnalysis::SpectrumAnalysis()
    : original_(static_cast<size_t>(kBins), kStartDb), processed_(static_cast<size_t>(kBins), kStartDb) {}

SpectrumAnalysis::~SpectrumAnalysis() {
    // The plan before the buffers it was made on.
    plan_.reset();
}

void SpectrumAnalysis::prepare() {
    window_.resize(static_cast<size_t>(kSize));
    for (int i = 0; i < kSize; ++i)
        window_[static_cast<size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / static_cast<double>(kSize)));
    scopeRaw_.assign(static_cast<size_t>(kSize), 0.0f);
    scopeProcessed_.assign(static_cast<size_t>(kSize), 0.0f);
    std::fill(original_.begin(), original_.end(), kStartDb);
    std::fill(processed_.begin(), processed_.end(), kStartDb);

    time_.reset(fftwf_alloc_real(static_cast<size_t>(kSize)));
    spectrum_.reset(reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(static_cast<size_t>(kBins))));
    // Planning is serialised through a shared mutex because FFTW's planner is not reentrant.
    // Executing the finished plan later needs no lock.
    const std::lock_guard<std::mutex> lock(fftwPlannerMutex());
    plan_.reset(fftwf_plan_dft_r2c_1d(kSize, time_.get(), reinterpret_cast<fftwf_complex*>(spectrum_.get()),
                                      FFTW_ESTIMATE));
}

void SpectrumAnalysis::update(AudioEngine& engine) {
    // Prepares lazily on first use, so construction does no FFTW work.
    if (!plan_) prepare();
    engine.copyScope(0, scopeRaw_.data());
    engine.copyScope(1, scopeProcessed_.data());
    update(scopeRaw_.data(), scopeProcessed_.data(), engine.inputSampleRate());
}

void SpectrumAnalysis::update(const float* raw, const float* processed, double sampleRate) {
    if (!plan_) prepare();
    sampleRate_ = rateOrDefault(sampleRate);
    analyse(raw, original_);
    analyse(processed, processed_);
}

void SpectrumAnalysis::analyse(const float* samples, std::vector<float>& spectrum) {
    float* time = time_.get();
    for (size_t i = 0; i < static_cast<size_t>(kSize); ++i) time[i] = samples[i] * window_[i];
    fftwf_execute(plan_.get());
    const std::complex<float>* bins = spectrum_.get();
    for (size_t k = 0; k < static_cast<size_t>(kBins); ++k) {
        // Magnitude is scaled so a full-scale sine reads 0 dB, then floored before log10.
        const float level = 20.0f * std::log10(std::max(std::abs(bins[k]) / kMagnitudeScale, kMinMagnitude));
        float& stored = spectrum[k];
        // A rise is taken at once; a fall moves by kFall of the difference.
        stored = level > stored ? level : stored + kFall * (level - stored);
    }
}

}  // namespace vmp::ui
