/*
 * Tests the MP3 export. makeMp3Input() turns float samples into 16-bit integers at a rate the
 * encoder takes, mp3FailureText() formats error codes, and encodeMp3() writes a file that an
 * independent decoder plays back as the same tone. Rates of 48000, 44100 and 32000 pass through,
 * and other rates are resampled to 48000 by linear interpolation. Every failure must return a
 * German message and leave no file behind. The fixture's temporary folder is only a path until a
 * test creates it, and TearDown removes it with its contents.
 */
#include "platform/Mp3Encoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/support/FfmpegDecode.h"
#include "tests/support/TestTones.h"

namespace vmp {
namespace {

class Mp3Encoder : public ::testing::Test {
  protected:
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile("vmp-mp3");
};

TEST(Mp3Input, KeepsMp3RatesAndConvertsOthersTo48kByLinearInterpolation) {
    struct Case {
        double rate;
        int count;
        int expectedRate;
        size_t expectedCount;
    };
    // 44099.6 is rounded to 44100 and kept. For 36000 Hz, 300 samples give 300 × 48000 / 36000 =
    // 400. For 192000 Hz, 10 samples give 2.5, of which 2 are produced.
    for (const Case& c :
         {Case{48000.0, 480, 48000, 480}, Case{44100.0, 441, 44100, 441}, Case{32000.0, 320, 32000, 320},
          Case{44099.6, 441, 44100, 441}, Case{96000.0, 960, 48000, 480}, Case{24000.0, 240, 48000, 480},
          Case{36000.0, 300, 48000, 400}, Case{192000.0, 10, 48000, 2}}) {
        // On a ramp the interpolation is exact; past the last sample it holds it.
        std::vector<float> ramp(static_cast<size_t>(c.count));
        for (size_t k = 0; k < ramp.size(); ++k)
            ramp[k] = static_cast<float>(k) / static_cast<float>(c.count);
        const Mp3Input input = makeMp3Input(ramp.data(), c.count, c.rate);
        EXPECT_EQ(input.sampleRate, c.expectedRate) << c.rate;
        ASSERT_EQ(input.samples.size(), c.expectedCount) << c.rate;
        // A resampled input advances rate/48000 input samples per output sample, for example 0.5
        // at 24000 Hz and 2 at 96000 Hz. A kept rate steps by one.
        const double step = c.expectedRate == 48000 && c.rate != 48000.0 ? c.rate / 48000.0 : 1.0;
        for (size_t i = 0; i < input.samples.size(); ++i) {
            // Positions past the last input sample hold it. At 24000 Hz, output 479 would sit at
            // 239.5 and is held at 239.
            const double position = std::min(static_cast<double>(i) * step, c.count - 1.0);
            // The ramp at that position scaled by 32767. The 0.5001 tolerance covers rounding to
            // whole integers.
            EXPECT_NEAR(input.samples[i], position / c.count * 32767.0, 0.5001) << c.rate << " at " << i;
        }
    }
}

TEST(Mp3Input, ClampsAndRoundsHalvesAwayFromZero) {
    // Values beyond ±1 clamp to ±32767, never to -32768. 0.5 × 32767 = 16383.5 rounds away from
    // zero to 16384, and 0.25 × 32767 = 8191.75 rounds to 8192.
    const std::vector<float> samples{1.5f, -1.5f, 1.0f, -1.0f, 0.5f, -0.5f, 0.25f, 1e-5f, -1e-5f};
    const std::vector<std::int16_t> expected{32767, -32767, 32767, -32767, 16384, -16384, 8192, 0, 0};
    EXPECT_EQ(makeMp3Input(samples.data(), static_cast<int>(samples.size()), 48000.0).samples, expected);
}

TEST(Mp3Input, FailureTextCarriesTheCodeAsEightUpperCaseHexDigits) {
    // The code is printed as 0x and eight zero-padded upper-case hex digits, so -1 shows as eight
    // F digits.
    EXPECT_EQ(mp3FailureText(2), "MP3-Export fehlgeschlagen (Fehlercode 0x00000002).");
    EXPECT_EQ(mp3FailureText(0xC00D36B4u), "MP3-Export fehlgeschlagen (Fehlercode 0xC00D36B4).");
    EXPECT_EQ(mp3FailureText(static_cast<std::uint32_t>(-1)),
              "MP3-Export fehlgeschlagen (Fehlercode 0xFFFFFFFF).");
}

// What another decoder makes of the file: mono at the expected rate and bit
// rate, the tone at its pitch and level, as long as the input.
TEST_F(Mp3Encoder, AnIndependentDecoderPlaysTheToneAtItsRateAndLength) {
    ASSERT_TRUE(folder.createDirectory());
    // The decoded length may exceed the input by up to two 1152-sample frames plus this encoder
    // delay.
    constexpr int kFrame = 1152, kEncoderDelay = 576 + 529;
    const std::pair<double, int> rates[] = {
        {44100.0, 44100}, {48000.0, 48000}, {32000.0, 32000}, {96000.0, 48000}, {22050.0, 48000}};
    for (const auto& [rate, expectedRate] : rates) {
        // rate samples make one second at every input rate.
        std::vector<float> tone(static_cast<size_t>(rate));  // one second
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] =
                0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(i) / rate));
        const juce::File file = folder.getChildFile("tone" + juce::String(rate) + ".mp3");
        ASSERT_EQ(encodeMp3(tone.data(), static_cast<int>(tone.size()), rate, file), "") << rate;

        const auto decoded = test::decodeWithFfmpeg(file);
        ASSERT_TRUE(decoded) << rate;
        EXPECT_EQ(decoded->sampleRate, expectedRate) << rate;
        EXPECT_EQ(decoded->channels, 1) << rate;
        EXPECT_EQ(decoded->bitRate, 192000) << rate;
        // The one second should come back as close to expectedRate samples, within the padding
        // allowed above.
        EXPECT_NEAR(static_cast<double>(decoded->samples.size()), expectedRate, 2 * kFrame + kEncoderDelay)
            << rate;
        const auto measured =
            test::measureTone(decoded->samples.data(), decoded->samples.size(), expectedRate);
        EXPECT_NEAR(measured.frequency, 1000.0, 1.0) << rate;
        EXPECT_NEAR(measured.rms, 0.5 / std::sqrt(2.0), 0.02) << rate;
    }
    // Five rates leave five files and nothing else in the folder.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 5);
}

// The folder named taken.mp3 stands in the way of one case and must survive every case.
TEST_F(Mp3Encoder, FailuresSayWhyAndLeaveNoFile) {
    ASSERT_TRUE(folder.createDirectory());
    const juce::File taken = folder.getChildFile("taken.mp3");
    ASSERT_TRUE(taken.createDirectory());
    const std::vector<float> samples(4800, 0.25f);
    struct Case {
        int count;
        double rate;
        juce::File file;
        juce::String message;
    };
    const juce::String invalid = "MP3-Export fehlgeschlagen (Fehlercode 0x00000016).";  // EINVAL
    // A count of zero or below gives a plain message instead of a code. A missing parent folder
    // and a folder at the target path each give their own code. Rates of zero, below zero, NaN,
    // infinity, 999 and 768001 all give the same code.
    const Case cases[] = {
        {0, 48000.0, folder.getChildFile("empty.mp3"), "Keine Audiodaten."},
        {-1, 48000.0, folder.getChildFile("negative.mp3"), "Keine Audiodaten."},
        {4800, 48000.0, folder.getChildFile("no/such/folder.mp3"),
         "MP3-Export fehlgeschlagen (Fehlercode 0x00000002)."},
        {4800, 48000.0, taken, "MP3-Export fehlgeschlagen (Fehlercode 0x00000015)."},  // a folder: EISDIR
        {4800, 0.0, folder.getChildFile("no-rate.mp3"), invalid},
        {4800, -48000.0, folder.getChildFile("negative-rate.mp3"), invalid},
        {4800, std::numeric_limits<double>::quiet_NaN(), folder.getChildFile("nan-rate.mp3"), invalid},
        {4800, std::numeric_limits<double>::infinity(), folder.getChildFile("infinite-rate.mp3"), invalid},
        {4800, 999.0, folder.getChildFile("too-low-rate.mp3"), invalid},
        {4800, 768001.0, folder.getChildFile("too-high-rate.mp3"), invalid},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encodeMp3(samples.data(), c.count, c.rate, c.file), c.message) << c.file.getFullPathName();
        // After each case only the prepared folder exists, so no output file was written or left
        // behind.
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1)
            << c.file.getFullPathName();
        EXPECT_TRUE(taken.isDirectory());
    }
}

}  // namespace
}  // namespace vmp
