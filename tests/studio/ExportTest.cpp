/*
 * Tests the export path: exportTarget maps a chosen name to the file that will be written,
 * writeExport writes a float take as WAV, FLAC or MP3 by that file's extension and returns a
 * result with a message and a warning title, and suggestedExportFile proposes a name. The fixture
 * gives each test a fresh temporary folder and a short constant take. The tests check written
 * 24-bit codes, sample rates, each file's leading bytes, exact messages, and that a failure leaves
 * nothing behind. Where the system cannot encode MP3, the MP3 cases expect the encoder's failure
 * instead.
 */
#include "studio/Export.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

#include "platform/Mp3Encoder.h"
#include "tests/support/Pcm24Cases.h"
#ifdef _WIN32
#include "tests/platform/windows/UnderWine.h"
#endif

namespace vmp {
namespace {

// Wine has no MP3 encoder; there an MP3 export ends in the encoder's failure.
bool systemEncodesMp3() {
#ifdef _WIN32
    // Under Wine the MP3 cases take the failure branch instead of expecting a file.
    return !test::runningUnderWine();
#else
    return true;
#endif
}

// The code is the system's own (errno, HRESULT); the platform tests check it.
bool isMp3Failure(const juce::String& message) {
    // Any system code is accepted, but the text built from code 0 is excluded, so a message
    // carrying a zero code does not count as the encoder's failure.
    return message.startsWith("MP3-Export fehlgeschlagen (Fehlercode 0x") && message != mp3FailureText(0);
}

class Export : public ::testing::Test {
  protected:
    // createTempFile only picks an unused name; the folder exists once createDirectory succeeds,
    // and the test stops there if it does not.
    void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder = juce::File::createTempFile("vmp-export");
    // 4800 samples at 0.25, a tenth of a second at the 48 kHz the tests export at.
    std::vector<float> take = std::vector<float>(4800, 0.25f);
};

// The file's format by its first bytes, whatever its name says.
juce::String formatOf(const juce::File& file) {
    juce::MemoryBlock head;
    file.createInputStream()->readIntoMemoryBlock(head, 4);
    const auto* bytes = static_cast<const unsigned char*>(head.getData());
    // A file shorter than four bytes gives an empty format, so it never matches a case's format
    // and no byte past the read is used.
    if (head.getSize() < 4) return {};
    if (head.toString() == "RIFF") return "wav";
    if (head.toString() == "fLaC") return "flac";
    // An MPEG audio frame starts with the sync pattern: 0xFF followed by a byte whose top three
    // bits are set.
    if (bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0) return "mp3";
    return {};
}

// The inputs and their expected 24-bit codes come in pairs from pcm24Cases, so one take checks
// every pair at once, once per container.
TEST_F(Export, WavAndFlacHoldEverySampleAtTheNearest24BitValue) {
    const auto cases = test::pcm24Cases();
    std::vector<float> input;
    std::vector<int> expected;
    for (const auto& [sample, code] : cases) {
        input.push_back(sample);
        expected.push_back(code);
    }
    // The two formats use different rates, so the reader's sampleRate check would catch an export
    // that ignores the rate it is given.
    for (const auto& [name, rate] : {std::pair{"take.wav", 44100.0}, std::pair{"take.flac", 96000.0}}) {
        const ExportResult result = writeExport(input, rate, folder.getChildFile(name));
        ASSERT_FALSE(result.failed()) << name << ": " << result.message;
        EXPECT_EQ(test::read24BitCodes(result.file), expected) << name;
        juce::AudioFormatManager formats;
        // Without registerBasicFormats the manager would have no reader for either file and the
        // null check would fail.
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(result.file));
        ASSERT_NE(reader, nullptr) << name;
        EXPECT_EQ(reader->sampleRate, rate) << name;
    }
}

TEST_F(Export, TheExtensionChoosesTheFormatAndOtherNamesBecomeWav) {
    struct Case {
        const char* chosen;
        const char* written;
        const char* format;
    };
    // The extension decides case-insensitively; a missing or unknown one is replaced by .wav, and
    // in "Stimme.mp3.txt" only the last extension counts.
    const Case cases[] = {
        {"Stimme", "Stimme.wav", "wav"},
        {"Stimme.ogg", "Stimme.wav", "wav"},
        {"Stimme.WAV", "Stimme.WAV", "wav"},
        {"Stimme.FLAC", "Stimme.FLAC", "flac"},
        {"Stimme.flac", "Stimme.flac", "flac"},
        {"Stimme.Mp3", "Stimme.Mp3", "mp3"},
        {"Stimme.mp3.txt", "Stimme.mp3.wav", "wav"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each case writes into its own numbered subfolder, so a count of one child proves exactly
        // one file was written and no temporary file was left.
        const juce::File caseFolder = folder.getChildFile(juce::String(i));
        ASSERT_TRUE(caseFolder.createDirectory());
        const juce::File expected = caseFolder.getChildFile(c.written);
        EXPECT_EQ(exportTarget(caseFolder.getChildFile(c.chosen)), expected) << c.chosen;

        const ExportResult result = writeExport(take, 48000.0, caseFolder.getChildFile(c.chosen));
        // Without an encoder the case only checks the failure text and that the subfolder stayed
        // empty.
        if (juce::String(c.format) == "mp3" && !systemEncodesMp3()) {
            EXPECT_TRUE(isMp3Failure(result.message)) << result.message;
            EXPECT_EQ(caseFolder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
            continue;
        }
        EXPECT_FALSE(result.failed()) << c.chosen << ": " << result.message;
        EXPECT_EQ(result.file, expected) << c.chosen;
        const juce::String prefix =
            juce::String(c.format) == "mp3" ? "Exportiert (MP3, 192 kbit/s): " : "Exportiert: ";
        EXPECT_EQ(result.message, prefix + expected.getFullPathName());
        EXPECT_EQ(caseFolder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1) << c.chosen;
        EXPECT_EQ(formatOf(expected), c.format) << c.chosen;
    }

    // A default juce::File gives a result that is not failed and carries an empty message.
    const ExportResult cancelled = writeExport(take, 48000.0, juce::File());
    EXPECT_FALSE(cancelled.failed());
    EXPECT_EQ(cancelled.message, "");
}

// Covers empty takes, a target in folders that do not exist, and a target name taken by a
// non-empty folder; the warning title names MP3 only for .mp3 targets.
TEST_F(Export, FailuresGiveTheWarningAndLeaveNoFile) {
    // A folder of the chosen name that holds something cannot be replaced.
    const juce::File taken = folder.getChildFile("taken.wav");
    ASSERT_TRUE(taken.getChildFile("kept.txt").create());
    const juce::String failed = "Export fehlgeschlagen.";
    struct Case {
        std::vector<float> samples;
        juce::File chosen;
        juce::String title;
        juce::String message;  // empty: the MP3 failure with the system's code
    };
    const Case cases[] = {
        {{}, folder.getChildFile("empty.wav"), "Export", "Keine Audiodaten."},
        {{}, folder.getChildFile("empty.flac"), "Export", "Keine Audiodaten."},
        {{}, folder.getChildFile("empty.mp3"), "MP3-Export", "Keine Audiodaten."},
        {take, folder.getChildFile("no/such/take.wav"), "Export", failed},
        {take, folder.getChildFile("no/such/take.flac"), "Export", failed},
        {take, folder.getChildFile("no/such/take.mp3"), "MP3-Export", {}},
        {take, taken, "Export", failed},
    };
    for (const Case& c : cases) {
        const ExportResult result = writeExport(c.samples, 48000.0, c.chosen);
        EXPECT_EQ(result.warningTitle, c.title) << c.chosen.getFullPathName();
        if (c.message.isEmpty())
            EXPECT_TRUE(isMp3Failure(result.message)) << result.message;
        else
            EXPECT_EQ(result.message, c.message) << c.chosen.getFullPathName();
        EXPECT_FALSE(c.chosen.existsAsFile()) << c.chosen.getFullPathName();
        // The only child allowed is the taken.wav folder made above; a leftover partial or
        // temporary file from any case would raise the count.
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1)
            << c.chosen.getFullPathName();
    }
}

// The suggestion takes the processed file's name plus "_export" and places it in the recordings
// folder, ignoring the processed file's own folder.
TEST(ExportName, IsOfferedInTheRecordingsFolderAfterTheProcessedFile) {
    const juce::File recordings("/home/tester/Documents/Velmora Pro Aufnahmen");
    const juce::File processed("/elsewhere/Aufnahme_2025-03-03_14-05-09_bearbeitet.wav");
    EXPECT_EQ(suggestedExportFile(recordings, processed),
              recordings.getChildFile("Aufnahme_2025-03-03_14-05-09_bearbeitet_export.wav"));
}

}  // namespace
}  // namespace vmp
