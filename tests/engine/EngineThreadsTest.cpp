// The engine's hand-overs between real threads, run under ThreadSanitizer as
// well: each test drives one writer and one reader side at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "chain/ChainParams.h"
#include "engine/AudioEngine.h"
#include "engine/CalibrationCapture.h"
#include "engine/OutputFifo.h"
#include "engine/SpinLock.h"
#include "engine/StudioPlayback.h"

#if JUCE_WINDOWS
#include "tests/platform/windows/UnderWine.h"
#endif

namespace vmp {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The input thread writes a rising ramp in device-sized blocks while the output
// thread reads it: the reader only ever sees written samples, in order.
TEST(EngineThreads, FifoReaderNeverSeesUnwrittenOrReorderedSamples) {
    OutputFifo fifo;
    fifo.setRates(48000.0, 48000.0, 144.0);
    fifo.requestReset();
    std::atomic<float> highestWritten{0.0f};
    std::atomic<bool> running{true};
    const auto start = Clock::now();

    std::thread writer([&] {
        std::vector<float> block(480);
        float next = 1.0f;
        for (int b = 0; b < 150; ++b) {
            for (float& s : block) s = next++;
            fifo.write(block.data(), 480, secondsSince(start));
            highestWritten.store(next - 1.0f);
            std::this_thread::sleep_until(start + std::chrono::microseconds(10000 * (b + 1)));
        }
        running.store(false);
    });

    std::vector<float> out(256);
    float lastSeen = 0.0f;
    int faults = 0, played = 0;
    for (int b = 0; running.load(); ++b) {
        fifo.read(out.data(), 256, secondsSince(start));
        const float ceiling = highestWritten.load();
        for (float s : out) {
            if (s == 0.0f) continue;  // priming or an underrun
            if (!std::isfinite(s) || s > ceiling + 0.5f || s < lastSeen - 0.05f) ++faults;
            lastSeen = s;
            ++played;
        }
        std::this_thread::sleep_until(start + std::chrono::microseconds(5333 * (b + 1)));
    }
    writer.join();
    EXPECT_EQ(faults, 0);
    EXPECT_GT(played, 48000);
}

// Calibration takes and restarts on the message thread while the input thread
// taps: every take holds whole, consecutive pieces of what was fed.
TEST(EngineThreads, CaptureTakesAndRestartsWhileTheInputTaps) {
    SpinLock recordingLock;
    CalibrationCapture capture(recordingLock);
    std::atomic<bool> running{true};
    std::thread input([&] {
        std::vector<float> piece(256);
        float next = 1.0f;
        while (running.load()) {
            for (float& s : piece) s = next++;
            capture.tap(piece.data(), 256);
            std::this_thread::yield();
        }
    });
    int faults = 0;
    for (int round = 0; round < 200; ++round) {
        capture.start(0.05, 48000.0);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        const std::vector<float> taken = capture.take();
        if (taken.size() > 2400) ++faults;
        for (size_t i = 1; i < taken.size(); ++i)
            if (taken[i] != taken[i - 1] + 1.0f) ++faults;
    }
    running.store(false);
    input.join();
    EXPECT_EQ(faults, 0);
}

// Seeks, source switches and new take pairs from the message thread while the
// monitor thread plays: the output stays finite and within the takes' range.
TEST(EngineThreads, PlaybackFollowsMessageThreadChangesWhilePlaying) {
    SpinLock playbackLock;
    StudioPlayback playback(playbackLock);
    playback.setPlaybackBuffers(std::vector<float>(48000, 0.25f), std::vector<float>(48000, 0.5f), 48000.0);
    playback.start(true);
    std::atomic<bool> running{true};
    std::atomic<int> faults{0};
    std::thread monitor([&] {
        std::vector<float> out(256);
        while (running.load()) {
            playback.renderBlock(out.data(), 256, 48000.0, 1.0f);
            for (float s : out)
                if (!std::isfinite(s) || std::fabs(s) > 1.0f) faults.fetch_add(1);
        }
    });
    for (int round = 0; round < 300; ++round) {
        playback.setPosition((round % 10) / 10.0);
        playback.setSource(static_cast<PlaybackSource>(round % 3));
        if (round % 50 == 0) {
            playback.setPlaybackBuffers(std::vector<float>(24000, 0.1f), {}, 44100.0);
            playback.start(true);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    running.store(false);
    monitor.join();
    EXPECT_EQ(faults.load(), 0);
}

// The dashboard reads the status while the input thread takes new settings
// that change the chain's latency (noise level, gate look-ahead, limiter).
TEST(EngineThreads, StatusLatencyIsReadWhileTheInputThreadReconfigures) {
#if JUCE_WINDOWS
    if (test::runningUnderWine())
        GTEST_SKIP() << "under Wine the demo input did not reach the chain here (the status kept its first "
                        "latency); the race this is for is checked by the ThreadSanitizer run on Linux";
#endif
    juce::ScopedJuceInitialiser_GUI framework;
    AudioEngine engine;
    engine.feedDemoInput(0.02);  // demo mode starts on this thread
    std::atomic<bool> running{true};
    std::thread input([&] {
        while (running.load()) engine.feedDemoInput(0.02);
    });
    const auto withLatencyOf = [](int round) {
        ChainParams params = defaultChainParams();
        params.noise.level = round % 4;
        params.gate.lookaheadMs = static_cast<float>(round % 3);
        params.limiter.enabled = round % 2 == 0;
        return params;
    };
    for (int round = 0; round < 400; ++round) {
        engine.publishParams(withLatencyOf(round));
        EXPECT_GE(engine.getStatus().chainLatencyMs, 0.0f);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    running.store(false);
    input.join();

    // Once the input side has taken them, the status tells each setting's latency.
    const auto latencyAfterTaking = [&](int round) {
        engine.publishParams(withLatencyOf(round));
        engine.feedDemoInput(0.02);
        return engine.getStatus().chainLatencyMs;
    };
    const float shortest = latencyAfterTaking(1);  // gate look-ahead 1 ms, limiter off
    const float longer = latencyAfterTaking(2);    // gate look-ahead 2 ms, limiter on
    EXPECT_GT(longer, shortest) << "the latency follows the settings";
}

}  // namespace
}  // namespace vmp
