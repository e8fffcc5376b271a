// The engine against a throw-away PulseAudio server.
//
//   engine_on_server latency [--buffer N]
//     A click train played into the simulated microphone is timed where it
//     leaves the virtual cable, beside the engine's own latencyToCableMs and
//     beside the server's module-loopback from the same microphone to a second
//     sink, timed by the same probes in the same run.
//   engine_on_server status [--buffer N]
//     times AudioEngine::getStatus with the devices open.
//   engine_on_server soak SECONDS [--buffer N]
//     The default chain runs a tone from the microphone into the cable while a
//     second process keeps one core busy; prints underruns, overflows, latency
//     drift, the process's CPU share and resident memory.
#include <juce_audio_devices/juce_audio_devices.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "chain/ChainParams.h"
#include "engine/AudioEngine.h"
#include "platform/linux/PulseAudioDeviceType.h"
#include "tests/chain/TestSignals.h"
#include "tests/support/ClickProbe.h"
#include "tests/support/PulseAudioServer.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TestTones.h"

namespace vmp {
namespace {

// One rate for the engine, the probes, the click train and the tone, so samples and milliseconds
// convert with the same value throughout.
constexpr double kRate = 48000.0;
constexpr double kClickSpacingSeconds = 0.5;
// Forty clicks half a second apart make a 20 s train; each probe is made with room for four times
// as many clicks.
constexpr int kClicks = 40;

double nowMs() {
    return juce::Time::getMillisecondCounterHiRes();
}

// Waiting through the dispatch loop instead of sleeping lets work posted to the message thread run
// while the bench waits.
void runMessageLoop(int milliseconds) {
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

void printDelay(const char* what, const test::ClickDelay& d) {
    std::printf("%-34s median %6.1f ms  (min %6.1f, max %6.1f, %zu clicks)\n", what, d.median, d.low, d.high,
                d.matched);
}

// The format is set before either device opens. The input is the monitor of the MicSim sink, so
// whatever is played into mic_sim reaches the engine. Both setters run before either error is
// checked, and the first non-empty error is thrown.
void openEngine(AudioEngine& engine, int buffer) {
    engine.setAudioFormat(kRate, buffer);
    for (const auto& error : {engine.setInputDevice("Monitor of MicSim"), engine.setCableDevice("CableSim")})
        if (error.isNotEmpty()) throw std::runtime_error(error.toStdString());
}

int measureLatency(test::PulseAudioServer& server, int buffer) {
    AudioEngine engine;
    engine.publishParams(test::allStagesOff());
    openEngine(engine, buffer);
    // The server's loopback is asked for two buffers of latency, at least 1 ms: at 256 samples, 2
    // · 256 · 1000 / 48000 = 10.67, rounded to 11 ms.
    const int loopbackMs = std::max(1, juce::roundToInt(2.0 * buffer * 1000.0 / kRate));
    // The loopback reads the same microphone monitor the engine reads, so both paths start from
    // one source and differ only in how they reach their sink.
    if (auto loaded = server.pactl({"load-module", "module-loopback", "source=mic_sim.monitor",
                                    "sink=loop_sink", "latency_msec=" + juce::String(loopbackMs)});
        !loaded)
        throw std::runtime_error(loaded.message());
    PulseAudioDeviceType type;
    type.scanForDevices();
    // Three probes on sink monitors: the microphone is the reference, the cable and the loop sink
    // are the two paths compared against it.
    test::ClickProbe mic(type, "Monitor of MicSim", kRate, buffer, 4 * kClicks);
    test::ClickProbe cable(type, "Monitor of CableSim", kRate, buffer, 4 * kClicks);
    test::ClickProbe loop(type, "Monitor of LoopSink", kRate, buffer, 4 * kClicks);
    if (!mic.opened() || !cable.opened() || !loop.opened())
        throw std::runtime_error("cannot open the probes");
    runMessageLoop(3000);  // a new stream may wait until an idle null sink renders again

    const auto train = server.getFolder().getChildFile("clicks.wav");
    if (!test::writeClickTrain(train, kRate, kClicks, kClickSpacingSeconds))
        throw std::runtime_error("cannot write the click train");
    const auto player = server.startPlaying(train, "mic_sim");
    std::vector<float> engineEstimates;
    // The train lasts 20 s; 2 s more let the last click travel. The engine's own estimate is
    // sampled after each 500 ms turn, so about 44 values.
    const double end = nowMs() + (kClicks * kClickSpacingSeconds + 2.0) * 1000.0;
    while (nowMs() < end) {
        runMessageLoop(500);
        engineEstimates.push_back(engine.getStatus().latencyToCableMs);
    }
    const EngineStatus status = engine.getStatus();
    // Delays are measured from each click as the microphone probe saw it, not from when the player
    // started.
    const auto& reference = mic.stopAndTakeClicks();
    const test::ClickDelay toCable = test::delayBetween(reference, cable.stopAndTakeClicks());
    const test::ClickDelay toLoop = test::delayBetween(reference, loop.stopAndTakeClicks());
    std::sort(engineEstimates.begin(), engineEstimates.end());

    const double bufferMs = buffer * 1000.0 / kRate;
    std::printf("buffer %d samples (%.2f ms), chain latency %.2f ms, underruns %d\n", buffer, bufferMs,
                status.chainLatencyMs, status.underruns);
    // The middle of the sorted estimates; with an even count this is the upper of the two middle
    // values. The loop above runs at least once, so the vector is never empty.
    const double estimate = engineEstimates[engineEstimates.size() / 2];
    printDelay("microphone -> cable (measured)", toCable);
    std::printf("%-34s median %6.1f ms  (estimate - measured %+.1f ms)\n", "engine latencyToCableMs",
                estimate, estimate - toCable.median);
    printDelay("module-loopback (measured)", toLoop);
    // The ratio is printed only when the loopback median is positive, so no division by zero.
    if (toLoop.median > 0.0)
        std::printf("ratio engine / module-loopback: %.2f\n", toCable.median / toLoop.median);
    // At 256 samples each buffer is 5.33 ms, so the target is the chain latency plus 15.7 ms.
    std::printf("target chain + 2 buffers + 5 ms: %.1f ms\n", status.chainLatencyMs + 2.0 * bufferMs + 5.0);
    // The exit code depends only on both probes matching at least one click, not on how long the
    // delays were.
    return toCable.matched > 0 && toLoop.matched > 0 ? 0 : 1;
}

// Takes the number after "VmRSS:" in the process status file; the kB unit after it is not parsed.
long residentKiB() {
    const auto text = juce::File("/proc/self/status").loadFileAsString();
    return text.fromFirstOccurrenceOf("VmRSS:", false, false).trim().getLargeIntValue();
}

// User plus system CPU time of this process, in seconds; the busy-loop process is a child and is
// not counted here.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int soak(test::PulseAudioServer& server, double seconds, int buffer) {
    AudioEngine engine;
    engine.publishParams(defaultChainParams());
    openEngine(engine, buffer);
    const auto tone = server.getFolder().getChildFile("voice.wav");
    test::Subprocess load;
    // A 30 s, 220 Hz tone at 0.2 amplitude stands in for the voice, and a shell busy loop keeps
    // one core loaded.
    if (!test::writeToneWav(tone, 220.0, 30.0, kRate, 0.2f) ||
        !load.start({"sh", "-c", "while :; do :; done"}))
        throw std::runtime_error("cannot start the tone or the load");
    auto player = server.startPlaying(tone, "mic_sim");
    // Five seconds of settling come before the first snapshot; counters are reported as
    // differences from it, so opening is left out.
    runMessageLoop(5000);

    const EngineStatus first = engine.getStatus();
    const long rssStart = residentKiB();
    const double cpuStart = processCpuSeconds();
    const double start = nowMs();
    std::vector<float> latency;
    float loadSum = 0.0f;
    while (nowMs() - start < seconds * 1000.0) {
        runMessageLoop(1000);
        // The tone lasts 30 s, so it is started again whenever it ends, keeping the microphone fed
        // for any soak length.
        if (!player->isRunning()) player = server.startPlaying(tone, "mic_sim");
        const EngineStatus status = engine.getStatus();
        latency.push_back(status.latencyToCableMs);
        loadSum += status.cpuLoad;
    }
    const double wallSeconds = (nowMs() - start) / 1000.0;
    // CPU seconds per wall second: 1.0 means one core kept fully busy.
    const double cpuShare = (processCpuSeconds() - cpuStart) / wallSeconds;
    const EngineStatus last = engine.getStatus();
    load.terminate();

    // Up to 60 one-second samples, but never more than half of them, so the two windows do not
    // overlap: a 90 s soak gives about 90 samples and windows of 45.
    const size_t minute = std::min<size_t>(60, latency.size() / 2);
    auto mean = [](auto begin, auto end) {
        // The divisor is at least 1, so an empty window gives 0 instead of a division by zero.
        return std::accumulate(begin, end, 0.0) / static_cast<double>(std::max<long>(1, end - begin));
    };
    const double firstMinute = mean(latency.begin(), latency.begin() + static_cast<long>(minute));
    const double lastMinute = mean(latency.end() - static_cast<long>(minute), latency.end());
    std::printf("soak %.0f s at %d samples, default chain, one core loaded\n", wallSeconds, buffer);
    // Differences between the last and the first snapshot, so only the soak itself counts.
    std::printf("underruns %d, input xruns %d\n", last.underruns - first.underruns, last.xruns - first.xruns);
    std::printf("latencyToCableMs first minute %.2f, last minute %.2f, drift %.2f ms (min %.1f, max %.1f)\n",
                firstMinute, lastMinute, lastMinute - firstMinute,
                *std::min_element(latency.begin(), latency.end()),
                *std::max_element(latency.begin(), latency.end()));
    // Engine load is the mean of the per-second cpuLoad snapshots, as a percentage.
    std::printf("process CPU %.1f %% of one core, engine load %.1f %%, resident %ld -> %ld KiB\n",
                cpuShare * 100.0, 100.0 * loadSum / static_cast<float>(latency.size()), rssStart,
                residentKiB());
    return 0;
}

// The status snapshot pages take up to 24 times a second: its cost with the
// microphone and the cable open on the server.
int measureStatus(int buffer) {
    AudioEngine engine;
    openEngine(engine, buffer);
    runMessageLoop(1500);
    constexpr int kCalls = 20000;
    std::vector<double> micros;
    micros.reserve(kCalls);
    int open = 0;
    for (int i = 0; i < kCalls; ++i) {
        const double start = juce::Time::getMillisecondCounterHiRes();
        const EngineStatus status = engine.getStatus();
        // Milliseconds to microseconds.
        micros.push_back((juce::Time::getMillisecondCounterHiRes() - start) * 1000.0);
        // Counting calls that saw both devices open shows whether every timing was taken in the
        // state the summary names.
        open += status.inputOpen && status.cableOpen ? 1 : 0;
    }
    std::sort(micros.begin(), micros.end());
    // Percentiles are read by index in the sorted timings: with 20000 calls, the 99th is element
    // 19800.
    std::printf(
        "getStatus with microphone and cable open (%d of %d calls saw both): median %.2f us, "
        "99th percentile %.2f us, max %.2f us\n",
        open, kCalls, micros[micros.size() / 2], micros[micros.size() * 99 / 100], micros.back());
    return 0;
}

// Waits on the message loop until ready() holds; the milliseconds it took, or -1 after limitMs.
template <typename Ready>
double waitUntil(Ready ready, double limitMs) {
    const double start = nowMs();
    while (!ready()) {
        // The limit is checked before each 20 ms turn, so a timeout may come up to one turn late.
        if (nowMs() - start > limitMs) return -1.0;
        runMessageLoop(20);
    }
    return nowMs() - start;
}

// Unplugs and replugs the microphone and the cable while the chain runs: the
// watchdog must bring both back each time, within its rescan rhythm (every
// second tick for the microphone, every third for the cable), with memory flat.
int hotplug(test::PulseAudioServer& server, int cycles, int buffer) {
    // Two ticks for the microphone, three for the cable, plus the opening itself.
    constexpr double kMicLimitMs = 2000.0 + 1500.0;
    constexpr double kCableLimitMs = 3000.0 + 1500.0;
    AudioEngine engine;
    engine.publishParams(defaultChainParams());
    openEngine(engine, buffer);
    runMessageLoop(2000);
    const long rssStart = residentKiB();
    std::vector<double> micMs, cableMs;
    int failures = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (!server.unloadSink("mic_sim") || !server.unloadSink("cable_sim"))
            throw std::runtime_error("cannot unplug");
        // The result of this wait is not checked: after 5 s the cycle plugs the devices back in
        // regardless.
        waitUntil([&] { const auto s = engine.getStatus(); return !s.inputOpen && !s.cableOpen; }, 5000.0);
        if (!server.loadSink({"mic_sim", "MicSim"}) || !server.loadSink({"cable_sim", "CableSim"}))
            throw std::runtime_error("cannot plug in again");
        // Timing starts once both sinks exist again.
        const double start = nowMs();
        double mic = -1.0, cable = -1.0;
        // Polls until both devices are open or 5.5 s have passed; a device that never comes back
        // keeps −1 and fails the cycle.
        while ((mic < 0.0 || cable < 0.0) && nowMs() - start < kCableLimitMs + 1000.0) {
            runMessageLoop(20);
            const EngineStatus status = engine.getStatus();
            if (mic < 0.0 && status.inputOpen) mic = nowMs() - start;
            if (cable < 0.0 && status.cableOpen) cable = nowMs() - start;
        }
        const bool inTime = mic >= 0.0 && mic <= kMicLimitMs && cable >= 0.0 && cable <= kCableLimitMs;
        failures += inTime ? 0 : 1;
        if (!inTime) std::printf("cycle %d: microphone back after %.0f ms, cable after %.0f ms\n", cycle + 1, mic, cable);
        micMs.push_back(mic);
        cableMs.push_back(cable);
    }
    const long rssEnd = residentKiB();
    std::sort(micMs.begin(), micMs.end());
    std::sort(cableMs.begin(), cableMs.end());
    std::printf("hot-plug %d cycles at %d samples: %d late or missing\n", cycles, buffer, failures);
    std::printf("microphone back after median %.0f ms (max %.0f), cable median %.0f ms (max %.0f)\n",
                micMs[micMs.size() / 2], micMs.back(), cableMs[cableMs.size() / 2], cableMs.back());
    std::printf("resident %ld -> %ld KiB\n", rssStart, rssEnd);
    return failures == 0 ? 0 : 1;
}

int usage() {
    std::cerr << "usage: engine_on_server latency [--buffer N]\n"
                 "       engine_on_server soak SECONDS [--buffer N]\n"
                 "       engine_on_server status [--buffer N]\n"
                 "       engine_on_server hotplug CYCLES [--buffer N]\n";
    // Exit code 2 marks wrong arguments, apart from 1 for a failed run.
    return 2;
}

int run(const std::vector<std::string>& args) {
    if (args.empty()) return usage();
    int buffer = 256;
    double seconds = 0.0;
    size_t next = 1;
    if (args[0] == "soak" || args[0] == "hotplug") {
        // Soak and hotplug need a positive number; text that does not parse gives 0 and is
        // refused. For hotplug it is the cycle count, truncated to an integer.
        if (args.size() < 2 || (seconds = std::atof(args[1].c_str())) <= 0.0) return usage();
        next = 2;
    } else if (args[0] != "latency" && args[0] != "status") {
        return usage();
    }
    // The only extra arguments allowed are a final "--buffer N" pair with a positive N; "soak 60
    // --buffer 128" has next 2 and size 4, so it passes.
    if (next < args.size() && (args.size() != next + 2 || args[next] != "--buffer" ||
                               (buffer = std::atoi(args[next + 1].c_str())) <= 0))
        return usage();
    // The calling thread becomes the message thread before any server, engine or probe exists.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    test::PulseAudioServer server;
    // Three sinks, each given as a name and the description that device names show, as in "Monitor
    // of MicSim".
    if (!server.start({{"mic_sim", "MicSim"}, {"cable_sim", "CableSim"}, {"loop_sink", "LoopSink"}})) {
        std::cerr << "cannot start a PulseAudio server\n";
        return 1;
    }
    const int result = args[0] == "soak"      ? soak(server, seconds, buffer)
                       : args[0] == "hotplug" ? hotplug(server, static_cast<int>(seconds), buffer)
                       : args[0] == "status"  ? measureStatus(buffer)
                                              : measureLatency(server, buffer);
    // Every engine is local to the function that ran and is already destroyed here, before the
    // message manager goes.
    juce::MessageManager::deleteInstance();
    return result;
}

}  // namespace
}  // namespace vmp

int main(int argc, char** argv) {
    try {
        // The program name is left out of the arguments.
        return vmp::run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
}
