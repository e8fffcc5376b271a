// The whole calibration analysis on 28 s of takes at 48 kHz (5 s of room,
// 18 s of speech, 5 s of loud speech), as the calibration page runs it.
#include <benchmark/benchmark.h>

#include "calibration/CalibrationReport.h"
#include "tests/calibration/CalibrationTakes.h"

namespace vmp {
namespace {

void analyzeTwentyEightSeconds(benchmark::State& state) {
    using namespace test;
    auto room = [](double length, unsigned seed) {
        auto noise = whiteNoise(seconds(length), 1.0, seed);
        scaleToRmsDb(noise, -62.0);
        return noise;
    };
    const auto silence = room(5.0, 1);
    const auto normal = mixed(noiseSpeech(18.0, 0.05, 2), room(18.0, 3));
    const auto loud = mixed(noiseSpeech(5.0, 0.2, 4), room(5.0, 5));
    for (auto _ : state) {
        const CalibrationReport report =
            analyzeCalibration(silence, normal, loud, kTakeRate, defaultChainParams());
        benchmark::DoNotOptimize(report.valid);
    }
}
BENCHMARK(analyzeTwentyEightSeconds)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace vmp

BENCHMARK_MAIN();
