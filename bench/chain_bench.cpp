// Cost of the real-time hot paths, measured outside the tests.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "chain/HandOver.h"
#include "chain/RnnoiseNetwork.h"
#include "chain/VoiceChain.h"

namespace {

// Items are samples at 48 kHz: reports how many times faster than real time a stage runs.
void countSamples(benchmark::State& state, std::int64_t samplesPerIteration) {
    state.SetItemsProcessed(state.iterations() * samplesPerIteration);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations() * samplesPerIteration) / 48000.0, benchmark::Counter::kIsRate);
}

std::vector<float> noiseBlock(size_t count, float amplitude) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> block(count);
    for (float& s : block) s = uniform(random);
    return block;
}

void RnnoiseFrame(benchmark::State& state) {
    auto network = vmp::RnnoiseNetwork::create();
    const auto input = noiseBlock(vmp::RnnoiseNetwork::kFrameSize, 3000.0f);
    std::vector<float> output(input.size());
    for (auto _ : state) benchmark::DoNotOptimize(network->processFrame(input.data(), output.data()));
    countSamples(state, vmp::RnnoiseNetwork::kFrameSize);
}
BENCHMARK(RnnoiseFrame)->Unit(benchmark::kMicrosecond);

// One 10 ms block of noise through a per-sample process.
template <typename Process>
void runPerSample(benchmark::State& state, Process process) {
    const auto input = noiseBlock(480, 0.1f);
    float sink = 0.0f;
    for (auto _ : state)
        for (float x : input) sink += process(x);
    benchmark::DoNotOptimize(sink);
    countSamples(state, 480);
}

// A 10 ms block through a whole chain at 48 kHz.
void runChain(benchmark::State& state, const vmp::ChainParams& params) {
    vmp::VoiceChain chain;
    chain.configure(params);
    chain.prepare(48000.0);
    const auto input = noiseBlock(480, 0.1f);
    std::vector<float> block(input.size());
    for (auto _ : state) {
        block = input;
        chain.process(block.data(), static_cast<int>(block.size()));
        benchmark::DoNotOptimize(block.data());
    }
    countSamples(state, 480);
}

// One 10 ms block through the suppressor: 48 kHz neural at levels 2 and 3
// (network, then network and classic filter), and the classic filter at 44.1 kHz.
void NoiseSuppressorBlock(benchmark::State& state) {
    vmp::NoiseSuppressor suppressor;
    const double rate = static_cast<double>(state.range(0));
    suppressor.configure({static_cast<int>(state.range(1)), static_cast<int>(state.range(2))});
    suppressor.prepare(rate);
    runPerSample(state, [&](float x) { return suppressor.process(x); });
}
BENCHMARK(NoiseSuppressorBlock)
    ->ArgNames({"rate", "level", "engine"})
    ->Args({48000, 2, 1})
    ->Args({48000, 3, 1})
    ->Args({44100, 2, 0})
    ->Unit(benchmark::kMicrosecond);

// A 10 ms block through the whole chain with the defaults, and with the
// heaviest settings (strong suppression, hum filter, leveler, exciter, saturation).
void ChainBlock(benchmark::State& state) {
    vmp::ChainParams params = vmp::defaultChainParams();
    if (state.range(0) != 0) {
        params.noise.level = 3;
        params.hum.enabled = true;
        params.leveler.enabled = true;
        params.enhancer.exciter = 0.5f;
        params.enhancer.saturation = 0.5f;
    }
    runChain(state, params);
}
BENCHMARK(ChainBlock)->ArgNames({"heavy"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The defaults with the noise suppressor off.
void ChainBlockWithoutSuppression(benchmark::State& state) {
    vmp::ChainParams params = vmp::defaultChainParams();
    params.noise.level = 0;
    runChain(state, params);
}
BENCHMARK(ChainBlockWithoutSuppression)->Unit(benchmark::kMicrosecond);

// A muted microphone: a 10 ms block of silence after a minute of it, with the
// classic suppressor (the network is left out: its own arithmetic is not ours
// to flush). Smoothing states that sank into denormals would show here.
void ChainBlockAfterLongSilence(benchmark::State& state) {
    vmp::ChainParams params = vmp::defaultChainParams();
    params.noise.engine = 0;
    params.leveler.enabled = true;
    vmp::VoiceChain chain;
    chain.configure(params);
    chain.prepare(48000.0);
    std::vector<float> block = noiseBlock(480, 0.3f);
    chain.process(block.data(), static_cast<int>(block.size()));
    for (int i = 0; i < 6000; ++i) {
        std::fill(block.begin(), block.end(), 0.0f);
        chain.process(block.data(), static_cast<int>(block.size()));
    }
    for (auto _ : state) {
        std::fill(block.begin(), block.end(), 0.0f);
        chain.process(block.data(), static_cast<int>(block.size()));
        benchmark::DoNotOptimize(block.data());
    }
    countSamples(state, 480);
}
BENCHMARK(ChainBlockAfterLongSilence)->Unit(benchmark::kMicrosecond);

// Every stage alone with the default settings at 48 kHz, one 10 ms block.
template <typename Stage, typename Group>
void runStage(benchmark::State& state, Stage& stage, const Group& group) {
    stage.configure(group);
    runPerSample(state, [&](float x) { return stage.process(x); });
}

template <typename Stage, auto Group>
void StageBlock(benchmark::State& state) {
    Stage stage;
    stage.prepare(48000.0);
    runStage(state, stage, vmp::defaultChainParams().*Group);
}
BENCHMARK(StageBlock<vmp::HighPassFilter, &vmp::ChainParams::highPass>)->Unit(benchmark::kMicrosecond);
BENCHMARK(StageBlock<vmp::VoiceGate, &vmp::ChainParams::gate>)->Unit(benchmark::kMicrosecond);
BENCHMARK(StageBlock<vmp::ParametricEq, &vmp::ChainParams::eq>)->Unit(benchmark::kMicrosecond);
BENCHMARK(StageBlock<vmp::DeEsser, &vmp::ChainParams::deEsser>)->Unit(benchmark::kMicrosecond);
BENCHMARK(StageBlock<vmp::Compressor, &vmp::ChainParams::comp>)->Unit(benchmark::kMicrosecond);
BENCHMARK(StageBlock<vmp::Enhancer, &vmp::ChainParams::enhancer>)->Unit(benchmark::kMicrosecond);

void HumFilterBlock(benchmark::State& state) {
    vmp::HumFilter hum;
    hum.prepare(48000.0);
    vmp::ChainParams::Hum group = vmp::defaultChainParams().hum;
    group.enabled = true;
    runStage(state, hum, group);
}
BENCHMARK(HumFilterBlock)->Unit(benchmark::kMicrosecond);

void LevelerBlock(benchmark::State& state) {
    vmp::VocalLeveler leveler;
    leveler.prepare(48000.0);
    vmp::ChainParams::Leveler group = vmp::defaultChainParams().leveler;
    group.enabled = true;
    leveler.configure(group);
    runPerSample(state, [&](float x) { return leveler.process(x, true); });
}
BENCHMARK(LevelerBlock)->Unit(benchmark::kMicrosecond);

void LimiterBlock(benchmark::State& state) {
    vmp::LookaheadLimiter limiter;
    limiter.prepare(48000.0, 5.0);
    runStage(state, limiter, vmp::defaultChainParams().limiter);
}
BENCHMARK(LimiterBlock)->Unit(benchmark::kMicrosecond);

void ParamsHandOverRoundTrip(benchmark::State& state) {
    vmp::ParamsHandOver handOver(vmp::defaultChainParams());
    const vmp::ChainParams params = vmp::defaultChainParams();
    for (auto _ : state) {
        handOver.publish(params);
        benchmark::DoNotOptimize(handOver.takeNew());
    }
}
BENCHMARK(ParamsHandOverRoundTrip);

}  // namespace

BENCHMARK_MAIN();
