// Cost of the real-time hot paths, measured outside the tests.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "chain/HandOver.h"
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

void ChainBlock(benchmark::State& state) {
    vmp::VoiceChain chain;
    chain.configure(vmp::defaultChainParams());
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
BENCHMARK(ChainBlock)->Arg(480)->Unit(benchmark::kMicrosecond);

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
