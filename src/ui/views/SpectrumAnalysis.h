#pragma once

#include <complex>
#include <memory>
#include <vector>

#include "chain/Fftw.h"

namespace vmp {
class AudioEngine;
}

namespace vmp::ui {

// Live spectra of the unprocessed and the processed voice, from the engine's
// 4096-sample scopes. Rises at once, falls by a quarter of the difference per
// update, so a spoken word stays readable at the page refresh rate.
// Message thread only.
class SpectrumAnalysis {
  public:
    static constexpr int kSize = 4096;
    static constexpr int kBins = kSize / 2 + 1;

    SpectrumAnalysis();
    ~SpectrumAnalysis();
    SpectrumAnalysis(const SpectrumAnalysis&) = delete;
    SpectrumAnalysis& operator=(const SpectrumAnalysis&) = delete;

    // Message thread, every frame of a page with a spectrum: no allocation
    // after the first call.
    void update(AudioEngine& engine);
    // The same from two blocks of kSize samples, oldest first; a rate not
    // above 0 counts as 48000.
    void update(const float* raw, const float* processed, double sampleRate);

    // kBins values in dB each, -120 before the first update.
    const std::vector<float>& original() const { return original_; }
    const std::vector<float>& processed() const { return processed_; }
    double sampleRate() const { return sampleRate_; }
    double binWidthHz() const { return sampleRate_ / kSize; }

  private:
    void prepare();
    void analyse(const float* samples, std::vector<float>& spectrum);

    std::vector<float> original_;
    std::vector<float> processed_;
    double sampleRate_ = 48000.0;

    std::vector<float> window_;
    std::vector<float> scopeRaw_;
    std::vector<float> scopeProcessed_;
    std::unique_ptr<float, FftwFree> time_;
    std::unique_ptr<std::complex<float>, FftwFree> spectrum_;
    FftwPlan plan_;
};

}  // namespace vmp::ui
