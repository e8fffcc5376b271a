/*
 * Tests the MP3 export on Windows: first the pure helpers that pick an encoder output type and
 * split samples into timed chunks, then encodeMp3 itself, writing into a temporary folder. Each
 * export test writes one second of tone per rate. It accepts either a real encode or, under Wine,
 * the failure code of the first call with the old file left in place. The export cases also check
 * that no extra file stays behind.
 */
#include "platform/Mp3Encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "UnderWine.h"
#include "platform/windows/MediaFoundationMp3.h"
#include "tests/support/TemporaryPath.h"

namespace vmp {
namespace {

// Only mono entries whose rate equals the one asked for count, and their third field is measured
// against 24000, which is 192 kbit/s in bytes. At 44100 and 32000 an exact 24000 exists, and at
// 22050 no entry has the rate.
TEST(MediaFoundationMp3, OutputTypeIsTheMonoOneAtTheRateNearest192kbit) {
    const std::vector<Mp3OutputType> types{
        {48000, 2, 24000}, {48000, 1, 16000}, {44100, 1, 24000}, {48000, 1, 28000},
        {48000, 1, 20000}, {48000, 1, 40000}, {32000, 1, 24000}, {32000, 1, 20000}};
    struct Case {
        int rate;
        int expected;
    };
    // 48 kHz: 28000 and 20000 are equally near, the first listed wins.
    for (const Case& c : {Case{48000, 3}, Case{44100, 2}, Case{32000, 6}, Case{22050, -1}})
        EXPECT_EQ(nearestMp3OutputType(types, c.rate), c.expected) << c.rate;
    EXPECT_EQ(nearestMp3OutputType({}, 48000), -1);
    // The stereo entry has the rate but is not mono, and the zero entry has neither, so nothing
    // qualifies, just as with the empty list above.
    EXPECT_EQ(nearestMp3OutputType({{48000, 2, 24000}, {0, 0, 0}}, 48000), -1);
}

TEST(MediaFoundationMp3, ChunksOf100msWithTimesIn100nsUnits) {
    // At 48 kHz a chunk is 4800 samples, and 4800 / 48000 s is 1000000 units of 100 ns.
    const auto second = mp3Chunks(48000, 48000);
    ASSERT_EQ(second.size(), 10u);
    for (size_t i = 0; i < second.size(); ++i)
        EXPECT_EQ(second[i], (Mp3Chunk{i * 4800, 4800, static_cast<std::int64_t>(i) * 1000000, 1000000}));

    // The last chunk is shorter; times are integer divisions of the samples before.
    const auto odd = mp3Chunks(4410 * 2 + 7, 44100);
    // The 8827 samples at 44100 split into 4410, 4410 and 7. The third chunk starts at 8820 * 10^7
    // / 44100 = 2000000 and lasts 7 * 10^7 / 44100 = 1587.3, which is cut to 1587.
    ASSERT_EQ(odd.size(), 3u);
    EXPECT_EQ(odd[2], (Mp3Chunk{8820, 7, 2000000, 1587}));
    const auto few = mp3Chunks(1, 32000);
    ASSERT_EQ(few.size(), 1u);
    // One sample at 32 kHz lasts 10^7 / 32000 = 312.5, which is cut to 312.
    EXPECT_EQ(few[0], (Mp3Chunk{0, 1, 0, 312}));
    // Zero samples give no chunks at all.
    EXPECT_TRUE(mp3Chunks(0, 48000).empty());
}

class MediaFoundationExport : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // One second of a 1 kHz sine at half amplitude, so the sample count equals the rate.
    static std::vector<float> tone(double rate) {
        std::vector<float> samples(static_cast<size_t>(rate));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * static_cast<float>(std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 *
                                                             static_cast<double>(i) / rate));
        return samples;
    }

    juce::File folder = test::uniqueTemporaryPath("vmp-mf-mp3");
};

TEST_F(MediaFoundationExport, NoSamplesIsNoAudioData) {
    const float sample = 0.0f;
    // With zero samples the export returns its no-data text before any file is made.
    EXPECT_EQ(encodeMp3(&sample, 0, 48000.0, folder.getChildFile("empty.mp3")), kNoAudioDataText);
    EXPECT_FALSE(folder.getChildFile("empty.mp3").exists());
}

// Windows encodes. Wine 8 starts Media Foundation, but its sink writer cannot
// be made for a file name (E_INVALIDARG) and it has no list of encoder output
// types at all: there the export fails at its first call and an existing file stays.
TEST_F(MediaFoundationExport, EncodesATakeOrReportsTheFailingCallsCode) {
    for (const double rate : {48000.0, 44100.0, 96000.0}) {
        const auto samples = tone(rate);
        const auto file = folder.getChildFile("take" + juce::String(static_cast<int>(rate)) + ".mp3");
        // An existing file is written first, so that a failed export can be seen to leave it
        // untouched.
        ASSERT_TRUE(file.replaceWithText("previous export"));
        const auto result = encodeMp3(samples.data(), static_cast<int>(samples.size()), rate, file);
        if (test::runningUnderWine()) {
            EXPECT_EQ(result, mp3FailureText(0x80070057u)) << rate;
            EXPECT_EQ(file.loadFileAsString(), "previous export") << rate;
        } else {
            EXPECT_EQ(result, "") << rate;
            // 1 s at 192 kbit/s, give or take the encoder's frames.
            EXPECT_NEAR(static_cast<double>(file.getSize()), 24000.0, 3000.0) << rate;
        }
        // Only the target itself may remain in the folder after each rate.
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1) << "no temporary file is left";
        file.deleteFile();
    }
}

TEST_F(MediaFoundationExport, ARateOutsideTheUsableRangeIsAnInvalidArgument) {
    const auto samples = tone(48000.0);
    // Zero, negative, 999, NaN and infinite rates all give the code that Wine also gives, and no
    // file is made.
    for (const double rate : {0.0, -48000.0, 999.0, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()}) {
        const auto file = folder.getChildFile("take.mp3");
        EXPECT_EQ(encodeMp3(samples.data(), static_cast<int>(samples.size()), rate, file),
                  mp3FailureText(0x80070057u))
            << rate;
        EXPECT_FALSE(file.exists()) << rate;
    }
}

TEST_F(MediaFoundationExport, AFolderThatDoesNotExistGivesTheCode) {
    const auto samples = tone(48000.0);
    const auto result = encodeMp3(samples.data(), static_cast<int>(samples.size()), 48000.0,
                                  folder.getChildFile("missing").getChildFile("take.mp3"));
    // The missing folder gives some nonzero code, shown in hex in the failure text, so only the
    // start of the text is compared.
    EXPECT_TRUE(result.startsWith("MP3-Export fehlgeschlagen (Fehlercode 0x")) << result;
    EXPECT_NE(result, mp3FailureText(0));
}

}  // namespace
}  // namespace vmp
