// Cost of the output FIFO on the audio threads: one input block written, one
// output block read through the resampler.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/OutputFifo.h"

namespace {

std::vector<float> sineBlock(int count) {
    std::vector<float> block(static_cast<size_t>(count));
    for (size_t n = 0; n < block.size(); ++n)
        block[n] = static_cast<float>(
            0.5 * std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(n) / 48000.0));
    return block;
}

// One 480-sample write. Every 100 writes a reset drops the ring back to need,
// untimed, so that the writes keep landing in a ring with room.
void FifoWrite480(benchmark::State& state) {
    vmp::OutputFifo fifo;
    fifo.setRates(48000.0, 48000.0, 144.0);
    const auto block = sineBlock(480);
    std::vector<float> out(1);
    int sinceDrain = 0;
    for (auto _ : state) {
        fifo.write(block.data(), 480, 0.0);
        if (++sinceDrain == 100) {
            state.PauseTiming();
            fifo.requestReset();
            fifo.read(out.data(), 0, 0.0);
            sinceDrain = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 480);
    if (fifo.overflows() != 0) state.SkipWithError("the ring overflowed");
}
BENCHMARK(FifoWrite480);

// One 256-sample read at 44.1 kHz into 48 kHz, so every output sample is a
// real interpolation. A large reserve lets untimed top-ups of 16384 samples
// keep the reader playing for many reads between them.
void FifoRead256(benchmark::State& state) {
    vmp::OutputFifo fifo;
    fifo.setRates(44100.0, 48000.0, 40000.0);
    const auto block = sineBlock(16384);
    std::vector<float> out(256);
    fifo.read(out.data(), 256, 0.0);  // takes the pending reset while the ring is empty
    for (int i = 0; i < 4; ++i) fifo.write(block.data(), 16384, 0.0);
    // Each read takes at most 256 · 0.91875 · 1.01 < 238 input samples.
    double left = 65535.0;
    for (auto _ : state) {
        fifo.read(out.data(), 256, 0.0);
        benchmark::DoNotOptimize(out.data());
        left -= 238.0;
        if (left < 1000.0) {
            state.PauseTiming();
            fifo.write(block.data(), 16384, 0.0);
            left += 16384.0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 256);
    if (fifo.underruns() != 0) state.SkipWithError("the reader ran dry");
}
BENCHMARK(FifoRead256);

}  // namespace

BENCHMARK_MAIN();
