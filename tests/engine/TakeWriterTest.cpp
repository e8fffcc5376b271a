/*
 * Checks TakeWriter, which accepts samples into a buffer that a TimeSliceThread drains to a 24-bit
 * WAV file, finished when the writer is destroyed. One test leaves the thread idle to expose the
 * buffer's capacity and whole-piece dropping. The other runs the thread and compares each stored
 * 24-bit code with the expected one.
 */
#include "engine/TakeWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/Pcm24Cases.h"
#include "tests/support/TestTones.h"
#include "tests/support/TemporaryPath.h"

namespace vmp {
namespace {

// One step of a 24-bit sample.
constexpr float kQuantum = 1.0f / 8388608.0f;

class TakeWriterTest : public ::testing::Test {
  protected:
    void TearDown() override { file_.deleteFile(); }

    juce::File file_ = test::uniqueTemporaryPath("vmp-take", ".wav");
};

// With the recorder thread not running, nothing leaves the buffer until the
// writer closes, so its capacity shows exactly.
TEST_F(TakeWriterTest, APieceThatDoesNotFitIsDroppedWholeAndTheRestReachesTheFile) {
    juce::TimeSliceThread idleRecorder("idle recorder");
    std::vector<float> accepted;
    {
        auto writer = TakeWriter::create(file_, 44100.0, idleRecorder);
        ASSERT_NE(writer, nullptr);
        int piece = 0;
        auto write = [&](int count) {
            std::vector<float> samples(static_cast<size_t>(count), static_cast<float>(++piece) / 8.0f);
            const bool taken = writer->write(samples.data(), count);
            if (taken) accepted.insert(accepted.end(), samples.begin(), samples.end());
            return taken;
        };
        // Piece p holds p / 8, and piece also counts refused calls, so the accepted values are
        // 0.125 to 0.5 and 0.75. Four pieces of 16383 fill 65532 of 65535 places, so 4 more
        // samples are refused whole, 3 fit exactly, and 1 more is refused.
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(write(16383));  // 65532 samples, up to 0.5
        EXPECT_FALSE(write(4));
        EXPECT_TRUE(write(3));  // 65535: the buffer is full
        EXPECT_FALSE(write(1));
    }

    double rate = 0.0;
    const std::vector<float> written = test::readWavChannel(file_, rate);
    EXPECT_EQ(rate, 44100.0);
    ASSERT_EQ(written.size(), 65535u);
    // The file holds exactly the accepted samples, in order, each within one 24-bit step.
    for (size_t i = 0; i < written.size(); ++i) ASSERT_NEAR(written[i], accepted[i], kQuantum) << i;
}

TEST_F(TakeWriterTest, EverySampleIsTheNearest24BitValueClippedToFullScale) {
    juce::TimeSliceThread recorder("recorder");
    recorder.startThread();
    std::vector<int> expected;
    {
        auto writer = TakeWriter::create(file_, 48000.0, recorder);
        ASSERT_NE(writer, nullptr);
        for (const auto& [sample, code] : test::pcm24Cases()) {
            EXPECT_TRUE(writer->write(&sample, 1));
            expected.push_back(code);
        }
    }
    // The writer closes at the end of the inner scope, before the thread stops and the file is
    // read.
    recorder.stopThread(2000);
    EXPECT_EQ(test::read24BitCodes(file_), expected);
}

}  // namespace
}  // namespace vmp
