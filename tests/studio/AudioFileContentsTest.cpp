#include "studio/AudioFileContents.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <functional>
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

// A second of counting samples, then a second of digital silence: the end of
// a compressed file that really is silent must survive.
std::vector<float> soundThenSilence() {
    auto samples = counting(48000);
    samples.resize(96000, 0.0f);
    return samples;
}

void writeCompressed(juce::AudioFormat& format, const juce::File& file, const std::vector<float>& samples) {
    ASSERT_TRUE(file.deleteFile());  // an output stream would append
    std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
        file.createOutputStream().release(), kRate, 1, 24, {}, format.getQualityOptions().size() - 1));
    ASSERT_NE(writer, nullptr);
    const float* channels[] = {samples.data()};
    ASSERT_TRUE(writer->writeFromFloatArrays(channels, 1, static_cast<int>(samples.size())));
}

// The 36-bit total sample count ends the first 64-bit word after STREAMINFO's
// block sizes and frame sizes.
void promiseFlacFrames(const juce::File& flac, juce::uint64 frames) {
    juce::MemoryBlock bytes;
    ASSERT_TRUE(flac.loadFileAsData(bytes));
    ASSERT_GT(bytes.getSize(), 26u);
    auto* data = static_cast<juce::uint8*>(bytes.getData());
    juce::uint64 word = 0;
    for (int i = 18; i < 26; ++i) word = (word << 8) | data[i];
    word = (word & ~((juce::uint64(1) << 36) - 1)) | frames;
    for (int i = 25; i >= 18; --i, word >>= 8) data[i] = static_cast<juce::uint8>(word & 0xff);
    ASSERT_TRUE(flac.replaceWithData(bytes.getData(), bytes.getSize()));
}

TEST_F(AudioFileContentsTest, CompressedFilesKeepTheirRealEndAndNeverInventTheRest) {
    const auto samples = soundThenSilence();
    const int whole = static_cast<int>(samples.size());
    juce::FlacAudioFormat flacFormat;
    juce::OggVorbisAudioFormat oggFormat;
    struct Case {
        const char* name;
        juce::AudioFormat* format;
        const char* file;
        std::function<void(const juce::File&)> damage;
        int minFrames, maxFrames;  // of the 96000 written
        bool truncated;
    };
    const Case cases[] = {
        {"complete FLAC ending in silence", &flacFormat, "take.flac", nullptr, whole, whole, false},
        {"complete Ogg ending in silence", &oggFormat, "take.ogg", nullptr, whole, whole, false},
        // Once found by fuzzing: the framework allocated all promised frames.
        {"FLAC promising 68 billion frames", &flacFormat, "take.flac",
         [](const juce::File& f) { promiseFlacFrames(f, (juce::uint64(1) << 36) - 1); }, whole - 8192, whole, true},
        {"FLAC promising an hour", &flacFormat, "take.flac",
         [](const juce::File& f) { promiseFlacFrames(f, 3600 * 48000); }, whole - 8192, whole, true},
        {"FLAC cut after half its bytes", &flacFormat, "take.flac",
         [](const juce::File& f) { cutTo(f, f.getSize() / 2); }, 1000, 48000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder_.getChildFile(c.file);
        writeCompressed(*c.format, file, samples);
        if (c.damage) c.damage(file);
        const AudioFileContents contents = readAudioFile(file, 2);
        EXPECT_EQ(contents.truncated, c.truncated);
        ASSERT_EQ(contents.channels.getNumChannels(), 1);
        const int frames = contents.channels.getNumSamples();
        EXPECT_GE(frames, c.minFrames);
        EXPECT_LE(frames, c.maxFrames);
        EXPECT_EQ(contents.sampleRate, kRate);
        if (c.format != &flacFormat) continue;
        // Lossless: every frame kept is the one written (24-bit steps).
        const float* read = contents.channels.getReadPointer(0);
        for (int i = 0; i < std::min(frames, whole); ++i) ASSERT_NEAR(read[i], samples[static_cast<size_t>(i)], 1e-6f) << i;
    }
}

// Found by fuzzing: a header block too short for what it claims to be stops
// the FLAC decoder for good, without reading or asking past the end again,
// and the reader filled the promised ten minutes with silence, which took
// seconds and then gave them as the file's sound.
TEST_F(AudioFileContentsTest, AFlacStoppedInItsHeaderHasNoSoundAndIsReadAtOnce) {
    const auto flac = folder_.getChildFile("header.flac");
    juce::FlacAudioFormat format;
    writeCompressed(format, flac, soundThenSilence());
    promiseFlacFrames(flac, 600 * 48000);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(flac.loadFileAsData(bytes));
    constexpr size_t kStreamInfoEnd = 4 + 4 + 34;
    bytes.setSize(kStreamInfoEnd);
    bytes[4] = static_cast<char>(bytes[4] & 0x7f);  // more header blocks follow
    const unsigned char shortApplicationBlock[] = {0x02, 0, 0, 0, 0, 0, 0, 0x3d};
    bytes.append(shortApplicationBlock, sizeof(shortApplicationBlock));
    ASSERT_TRUE(flac.replaceWithData(bytes.getData(), bytes.getSize()));

    EXPECT_EQ(readAudioFile(flac, 2).channels.getNumSamples(), 0);
}

TEST_F(AudioFileContentsTest, UnreadableFilesGiveNoChannels) {
    const auto text = folder_.getChildFile("notes.wav");
    ASSERT_TRUE(text.replaceWithText("not audio"));
    EXPECT_EQ(readAudioFile(text, 2).channels.getNumChannels(), 0);
    EXPECT_EQ(readAudioFile(folder_.getChildFile("missing.wav"), 2).channels.getNumChannels(), 0);

    // Once found by fuzzing: 0x8001 channels, a negative count to the
    // framework, made it allocate a buffer of a negative size.
    const auto wav = folder_.getChildFile("channels.wav");
    ASSERT_TRUE(test::writeMonoWav(wav, counting(100), kRate));
    juce::MemoryBlock bytes;
    ASSERT_TRUE(wav.loadFileAsData(bytes));
    const char* data = static_cast<const char*>(bytes.getData());
    const char tag[] = "fmt ";
    const char* format = std::search(data, data + bytes.getSize(), tag, tag + 4);
    ASSERT_LT(format, data + bytes.getSize());
    const size_t count = static_cast<size_t>(format - data) + 10;  // after the chunk's size and format tag
    ASSERT_EQ(bytes[count], 1);
    bytes[count + 1] = static_cast<char>(0x80);
    ASSERT_TRUE(wav.replaceWithData(bytes.getData(), bytes.getSize()));
    EXPECT_EQ(readAudioFile(wav, 2).channels.getNumChannels(), 0);
}

}  // namespace
}  // namespace vmp
