#include "engine/RecordingTakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/TemporaryPath.h"
#include "tests/support/TestTones.h"

namespace vmp {
namespace {

// One step of a 24-bit sample.
constexpr float kQuantum = 1.0f / 8388608.0f;
constexpr int kPiece = 480;

// A file whose writes block while the disk is "busy": a real stream to a real
// file that simply stops moving for a while, as a slow or sleeping disk does.
class StallingFileStream : public juce::OutputStream {
  public:
    StallingFileStream(const juce::File& file, juce::WaitableEvent& diskFree)
        : file_(file), diskFree_(diskFree) {}

    bool write(const void* data, size_t bytes) override {
        diskFree_.wait(-1);
        return file_.write(data, bytes);
    }
    void flush() override { file_.flush(); }
    juce::int64 getPosition() override { return file_.getPosition(); }
    bool setPosition(juce::int64 position) override { return file_.setPosition(position); }

  private:
    juce::FileOutputStream file_;
    juce::WaitableEvent& diskFree_;
};

class RecordingTakesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        diskFree_.signal();
        // Each take on its own recorder thread, so the raw take keeps
        // draining while the processed take's disk stalls.
        rawRecorder_.startThread();
        processedRecorder_.startThread();
        takes_ = std::make_unique<RecordingTakes>(
            TakeWriter::create(rawFile_, 48000.0, rawRecorder_),
            TakeWriter::create(std::make_unique<StallingFileStream>(processedFile_, diskFree_), 48000.0,
                               processedRecorder_));
    }

    void TearDown() override {
        diskFree_.signal();
        takes_.reset();
        rawFile_.deleteFile();
        processedFile_.deleteFile();
    }

    // Pieces at about twice a device's pace; piece k holds k / 1024 in the
    // raw take and its negative in the processed one.
    void feed(int pieces) {
        std::vector<float> raw(kPiece);
        std::vector<float> processed(kPiece);
        for (int i = 0; i < pieces; ++i) {
            const float value = static_cast<float>(++piece_) / 1024.0f;
            std::fill(raw.begin(), raw.end(), value);
            std::fill(processed.begin(), processed.end(), -value);
            if (takes_->write(raw.data(), processed.data(), kPiece))
                written_.push_back(value);
            else
                ++dropped_;
            juce::Thread::sleep(5);
        }
    }

    // Every piece that write accepted, in order, and nothing else.
    void expectTakeHolds(const juce::File& file, float sign) {
        double rate = 0.0;
        const std::vector<float> take = test::readWavChannel(file, rate);
        ASSERT_EQ(take.size(), written_.size() * kPiece) << file.getFileName();
        for (size_t i = 0; i < take.size(); ++i)
            ASSERT_NEAR(take[i], sign * written_[i / kPiece], kQuantum) << file.getFileName() << " " << i;
    }

    juce::File rawFile_ = test::uniqueTemporaryPath("vmp-take-raw", ".wav");
    juce::File processedFile_ = test::uniqueTemporaryPath("vmp-take-processed", ".wav");
    juce::WaitableEvent diskFree_{true};
    juce::TimeSliceThread rawRecorder_{"raw recorder"};
    juce::TimeSliceThread processedRecorder_{"processed recorder"};
    std::unique_ptr<RecordingTakes> takes_;
    int piece_ = 0;
    std::vector<float> written_;
    int dropped_ = 0;
};

TEST_F(RecordingTakesTest, APieceGoesIntoBothTakesOrNeitherWhileTheDiskStalls) {
    feed(40);
    EXPECT_EQ(dropped_, 0);
    // Three seconds of pieces against a buffer of about 1.4 s.
    diskFree_.reset();
    feed(300);
    EXPECT_GT(dropped_, 100);
    diskFree_.signal();
    feed(40);
    EXPECT_EQ(written_.size() + static_cast<size_t>(dropped_), 380u);
    EXPECT_EQ(written_.back(), 380.0f / 1024.0f);
    takes_.reset();

    expectTakeHolds(rawFile_, 1.0f);
    expectTakeHolds(processedFile_, -1.0f);
}

}  // namespace
}  // namespace vmp
