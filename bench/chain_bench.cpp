// Cost of the real-time hot paths, measured outside the tests.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "chain/HandOver.h"
#include "chain/NoiseSuppressor.h"
#include "chain/RnnoiseNetwork.h"
#include "chain/VoiceChain.h"

namespace {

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
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RnnoiseFrame)->Unit(benchmark::kMicrosecond);

// One 10 ms block through the suppressor: 48 kHz neural at levels 2 and 3
// (network, then network and classic filter), and the classic filter at 44.1 kHz.
void NoiseSuppressorBlock(benchmark::State& state) {
    vmp::NoiseSuppressor suppressor;
    const double rate = static_cast<double>(state.range(0));
    suppressor.configure({static_cast<int>(state.range(1)), static_cast<int>(state.range(2))});
    suppressor.prepare(rate);
    const auto input = noiseBlock(480, 0.05f);
    float sink = 0.0f;
    for (auto _ : state)
        for (float x : input) sink += suppressor.process(x);
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * 480);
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
    if (state.range(1) != 0) {
        params.noise.level = 3;
        params.hum.enabled = true;
        params.leveler.enabled = true;
        params.enhancer.exciter = 0.5f;
        params.enhancer.saturation = 0.5f;
    }
    vmp::VoiceChain chain;
    chain.configure(params);
    chain.prepare(48000.0);
    const auto input = noiseBlock(static_cast<size_t>(state.range(0)), 0.1f);
    std::vector<float> block(input.size());
    for (auto _ : state) {
        block = input;
        chain.process(block.data(), static_cast<int>(block.size()));
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ChainBlock)
    ->ArgNames({"samples", "heavy"})
    ->Args({480, 0})
    ->Args({480, 1})
    ->Unit(benchmark::kMicrosecond);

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
