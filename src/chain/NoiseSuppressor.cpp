/*
 * Removes steady background noise with two engines. The classic path transforms overlapping
 * N-point frames through a square-root Hann window, tracks a noise power per bin, applies a
 * smoothed Wiener-style gain with a floor and overlap-adds the result. The neural path runs only
 * at 48 kHz while the network loads and keeps working. It scales each fixed frame for the network,
 * then gates the network's output with a speech-probability hold and a per-frame gain ramp.
 * prepare must allocate and plan everything first, and prepare, setLevel and setEngine all end in
 * reset.
 */
#include "chain/NoiseSuppressor.h"

#include "chain/CleanSample.h"
#include "chain/Decibels.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace vmp {

namespace {

// Input in [−1, 1] is multiplied by this before the network, and the network's output is divided
// by it afterwards.
constexpr float kNetworkScale = 32767.0f;
constexpr float kSpeechThreshold = 0.7f;
constexpr int kSpeechHoldFrames = 20;
// Lower bound on every power estimate, so divisions by the noise power never meet zero.
constexpr float kMinPower = 1e-12f;

struct Strength {
    float dryMix;
    float pauseGain;
    float gainFloor;
    float overSubtraction;
};

Strength strengthFor(int level) noexcept {
    switch (level) {
        case 1:
            return {std::pow(10.0f, -0.7f), 1.0f, std::pow(10.0f, -0.7f), 1.5f};
        case 2:
            return {0.0f, std::pow(10.0f, -1.5f), std::pow(10.0f, -1.3f), 2.2f};
        case 3:
            return {0.0f, 0.0f, std::pow(10.0f, -2.1f), 3.0f};
        default:
            return {0.0f, 1.0f, 1.0f, 1.0f};
    }
}

}  // namespace

// Fills the strength fields for the default level, so they hold valid values even before prepare.
NoiseSuppressor::NoiseSuppressor() {
    updateStrength();
}

NoiseSuppressor::~NoiseSuppressor() {
    releaseFft();
}

void NoiseSuppressor::releaseFft() noexcept {
    // Plans before the buffers they were made on.
    forward_.reset();
    inverse_.reset();
    spectrum_.reset();
    fftTime_.reset();
}

void NoiseSuppressor::prepare(double sampleRate) {
    prepared_ = false;
    sampleRate_ = sampleRate;
    // The network only runs at 48 kHz, within 1 Hz. It is created once and kept across later
    // prepares.
    const bool at48k = std::abs(sampleRate - 48000.0) < 1.0;
    if (at48k && !network_) network_ = RnnoiseNetwork::create();
    // A network that failed once stays off, even after a new prepare.
    neuralAvailable_ = at48k && network_ && !networkBroken_;

    frameIn_.fill(0.0f);
    frameDry_.fill(0.0f);
    networkIn_.fill(0.0f);
    networkOut_.fill(0.0f);
    frameOut_.fill(0.0f);

    // About 10.5 ms per frame; the upper bound only stops absurd rates.
    const double wanted = std::floor(sampleRate * 0.0105);
    // Doubling from 256: 48 kHz wants 504 samples and gets 512, 44.1 kHz wants 463 and also gets
    // 512, and 96 kHz gets 1024.
    int n = 256;
    while (n < wanted && n < (1 << 20)) n *= 2;
    n_ = n;
    // Hop of half a frame (50% overlap), and n/2 + 1 bins from the real transform: 512 gives a hop
    // of 256 and 257 bins.
    hop_ = n / 2;
    bins_ = n / 2 + 1;

    // The old plans and buffers are freed before the new ones are allocated.
    releaseFft();
    fftTime_.reset(fftwf_alloc_real(static_cast<size_t>(n_)));
    spectrum_.reset(reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(static_cast<size_t>(bins_))));
    {
        // Planning holds the shared planner lock, because other threads may be planning or
        // destroying at the same time.
        std::lock_guard<std::mutex> lock(fftwPlannerMutex());
        auto* spectrum = reinterpret_cast<fftwf_complex*>(spectrum_.get());
        // FFTW_ESTIMATE plans without trial runs, so planning does not overwrite the buffers.
        forward_.reset(fftwf_plan_dft_r2c_1d(n_, fftTime_.get(), spectrum, FFTW_ESTIMATE));
        inverse_.reset(fftwf_plan_dft_c2r_1d(n_, spectrum, fftTime_.get(), FFTW_ESTIMATE));
    }

    window_.resize(static_cast<size_t>(n_));
    // The window is applied once before and once after the transform. Their product is a Hann
    // window, and at half-frame hops the shifted copies sum to 1.
    for (int i = 0; i < n_; ++i)
        window_[i] = static_cast<float>(
            std::sqrt(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / static_cast<double>(n_))));

    inputBuffer_.assign(static_cast<size_t>(n_), 0.0f);
    overlapBuffer_.assign(static_cast<size_t>(n_), 0.0f);
    outputBuffer_.assign(static_cast<size_t>(hop_), 0.0f);
    // The noise estimate starts tiny; the first classic frame replaces it, because
    // noiseInitialised_ is false.
    noisePower_.assign(static_cast<size_t>(bins_), 1e-9f);
    smoothedPower_.assign(static_cast<size_t>(bins_), 0.0f);
    cleanPower_.assign(static_cast<size_t>(bins_), 0.0f);
    gains_.assign(static_cast<size_t>(bins_), 1.0f);
    rawGains_.assign(static_cast<size_t>(bins_), 1.0f);

    // Per-hop growth factor for the noise estimate, 1.5 dB per second in power. At 48 kHz with a
    // 256 hop it is 10^(0.15·256/48000) ≈ 1.00184.
    riseFactor_ = sampleRate > 0.0 ? static_cast<float>(std::pow(10.0, 0.15 * hop_ / sampleRate)) : 1.0f;
    noiseInitialised_ = false;
    // If either plan failed, the profile learning and loading calls below refuse to run.
    prepared_ = forward_ != nullptr && inverse_ != nullptr;

    updateStrength();
    reset();
}

void NoiseSuppressor::setLevel(int level) noexcept {
    level_ = std::clamp(level, 0, 3);
    updateStrength();
    // Buffered audio is dropped, so a level change restarts the frame pipeline.
    reset();
}

void NoiseSuppressor::setEngine(int engine) noexcept {
    engine = std::clamp(engine, 0, 1);
    // Setting the same engine again does not reset, so no buffered audio is lost.
    if (engine == engine_) return;
    engine_ = engine;
    updateStrength();
    reset();
}

void NoiseSuppressor::updateStrength() noexcept {
    const Strength s = strengthFor(level_);
    dryMix_ = s.dryMix;
    pauseGain_ = s.pauseGain;
    // Behind the network the classic filter only cleans up what is left.
    const Strength classic = level_ == 3 && engine_ == 1 && neuralAvailable_ ? strengthFor(2) : s;
    gainFloor_ = classic.gainFloor;
    overSubtraction_ = classic.overSubtraction;
}

void NoiseSuppressor::reset() noexcept {
    std::fill(inputBuffer_.begin(), inputBuffer_.end(), 0.0f);
    std::fill(overlapBuffer_.begin(), overlapBuffer_.end(), 0.0f);
    std::fill(outputBuffer_.begin(), outputBuffer_.end(), 0.0f);
    std::fill(cleanPower_.begin(), cleanPower_.end(), 0.0f);
    std::fill(gains_.begin(), gains_.end(), 1.0f);
    frameIn_.fill(0.0f);
    frameDry_.fill(0.0f);
    networkIn_.fill(0.0f);
    networkOut_.fill(0.0f);
    frameOut_.fill(0.0f);
    inCount_ = 0;
    outIndex_ = 0;
    framePos_ = 0;
    speechHold_ = 0;
    // The gain starts at the pause gain, so at level 3 the first neural frame ramps up from
    // silence.
    currentGain_ = pauseGain_;
    // A network that cannot reinitialise is marked broken right away.
    if (network_ && !networkBroken_ && !network_->reinitialise()) networkFailed();
}

int NoiseSuppressor::latencySamples() const noexcept {
    if (level_ == 0) return 0;
    // At level 3 the classic filter runs behind the network, so its frame length adds to the
    // neural latency.
    if (engine_ == 1 && neuralAvailable_) return kNeuralLatency + (level_ == 3 ? n_ : 0);
    return n_;
}

// A trapped network stays silent for good: the classic filter takes over.
void NoiseSuppressor::networkFailed() noexcept {
    networkBroken_ = true;
    neuralAvailable_ = false;
    updateStrength();
}

void NoiseSuppressor::processNeuralFrame() noexcept {
    // The next frame is gathered from the start again.
    framePos_ = 0;
    for (int i = 0; i < kFrame; ++i) {
        const float x = frameIn_[i];
        // A NaN would stay in the network's recurrent state forever.
        networkIn_[i] = (std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f)) * kNetworkScale;
    }
    const float probability = network_->processFrame(networkIn_.data(), networkOut_.data());
    // A negative probability signals failure, and frameOut_ is not written for this frame.
    if (probability < 0.0f) {
        networkFailed();
        return;
    }
    speechProbability_ = probability;

    float target = pauseGain_;
    // Speech reloads a 20-frame hold. Because the count is lowered before it is tested, the gain
    // stays open for 19 further frames after the last speech frame.
    if (probability > kSpeechThreshold) {
        speechHold_ = kSpeechHoldFrames;
        target = 1.0f;
    } else if (speechHold_ > 0) {
        --speechHold_;
        if (speechHold_ > 0) target = 1.0f;
    }

    const float old = currentGain_;
    const float step = (target - old) / static_cast<float>(kFrame);
    double drySquares = 0.0;
    double outSquares = 0.0;
    for (int i = 0; i < kFrame; ++i) {
        // Using i + 1 makes the last sample land exactly on the target: from 0 to 1, the first
        // sample gets 1/kFrame.
        const float g = old + static_cast<float>(i + 1) * step;
        const float wet = cleanSample(networkOut_[i] / kNetworkScale);
        // The network's output lags its input by one frame; so does the dry signal.
        const float dry = frameDry_[i];
        const float out = (dry * dryMix_ + wet) * g;
        frameOut_[i] = out;
        drySquares += static_cast<double>(dry) * dry;
        outSquares += static_cast<double>(out) * out;
    }
    currentGain_ = target;
    // This input is kept to pair with the next frame's network output.
    frameDry_ = frameIn_;

    // At level 3 this figure is not written here; processClassicFrame sets noiseReductionDb_ from
    // its own power ratio.
    if (level_ != 3) {
        noiseReductionDb_ =
            drySquares > 1e-12
                ? static_cast<float>(powerToDb(outSquares / drySquares, 1e-12))
                : 0.0f;
    }
}

void NoiseSuppressor::forwardWindowed(const float* samples) noexcept {
    float* time = fftTime_.get();
    for (int i = 0; i < n_; ++i) time[i] = samples[i] * window_[i];
    fftwf_execute_dft_r2c(forward_.get(), time, reinterpret_cast<fftwf_complex*>(spectrum_.get()));
}

void NoiseSuppressor::processClassicFrame() noexcept {
    forwardWindowed(inputBuffer_.data());
    std::complex<float>* spectrum = spectrum_.get();

    for (int k = 0; k < bins_; ++k) {
        const float power = std::norm(spectrum[k]);
        float& smoothed = smoothedPower_[k];
        float& noise = noisePower_[k];
        // Recursive smoothing, 30% weight on the new frame's power.
        smoothed = 0.3f * power + 0.7f * smoothed;
        flushTinyState(smoothed);
        if (noiseInitialised_) {
            // Below the estimate, the noise moves 10% of the way down toward the smoothed power;
            // otherwise it climbs by riseFactor_ each hop. So it falls quickly and rises slowly.
            noise = smoothed < noise ? 0.9f * noise + 0.1f * smoothed : noise * riseFactor_;
            flushTinyState(noise);
        } else {
            noise = std::max(kMinPower, smoothed);
        }
        noise = std::max(kMinPower, noise);
        const float nn = noise * overSubtraction_;
        // 2% comes from the current power's excess over the scaled noise and 98% from the previous
        // frame's cleaned power. With power = 4·nn and no previous clean power, xi = 0.06.
        const float xi = 0.02f * std::max(power / nn - 1.0f, 0.0f) + 0.98f * cleanPower_[k] / nn;
        // Wiener gain, held at or above the floor: xi = 0.06 gives about 0.057, which the floor
        // then raises.
        rawGains_[k] = std::max(xi / (xi + 1.0f), gainFloor_);
    }
    noiseInitialised_ = true;

    // The edge bins keep their raw gain; inner bins get a 1-2-1 average across frequency.
    gains_[0] = rawGains_[0];
    gains_[bins_ - 1] = rawGains_[bins_ - 1];
    for (int k = 1; k < bins_ - 1; ++k)
        gains_[k] = 0.25f * rawGains_[k - 1] + 0.5f * rawGains_[k] + 0.25f * rawGains_[k + 1];

    // The real inverse transform supplies the conjugate mirror of bins 1 … N/2 − 1.
    double inputPower = 0.0;
    double keptPower = 0.0;
    for (int k = 0; k < bins_; ++k) {
        const float power = std::norm(spectrum[k]);
        const float g = gains_[k];
        // Kept for the next frame's a-priori term in xi.
        cleanPower_[k] = g * g * power;
        inputPower += power;
        keptPower += static_cast<double>(cleanPower_[k]);
        spectrum[k] *= g;
    }
    // A silent frame reports 0 dB rather than dividing by zero.
    noiseReductionDb_ = inputPower == 0.0
                            ? 0.0f
                            : static_cast<float>(powerToDb(keptPower / inputPower, 1e-12));

    float* time = fftTime_.get();
    fftwf_execute_dft_c2r(inverse_.get(), reinterpret_cast<fftwf_complex*>(spectrum), time);
    // FFTW's inverse is unnormalised, hence the 1/n factor.
    const float scale = 1.0f / static_cast<float>(n_);
    for (int i = 0; i < n_; ++i) overlapBuffer_[i] += window_[i] * time[i] * scale;

    // The first hop now holds the sum of two overlapping frames and is complete, so it becomes
    // output.
    for (int i = 0; i < hop_; ++i) outputBuffer_[i] = cleanSample(overlapBuffer_[i]);
    std::copy(overlapBuffer_.begin() + hop_, overlapBuffer_.end(), overlapBuffer_.begin());
    std::fill(overlapBuffer_.end() - hop_, overlapBuffer_.end(), 0.0f);
    // The newer half of the input moves to the front; the next hop of input fills the back half.
    std::copy(inputBuffer_.begin() + hop_, inputBuffer_.end(), inputBuffer_.begin());
}

void NoiseSuppressor::learnNoiseProfile(const float* samples, int count) {
    // At least one full frame is needed, so shorter input is ignored.
    if (!prepared_ || samples == nullptr || count < n_) return;
    std::vector<double> sum(static_cast<size_t>(bins_), 0.0);
    int frames = 0;
    // Frames step by a hop: 2048 samples with n = 512 give starts 0, 256, …, 1536, which is 7
    // frames.
    for (int start = 0; start + n_ <= count; start += hop_) {
        forwardWindowed(samples + start);
        const std::complex<float>* spectrum = spectrum_.get();
        for (int k = 0; k < bins_; ++k) sum[k] += static_cast<double>(std::norm(spectrum[k]));
        ++frames;
    }
    for (int k = 0; k < bins_; ++k) {
        const float mean = static_cast<float>(sum[k] / frames);
        noisePower_[k] = std::max(kMinPower, mean);
        // The smoothed power is set too, so tracking resumes from the learned level instead of
        // rising from zero.
        smoothedPower_[k] = noisePower_[k];
    }
    // Stops the next classic frame from overwriting the learned floor with its first-frame
    // estimate.
    noiseInitialised_ = true;
}

std::vector<float> NoiseSuppressor::noiseProfile() const {
    return noisePower_;
}

void NoiseSuppressor::setNoiseProfile(const float* values, int count) noexcept {
    // The count must equal bins_, so a profile made with a different frame size is rejected.
    if (!prepared_ || values == nullptr || count != bins_) return;
    for (int k = 0; k < bins_; ++k) {
        // An infinite estimate would never come down again: treated like NaN.
        const float v = values[k];
        // Values at or below kMinPower, and NaN (which fails isfinite), all become kMinPower.
        noisePower_[k] = std::isfinite(v) && v > kMinPower ? v : kMinPower;
        smoothedPower_[k] = noisePower_[k];
    }
    noiseInitialised_ = true;
}

}  // namespace vmp
