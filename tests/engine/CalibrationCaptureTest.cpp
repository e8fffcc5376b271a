/*
 * Checks that a calibration capture, once armed by start, collects exactly the requested duration
 * of tapped samples at the input rate, then disarms. A test fixture feeds numbered pieces until
 * the capture disarms, so the tests can compare take's result piece by piece with what was fed.
 * The tests cover early takes, taps skipped while the shared recording lock is held, restarts, and
 * taps before any start.
 */
#include "engine/CalibrationCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace vmp {
namespace {

// Distinct values, so a lost, doubled or misplaced piece shows.
std::vector<float> counting(size_t count, size_t from = 0) {
    std::vector<float> samples(count);
    // Passing from continues the numbering, so consecutive calls form one unbroken run; for
    // example, from 3 gives 3e-6, 4e-6, and so on.
    for (size_t i = 0; i < count; ++i) samples[i] = static_cast<float>(from + i) * 1e-6f;
    return samples;
}

class CalibrationCaptureTest : public ::testing::Test {
  protected:
    // Taps pieces of `piece` samples until the capture disarms, or gives up
    // after 200 pieces; returns all it was fed.
    std::vector<float> feedUntilFull(int piece) {
        std::vector<float> fed;
        // The 200-piece cap keeps a capture that never disarms from hanging the test.
        for (int pieces = 0; capture.isCapturing() && pieces < 200; ++pieces) {
            const std::vector<float> raw = counting(static_cast<size_t>(piece), fed.size());
            capture.tap(raw.data(), piece);
            fed.insert(fed.end(), raw.begin(), raw.end());
        }
        return fed;
    }

    SpinLock recordingLock;
    // The capture shares recordingLock, which the tests can hold themselves to make tap skip a
    // piece.
    CalibrationCapture capture{recordingLock};
};

struct LengthCase {
    double seconds;
    double inputRate;
    size_t length;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.seconds << " s at " << c.inputRate << " Hz";
}

class CalibrationCaptureLength : public CalibrationCaptureTest,
                                 public ::testing::WithParamInterface<LengthCase> {};

TEST_P(CalibrationCaptureLength, CollectsExactlyTheDurationAtTheInputRate) {
    const auto [seconds, inputRate, length] = GetParam();
    capture.start(seconds, inputRate);
    EXPECT_TRUE(capture.isCapturing());
    EXPECT_EQ(capture.progress(), 0.0);

    const std::vector<float> fed = feedUntilFull(1000);
    // It disarms with the piece that fills it; an empty capture with the first piece.
    EXPECT_EQ(fed.size(), std::max<size_t>((length + 999) / 1000, 1) * 1000);

    const std::vector<float> taken = capture.take();
    ASSERT_EQ(taken.size(), length);
    EXPECT_TRUE(std::equal(taken.begin(), taken.end(), fed.begin()));
    EXPECT_EQ(capture.progress(), length > 0 ? 1.0 : 0.0);
}

INSTANTIATE_TEST_SUITE_P(Durations, CalibrationCaptureLength,
                         ::testing::Values(LengthCase{3.0, 44100.0, 132300}, LengthCase{0.5, 48000.0, 24000},
                                           LengthCase{0.25, 0.0, 12000},  // no input rate yet: 48 kHz
                                           LengthCase{0.25, -1.0, 12000}, LengthCase{0.0, 48000.0, 0},
                                           LengthCase{-2.0, 48000.0, 0},
                                           LengthCase{std::numeric_limits<double>::quiet_NaN(), 48000.0, 0}));

TEST_F(CalibrationCaptureTest, TakeBeforeTheEndReturnsWhatCameAndStopsTheCapture) {
    capture.start(3.0, 44100.0);
    const std::vector<float> second = counting(44100);
    // 100 pieces of 441 make 44100 samples, one third of the 132300 that 3 s needs.
    for (size_t at = 0; at < second.size(); at += 441) capture.tap(second.data() + at, 441);
    EXPECT_NEAR(capture.progress(), 1.0 / 3.0, 1e-12);

    EXPECT_EQ(capture.take(), second);
    EXPECT_FALSE(capture.isCapturing());

    const std::vector<float> later = counting(441, 44100);
    // Once take has stopped the capture, this piece is ignored, and a second take returns the same
    // samples again.
    capture.tap(later.data(), 441);
    EXPECT_EQ(capture.take(), second);
}

TEST_F(CalibrationCaptureTest, TapSkipsPiecesWhileTheLockIsHeld) {
    capture.start(1.0, 1000.0);
    const std::vector<float> first = counting(100);
    const std::vector<float> skipped = counting(100, 500);
    const std::vector<float> second = counting(100, 100);
    capture.tap(first.data(), 100);
    recordingLock.lock();
    capture.tap(skipped.data(), 100);
    recordingLock.unlock();
    capture.tap(second.data(), 100);

    // Only first and second count: 200 of the 1000 samples wanted.
    EXPECT_EQ(capture.progress(), 0.2);
    EXPECT_EQ(capture.take(), counting(200));
}

TEST_F(CalibrationCaptureTest, RestartingDropsThePreviousCapture) {
    capture.start(1.0, 1000.0);
    const std::vector<float> old = counting(600, 9000);
    capture.tap(old.data(), 600);
    capture.start(0.5, 1000.0);
    EXPECT_EQ(capture.progress(), 0.0);
    EXPECT_TRUE(capture.take().empty());

    capture.start(0.5, 1000.0);
    const std::vector<float> fed = feedUntilFull(300);
    // Two pieces of 300 disarm the capture at 600 samples fed, but only 0.5 × 1000 = 500 are kept.
    EXPECT_EQ(capture.take(), std::vector<float>(fed.begin(), fed.begin() + 500));
}

TEST_F(CalibrationCaptureTest, NothingIsCapturedBeforeTheFirstStart) {
    EXPECT_FALSE(capture.isCapturing());
    EXPECT_EQ(capture.progress(), 0.0);
    const std::vector<float> raw = counting(100);
    capture.tap(raw.data(), 100);
    EXPECT_TRUE(capture.take().empty());
}

}  // namespace
}  // namespace vmp
