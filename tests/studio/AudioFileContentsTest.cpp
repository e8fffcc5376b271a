#include "studio/AudioFileContents.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/TemporaryPath.h"
#include "tests/support/TestTones.h"

namespace vmp {
namespace {

constexpr double kRate = 48000.0;
constexpr int kFrames = 9 * 48000;

std::vector<float> counting(int count) {
    std::vector<float> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) samples[static_cast<size_t>(i)] = static_cast<float>(i % 1000) * 1e-4f;
    return samples;
}

void cutTo(const juce::File& file, juce::int64 bytes) {
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(out.setPosition(bytes));
    ASSERT_TRUE(out.truncate().wasOk());
}

class AudioFileContentsTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder_.createDirectory()); }
    void TearDown() override { folder_.deleteRecursively(); }

    juce::File folder_ = test::uniqueTemporaryPath("vmp-audiofile");
};

// 32-bit float mono, so each frame is 4 bytes after the header.
TEST_F(AudioFileContentsTest, AWavCutShortKeepsOnlyTheFramesReallyThere) {
    const auto samples = counting(kFrames);
    const auto wav = folder_.getChildFile("take.wav");
    ASSERT_TRUE(test::writeMonoWav(wav, samples, kRate));
    const juce::int64 header = wav.getSize() - 4 * static_cast<juce::int64>(kFrames);
    ASSERT_GT(header, 0);
    juce::MemoryBlock whole;
    ASSERT_TRUE(wav.loadFileAsData(whole));

    struct Case {
        const char* name;
        juce::int64 bytes;  // the file's length after the cut; -1 keeps it whole
        int channels, frames;
        bool truncated;
    };
    const Case cases[] = {
        {"whole", -1, 1, kFrames, false},
        {"cut after 1000 frames and half a frame", header + 4 * 1000 + 2, 1, 1000, true},
        {"cut one byte short", header + 4 * static_cast<juce::int64>(kFrames) - 1, 1, kFrames - 1, true},
        {"the header and 25 frames of a 9-second file", header + 100, 1, 25, true},
        {"cut inside the header: no frames at all", header - 8, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(wav.replaceWithData(whole.getData(), whole.getSize()));
        if (c.bytes >= 0) cutTo(wav, c.bytes);
        const AudioFileContents contents = readAudioFile(wav, 2);
        EXPECT_EQ(contents.truncated, c.truncated);
        ASSERT_EQ(contents.channels.getNumChannels(), c.channels);
        ASSERT_EQ(contents.channels.getNumSamples(), c.frames);
        if (c.channels == 0) continue;
        EXPECT_EQ(contents.sampleRate, kRate);
        const float* read = contents.channels.getReadPointer(0);
        EXPECT_TRUE(std::equal(read, read + c.frames, samples.begin())) << "the frames kept are the file's";
    }
}

TEST_F(AudioFileContentsTest, CompleteFlacAndUnreadableFilesAreNeitherCutNorInvented) {
    const auto samples = counting(48000);
    const auto flac = folder_.getChildFile("take.flac");
    {
        juce::FlacAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(flac.createOutputStream().release(), kRate, 1, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        const float* channels[] = {samples.data()};
        ASSERT_TRUE(writer->writeFromFloatArrays(channels, 1, static_cast<int>(samples.size())));
    }
    const AudioFileContents read = readAudioFile(flac, 2);
    EXPECT_FALSE(read.truncated);
    EXPECT_EQ(read.channels.getNumSamples(), 48000);

    const auto text = folder_.getChildFile("notes.wav");
    ASSERT_TRUE(text.replaceWithText("not audio"));
    const AudioFileContents none = readAudioFile(text, 2);
    EXPECT_EQ(none.channels.getNumChannels(), 0);
    EXPECT_EQ(readAudioFile(folder_.getChildFile("missing.wav"), 2).channels.getNumChannels(), 0);
}

}  // namespace
}  // namespace vmp
