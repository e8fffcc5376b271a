/*
 * Runs the voice chain sample by sample. Input gain, high-pass, hum and noise suppression form the
 * input stages; the detector, gate, leveler, EQ, de-esser, compressor, enhancer, output gain and
 * limiter form the output stages. process also gathers block peaks, RMS and clip counts and
 * publishes them, with stage readings, as relaxed atomics. The separate stage entry points and
 * latency queries serve offline rendering.
 */
#include "chain/VoiceChain.h"

#include "chain/CleanSample.h"
#include "chain/Decibels.h"

#include <algorithm>
#include <cmath>

namespace vmp {
namespace {

// Keeps the larger of the stored and the new peak even if another thread writes meanwhile. A
// failed exchange reloads current, and the loop retries until the stored value is at least value.
void raiseToAtLeast(std::atomic<float>& stored, float value) noexcept {
    float current = stored.load(std::memory_order_relaxed);
    while (current < value && !stored.compare_exchange_weak(current, value, std::memory_order_relaxed)) {
    }
}

// The gain ramps' targets, worked out in double precision.
float rampTarget(float db) {
    return static_cast<float>(std::pow(10.0, static_cast<double>(db) / 20.0));
}

constexpr double kLimiterMaxLookaheadMs = 5.0;

}  // namespace

void VoiceChain::prepare(double sampleRate) {
    sampleRate_ = sampleRate;
    // Gain changes ramp over 30 ms, which is 1440 samples at 48 kHz, and never less than one
    // sample.
    const int rampLength = std::max(static_cast<int>(sampleRate * 0.030), 1);
    inputGain_.prepare(rampLength);
    outputGain_.prepare(rampLength);
    highPass_.prepare(sampleRate);
    hum_.prepare(sampleRate);
    noise_.prepare(sampleRate);
    detector_.prepare(sampleRate);
    gate_.prepare(sampleRate);
    leveler_.prepare(sampleRate);
    eq_.prepare(sampleRate);
    deEsser_.prepare(sampleRate);
    compressor_.prepare(sampleRate);
    enhancer_.prepare(sampleRate);
    limiter_.prepare(sampleRate, kLimiterMaxLookaheadMs);
    firstConfigure_ = true;
    configure(params_);
}

void VoiceChain::configure(const ChainParams& p) noexcept {
    params_ = p;
    // Mute targets zero gain. Otherwise input gain is limited to −24 … 36 dB and output gain to
    // −24 … 24 dB before conversion; 6 dB, for example, gives about 1.995.
    const float inputTarget = p.input.mute ? 0.0f : rampTarget(std::clamp(p.input.gainDb, -24.0f, 36.0f));
    const float outputTarget = rampTarget(std::clamp(p.output.gainDb, -24.0f, 24.0f));
    if (firstConfigure_) {
        inputGain_.jumpTo(inputTarget);
        outputGain_.jumpTo(outputTarget);
        firstConfigure_ = false;
    } else {
        inputGain_.rampTo(inputTarget);
        outputGain_.rampTo(outputTarget);
    }
    highPass_.configure(p.highPass);
    hum_.configure(p.hum);
    noise_.configure(p.noise);
    gate_.configure(p.gate);
    leveler_.configure(p.leveler);
    eq_.configure(p.eq);
    deEsser_.configure(p.deEsser);
    compressor_.configure(p.comp);
    enhancer_.configure(p.enhancer);
    limiter_.configure(p.limiter);
}

float VoiceChain::processSample(float x, BlockStats& stats) noexcept {
    x = cleanSample(x);
    const float magnitude = std::fabs(x);
    // Samples at or above 0.999 in magnitude count as input clips. Squares accumulate in double so
    // long blocks keep their precision.
    if (magnitude >= 0.999f) ++stats.inputClips;
    stats.inputPeak = std::max(stats.inputPeak, magnitude);
    stats.inputSquares += static_cast<double>(x) * static_cast<double>(x);

    const float y = outputStages(inputStages(x));
    stats.outputPeak = std::max(stats.outputPeak, std::fabs(y));
    stats.outputSquares += static_cast<double>(y) * static_cast<double>(y);
    return y;
}

// Takes a cleaned sample.
float VoiceChain::inputStages(float x) noexcept {
    float y = x * inputGain_.next();
    y = highPass_.process(y);
    y = hum_.process(y);
    return noise_.process(y);
}

// Returns a cleaned sample.
float VoiceChain::outputStages(float y) noexcept {
    // The detector hears the signal before the gate, so the gate's muting cannot hide speech from
    // it. The leveler uses the detector's decision for this very sample.
    detector_.process(y);
    y = gate_.process(y);
    y = leveler_.process(y, detector_.voiceActive());
    y = eq_.process(y);
    y = deEsser_.process(y);
    y = compressor_.process(y);
    y = enhancer_.process(y);
    // Output gain comes before the limiter, so a raised gain is still caught by it.
    y *= outputGain_.next();
    y = limiter_.process(y);
    return cleanSample(y);
}

void VoiceChain::processInputStages(float* samples, int count) noexcept {
    for (int i = 0; i < count; ++i) samples[i] = inputStages(cleanSample(samples[i]));
}

void VoiceChain::processOutputStages(float* samples, int count) noexcept {
    for (int i = 0; i < count; ++i) samples[i] = outputStages(samples[i]);
}

void VoiceChain::process(float* samples, int count) noexcept {
    BlockStats stats;
    for (int i = 0; i < count; ++i) samples[i] = processSample(samples[i], stats);
    publishMeters(stats, count);
}

void VoiceChain::publishMeters(const BlockStats& stats, int count) noexcept {
    constexpr auto relaxed = std::memory_order_relaxed;
    raiseToAtLeast(meters_.inputPeak, stats.inputPeak);
    raiseToAtLeast(meters_.outputPeak, stats.outputPeak);
    // An empty block publishes no RMS, which avoids a division by zero; peaks and the other
    // readings still update.
    if (count > 0) {
        meters_.inputRms.store(static_cast<float>(std::sqrt(stats.inputSquares / count)), relaxed);
        meters_.outputRms.store(static_cast<float>(std::sqrt(stats.outputSquares / count)), relaxed);
    }
    meters_.gateGainDb.store(gainToDb(gate_.gain()), relaxed);
    meters_.gateLevelDb.store(gate_.levelDb(), relaxed);
    // A disabled gate is shown as open. Compressor reduction is stored negated, and noise
    // reduction as 0 while suppression is off.
    meters_.gateOpen.store(!params_.gate.enabled || gate_.isOpen(), relaxed);
    meters_.gateThresholdDb.store(params_.gate.thresholdDb, relaxed);
    meters_.deEsserReductionDb.store(deEsser_.reductionDb(), relaxed);
    meters_.compReductionDb.store(-compressor_.reductionDb(), relaxed);
    meters_.limiterGainDb.store(gainToDb(limiter_.gain()), relaxed);
    meters_.levelerGainDb.store(leveler_.gainDb(), relaxed);
    meters_.noiseFloorDb.store(powerToDb(detector_.noiseFloor(), 1e-12f), relaxed);
    meters_.noiseReductionDb.store(params_.noise.level != 0 ? noise_.noiseReductionDb() : 0.0f, relaxed);
    meters_.voiceActive.store(detector_.voiceActive(), relaxed);
    meters_.limiterClipCount.store(limiter_.clipCount(), relaxed);
    if (stats.inputClips != 0) meters_.inputClipCount.fetch_add(stats.inputClips, relaxed);
}

// Clears the signal memory of the processing stages but leaves the gain ramps and the speech
// detector untouched.
void VoiceChain::reset() noexcept {
    highPass_.reset();
    hum_.reset();
    noise_.reset();
    gate_.reset();
    leveler_.reset();
    eq_.reset();
    deEsser_.reset();
    compressor_.reset();
    enhancer_.reset();
    limiter_.reset();
}

int VoiceChain::latencySamples() const noexcept {
    return noise_.latencySamples() + gate_.latencySamples() + limiter_.latencySamples();
}

int VoiceChain::inputStagesLatencySamples() const noexcept {
    return noise_.latencySamples();
}

int VoiceChain::maxOutputStagesLatencySamples() const noexcept {
    // The largest delay the output stages can add under any settings: the gate's maximum plus the
    // limiter's longest lookahead less one, never negative.
    return gate_.maxLatencySamples() + std::max(limiter_.maxLookaheadSamples() - 1, 0);
}

void VoiceChain::setNoiseProfile(const float* values, int count) noexcept {
    noise_.setNoiseProfile(values, count);
}

}  // namespace vmp
