/*
 * Drives the command-line tool through its commands and checks exit codes, printed text and the
 * files left behind. Two paths are used: run calls runCli inside this process and keeps its two
 * streams apart, while runTool starts the built executable under env -i with a throwaway
 * configuration folder as HOME and XDG_CONFIG_HOME and merges both streams. Each fixture works in
 * a temporary folder that its TearDown deletes, and the bad-input tests count that folder's
 * entries afterwards to show that a refused command wrote nothing. Expected messages are held in
 * German, as the program stores them, and passed through english wherever the child process runs
 * without a German locale.
 */
#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cmath>
#include <sstream>

#include "chain/FactoryPresets.h"
#include "cli/AudioFiles.h"
#include "cli/BackupCommand.h"
#include "cli/CliCommands.h"
#include "cli/ExportCommand.h"
#include "i18n/Translation.h"
#include "presets/PresetFile.h"
#include "presets/PresetStore.h"
#include "presets/ShareCode.h"
#include "tests/calibration/CalibrationTakes.h"
#include "tests/support/TemporaryPath.h"

namespace vmp::cli {
namespace {

// Result of an in-process run: runCli's return value and the text written to each stream, kept
// apart so a test can require an empty out and an exact err.
struct CliRun {
    int exitCode;
    std::string out, err;
};

// Runs the command inside the test process, where messages come out in German (see english), and
// returns both streams as separate strings.
CliRun run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = runCli(args, out, err);
    return {code, out.str(), err.str()};
}

// Result of a child-process run; exitCode is -1 when the process could not start or did not
// finish, and output then holds the reason.
struct ToolRun {
    int exitCode;
    juce::String output;  // standard output and error together
};

// The tool as its own process with config as its configuration folder, so
// the real settings and presets are never touched. Its environment holds
// only these and the given variables: without a locale it speaks English,
// whatever the machine running the tests is set to.
ToolRun runTool(const juce::File& config, const juce::StringArray& args,
                const juce::StringArray& environment = {}) {
    // env -i starts from an empty environment, and HOME and XDG_CONFIG_HOME both point at config,
    // so any configuration path the tool derives from either lands inside it.
    juce::StringArray command{"env", "-i", "HOME=" + config.getFullPathName(),
                              "XDG_CONFIG_HOME=" + config.getFullPathName()};
    // A sanitizer build's settings (suppressions among them) reach the tool too.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const juce::String value = juce::SystemStats::getEnvironmentVariable(name, {});
        // Unset or empty variables are skipped, so an ordinary build passes none of them.
        if (value.isNotEmpty()) command.add(juce::String(name) + "=" + value);
    }
    // The caller's variables follow the defaults; env applies assignments in order, so a variable
    // named twice takes the later value.
    command.addArray(environment);
    // VMP_CLI_EXECUTABLE is a macro that names the built tool; everything after it is the tool's
    // own argument list.
    command.add(VMP_CLI_EXECUTABLE);
    command.addArray(args);
    juce::ChildProcess process;
    // A failed start comes back as exit code -1 with the whole command line, so the failing test
    // shows what was tried.
    if (!process.start(command)) return {-1, "cannot start " + command.joinIntoString(" ")};
    // readAllProcessOutput keeps reading until the child closes its output, so this returns only
    // once the tool has finished writing.
    const auto output = process.readAllProcessOutput();
    // The output ends before the process is reaped, and until then the exit code reads 0.
    if (!process.waitForProcessToFinish(10000)) return {-1, "still running after: " + output};
    // getExitCode returns an unsigned value; the cast lets it be compared with kExitOk and the
    // other exit constants.
    return {static_cast<int>(process.getExitCode()), output};
}

// A program message as the tool prints it when the system's language is not
// German. The test process itself stays German: its in-process runs expect
// the texts as the program holds them.
juce::String english(const juce::String& german) {
    // Expects the process to run in German and sets de again afterwards, whatever language was
    // active before the call.
    setLanguage("en");
    const juce::String shown = vmp::translate(german);
    setLanguage("de");
    return shown;
}

// The two share-code error texts, built with fromUTF8 so the umlaut in the damaged-code message
// survives; they serve as the German in-process text and, through english, as the child's text.
const juce::String kNotACode =
    juce::String::fromUTF8("Das ist kein Velmora-Pro-Code. Er beginnt immer mit \"VMP1-\".");
const juce::String kDamagedCode =
    juce::String::fromUTF8("Der Code ist unvollständig oder beschädigt. Bitte komplett kopieren.");

// Fixture with a fresh temporary folder holding in.wav, half a second of 24-bit stereo at 48 kHz;
// each test writes its outputs beside it.
class CliRender : public ::testing::Test {
  protected:
    void SetUp() override {
        // createTempFile only yields an unused name; createDirectory turns that name into the
        // folder, and the assertion stops SetUp if it cannot.
        folder = juce::File::createTempFile("velmora-cli-test");
        ASSERT_TRUE(folder.createDirectory());
        input = folder.getChildFile("in.wav");
        writeStereo(input, 48000.0);
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Left a 440 Hz tone, right a 1 kHz tone at another level.
    void writeStereo(const juce::File& file, double rate) {
        // 24000 samples per channel is 0.5 s at 48 kHz. Left peaks at 0.5 and right at 0.25, so
        // the two channels and their average all differ.
        juce::AudioBuffer<float> buffer(2, 24000);
        for (int i = 0; i < buffer.getNumSamples(); ++i) {
            buffer.setSample(0, i, 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / rate)));
            buffer.setSample(1, i, 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / rate)));
        }
        juce::WavAudioFormat wav;
        // The writer owns the stream; the file is complete only once the writer is destroyed at
        // the end of the helper.
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(file.createOutputStream().release(), rate, 2, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    }

    // Converts a path for runCli, which takes std::string arguments.
    std::string path(const juce::File& file) { return file.getFullPathName().toStdString(); }

    // Set options that switch off every processing stage and set noise.level to zero, so a test
    // can predict the output sample by sample; callers put the command and paths in front.
    std::vector<std::string> allStagesOff() {
        return {"--set", "highPass.enabled=0", "--set", "noise.level=0",     "--set", "gate.enabled=0",
                "--set", "eq.enabled=0",       "--set", "deEsser.enabled=0", "--set", "comp.enabled=0",
                "--set", "enhancer.enabled=0", "--set", "limiter.enabled=0"};
    }

    juce::File folder, input;
};

TEST_F(CliRender, WithEveryStageOffTheOutputIsTheChosenChannel) {
    // Each input.channel value with the sample it must give from left l and right r: 0 the
    // average, 1 left, 2 right.
    const std::pair<int, std::function<float(float, float)>> choices[] = {
        {0, [](float l, float r) { return 0.5f * (l + r); }},
        {1, [](float l, float) { return l; }},
        {2, [](float, float r) { return r; }},
    };
    // Reading the input with channel 1 gives the left channel and 2 the right, the l and r the
    // expectations are built from.
    const auto stereo = readMonoRecording(input, 1);
    const auto right = readMonoRecording(input, 2);
    ASSERT_TRUE(stereo && right);
    for (const auto& [channel, expected] : choices) {
        const juce::File output = folder.getChildFile("out" + std::to_string(channel) + ".flac");
        auto args = allStagesOff();
        // insert at begin puts the command, paths and channel choice before allStagesOff's list.
        args.insert(args.begin(), {"render", path(input), path(output), "--set",
                                   "input.channel=" + std::to_string(channel)});
        const CliRun result = run(args);
        ASSERT_EQ(result.exitCode, kExitOk) << result.err;
        // With every stage off the tool reports zero latency, so output sample i lines up with
        // input sample i.
        EXPECT_NE(result.out.find("chain latency 0 samples"), std::string::npos) << result.out;
        const auto rendered = readMonoRecording(output, 1);
        ASSERT_TRUE(rendered);
        ASSERT_EQ(rendered->samples.size(), stereo->samples.size());
        EXPECT_EQ(rendered->sampleRate, 48000.0);
        // Checks every 97th sample (248 of 24000) within two steps of a 24-bit sample, 2/2^23,
        // allowing for rounding on write and read.
        for (size_t i = 0; i < rendered->samples.size(); i += 97)
            ASSERT_NEAR(rendered->samples[i], expected(stereo->samples[i], right->samples[i]),
                        2.0 / (1 << 23))
                << i;
    }
}

TEST_F(CliRender, PresetsAndSettingsShapeTheResult) {
    const juce::File quiet = folder.getChildFile("quiet.wav");
    auto args = allStagesOff();
    // With every stage off, -12 dB of output gain scales each sample by 10^(-12/20), about 0.251.
    args.insert(args.begin(), {"render", path(input), path(quiet), "--set", "output.gainDb=-12"});
    ASSERT_EQ(run(args).exitCode, kExitOk);
    // Channel 0 of both files is compared; the rendered value must equal the input's channel-0
    // reading times the gain.
    const auto original = readMonoRecording(input, 0);
    const auto rendered = readMonoRecording(quiet, 0);
    ASSERT_TRUE(original && rendered);
    EXPECT_NEAR(rendered->samples[1000], original->samples[1000] * std::pow(10.0f, -12.0f / 20.0f), 1e-5);

    const juce::File presetFile = folder.getChildFile("loud.vmpreset");
    // A preset file with +6 dB of output gain and every stage off; its params also become a share
    // code, so --preset-file and --code must give the same result.
    presetFile.replaceWithText(R"({"format":"VelmoraPro-Preset","version":1,"name":"Loud","params":{
        "output.gainDb":6,"highPass.enabled":false,"noise.level":0,"gate.enabled":false,"eq.enabled":false,
        "deEsser.enabled":false,"comp.enabled":false,"enhancer.enabled":false,"limiter.enabled":false}})");
    const auto loudPreset = readPresetFile(presetFile);
    ASSERT_TRUE(loudPreset);
    // The share code carries the preset's name and params with an empty description.
    const std::string code = makeShareCode({"Loud", "", false, {}, loudPreset->params}).toStdString();
    for (const auto& [option, value] :
         {std::pair{"--preset-file", path(presetFile)}, std::pair{"--code", code}}) {
        const juce::File loud = folder.getChildFile(juce::String("loud") + option + ".wav");
        const CliRun result = run({"render", path(input), path(loud), option, value});
        ASSERT_EQ(result.exitCode, kExitOk) << option << ": " << result.err;
        const auto louder = readMonoRecording(loud, 0);
        ASSERT_TRUE(louder);
        // +6 dB is a factor of 10^(6/20), about 1.995, checked at sample 1000 within 1e-5.
        EXPECT_NEAR(louder->samples[1000], original->samples[1000] * std::pow(10.0f, 6.0f / 20.0f), 1e-5)
            << option;
    }

    const juce::File natural = folder.getChildFile("natural.wav");
    // A factory preset chosen by its display name; only success and the output file are checked,
    // not its sound.
    const CliRun byName = run({"render", path(input), path(natural), "--preset", "Natural Studio"});
    EXPECT_EQ(byName.exitCode, kExitOk) << byName.err;
    EXPECT_TRUE(natural.existsAsFile());
}

// Every factory preset renders a real file of the input's length whose peaks
// stay under the limiter's ceiling of -1 dBFS.
TEST_F(CliRender, EveryFactoryPresetRenders) {
    const auto original = readMonoRecording(input, 0);
    ASSERT_TRUE(original);
    for (const FactoryPreset& preset : factoryPresets()) {
        const juce::File output = folder.getChildFile(preset.id + ".wav");
        // input.gainDb=20 multiplies the input by 10, driving the 0.5 and 0.25 tones to 5 and 2.5,
        // far above full scale, so every preset's limiter has to act.
        const CliRun result =
            run({"render", path(input), path(output), "--preset", preset.name, "--set", "input.gainDb=20"});
        ASSERT_EQ(result.exitCode, kExitOk) << preset.name << ": " << result.err;
        const auto rendered = readMonoRecording(output, 0);
        ASSERT_TRUE(rendered) << preset.name;
        EXPECT_EQ(rendered->samples.size(), original->samples.size()) << preset.name;
        float peak = 0.0f;
        for (float s : rendered->samples) peak = std::max(peak, std::fabs(s));
        // A peak above 0.01 shows the preset did not silence the signal; the upper bound is
        // 10^(-1/20), about 0.891, plus 1e-6 for rounding.
        EXPECT_GT(peak, 0.01f) << preset.name;
        EXPECT_LE(peak, std::pow(10.0f, -1.0f / 20.0f) + 1e-6f) << preset.name;
    }
}

TEST_F(CliRender, BadInputExitsWithTwoAndLeavesNoOutput) {
    const juce::File output = folder.getChildFile("out.wav");
    const juce::File notAudio = folder.getChildFile("notes.wav");
    notAudio.replaceWithText("not audio at all");
    // Each case is one way render must refuse: missing or non-audio input, an unknown preset, a
    // missing or invalid preset file, a --set with an unknown key, a non-numeric value or no
    // value, an output type or folder it cannot write, no output argument, two bad share codes,
    // two preset sources at once and an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {"render", path(folder.getChildFile("missing.wav")), path(output)},
        {"render", path(notAudio), path(output)},
        {"render", path(input), path(output), "--preset", "No Such Preset"},
        {"render", path(input), path(output), "--preset-file", path(folder.getChildFile("none.vmpreset"))},
        {"render", path(input), path(output), "--set", "comp.noSuchKey=1"},
        {"render", path(input), path(output), "--set", "comp.ratio=fast"},
        {"render", path(input), path(output), "--set", "comp.ratio"},
        {"render", path(input), path(folder.getChildFile("out.mp4"))},
        {"render", path(input), path(folder.getChildFile("no/such/folder/out.wav"))},
        {"render", path(input)},
        {"render", path(input), path(output), "--preset-file", path(notAudio)},
        {"render", path(input), path(output), "--code", "Hallo"},
        {"render", path(input), path(output), "--code", "VMP1-AAAA"},
        {"render", path(input), path(output), "--preset", "Natural Studio", "--preset-file", "x.vmpreset"},
        {"render", path(input), path(output), "--code", "VMP1-AAAA", "--preset", "Natural Studio"},
        {"render", path(input), path(output), "--loud"},
    };
    for (const auto& args : cases) {
        const CliRun result = run(args);
        // args.back() labels a failure with the last argument, the one that sets most cases apart.
        EXPECT_EQ(result.exitCode, kExitBadInput) << args.back();
        EXPECT_FALSE(result.err.empty()) << args.back();
        // Only in.wav and notes.wav may remain: a refused render must not leave even an empty
        // output file.
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 2)
            << args.back();  // in.wav, notes.wav
    }
}

// The same folder and stereo input; the tool runs as its own process.
using CliExport = CliRender;

TEST_F(CliExport, WritesTheMonoMixAsWavFlacOrMp3) {
    const auto mix = readMonoRecording(input, 0);
    ASSERT_TRUE(mix);
    // out.WAV shows that the extension check ignores case; WAV and FLAC must hold the mix exactly,
    // while MP3 is checked only for its message and a plausible size.
    for (const char* name : {"out.WAV", "out.flac", "out.mp3"}) {
        const juce::File output = folder.getChildFile(name);
        const ToolRun result = runTool(folder, {"export", input.getFullPathName(), output.getFullPathName()});
        ASSERT_EQ(result.exitCode, kExitOk) << name << ": " << result.output;
        if (output.hasFileExtension("mp3")) {
            EXPECT_EQ(result.output.trimEnd(),
                      english("Exportiert (MP3, 192 kbit/s): ") + output.getFullPathName());
            // Half a second at 24000 bytes per second, plus the encoder's first and last frames.
            EXPECT_GE(output.getSize(), 12000) << result.output;
            EXPECT_LE(output.getSize(), 12000 + 4 * 576) << result.output;
            continue;
        }
        EXPECT_EQ(result.output.trimEnd(), english("Exportiert: ") + output.getFullPathName());
        // Channel 1 of the written file is compared with every sample of the input's channel-0 mix
        // within half a 24-bit step, so export adds no gain or processing.
        const auto written = readMonoRecording(output, 1);
        ASSERT_TRUE(written) << name;
        EXPECT_EQ(written->sampleRate, 48000.0) << name;
        ASSERT_EQ(written->samples.size(), mix->samples.size()) << name;
        for (size_t i = 0; i < mix->samples.size(); ++i)
            ASSERT_NEAR(written->samples[i], mix->samples[i], 0.5 / (1 << 23)) << name << " at " << i;
    }
}

TEST_F(CliExport, AFileShorterThanItsHeaderSaysIsUsedAsFarAsItGoesWithAWarning) {
    const juce::File cut = folder.getChildFile("cut.wav");
    ASSERT_TRUE(input.copyFileTo(cut));
    const auto whole = readMonoRecording(input, 0);
    ASSERT_TRUE(whole);
    // Each stereo 24-bit frame takes 6 bytes, so cutting 72000 bytes removes 12000 frames, half of
    // the 24000, while the header still claims the full length.
    const juce::int64 frameBytes = 2 * 3;  // the stereo 24-bit input
    {
        // The stream closes at the end of the block, before the tool reads the file.
        juce::FileOutputStream out(cut);
        ASSERT_TRUE(out.setPosition(cut.getSize() - frameBytes * 12000));
        ASSERT_TRUE(out.truncate().wasOk());
    }
    const juce::File output = folder.getChildFile("out.wav");
    const ToolRun result = runTool(folder, {"export", cut.getFullPathName(), output.getFullPathName()});
    ASSERT_EQ(result.exitCode, kExitOk) << result.output;
    EXPECT_TRUE(result.output.contains("warning: " + cut.getFullPathName() + " ends before")) << result.output;
    const auto written = readMonoRecording(output, 0);
    ASSERT_TRUE(written);
    // The export must hold the 12000 samples the file really has, not the header's 24000 with
    // silence filling the gap.
    EXPECT_EQ(written->samples.size(), whole->samples.size() - 12000) << "no invented silence";
}

TEST_F(CliExport, BadInputExitsWithTwoAndLeavesNoOutput) {
    const juce::File notAudio = folder.getChildFile("notes.wav");
    notAudio.replaceWithText("not audio at all");
    const juce::String in = input.getFullPathName();
    const juce::File noFolder = folder.getChildFile("no/such");
    // Each case pairs arguments with text the output must contain: a wrong argument count, an
    // unreadable input, an output type other than .wav, .flac or .mp3 (no extension counts too),
    // and an output inside a missing folder, where the FLAC and MP3 paths report different
    // messages.
    const std::pair<juce::StringArray, juce::String> cases[] = {
        {{"export", in}, "usage"},
        {{"export", in, folder.getChildFile("a.wav").getFullPathName(), "b.wav"}, "usage"},
        {{"export", folder.getChildFile("missing.wav").getFullPathName(),
          folder.getChildFile("out.wav").getFullPathName()},
         "cannot read audio"},
        {{"export", notAudio.getFullPathName(), folder.getChildFile("out.wav").getFullPathName()},
         "cannot read audio"},
        {{"export", in, folder.getChildFile("out.ogg").getFullPathName()}, "must end in .wav, .flac or .mp3"},
        {{"export", in, folder.getChildFile("out").getFullPathName()}, "must end in .wav, .flac or .mp3"},
        {{"export", in, noFolder.getChildFile("out.flac").getFullPathName()},
         english("Export fehlgeschlagen.")},
        {{"export", in, noFolder.getChildFile("out.mp3").getFullPathName()},
         english("MP3-Export fehlgeschlagen (Fehlercode 0x00000002).")},
    };
    for (const auto& [args, message] : cases) {
        const ToolRun result = runTool(folder, args);
        EXPECT_EQ(result.exitCode, kExitBadInput) << args.joinIntoString(" ") << ": " << result.output;
        EXPECT_TRUE(result.output.startsWith("velmora-cli: ")) << result.output;
        EXPECT_TRUE(result.output.contains(message)) << args.joinIntoString(" ") << ": " << result.output;
        // findFilesAndDirectories also counts folders, so the missing no/such folder must not have
        // been created either.
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2)
            << args.joinIntoString(" ");  // in.wav, notes.wav
    }
    // The help text, taken in process, must carry the export usage line and its note that the
    // first two channels are mixed.
    const std::string help = run({"--help"}).out;
    EXPECT_NE(help.find(kExportUsage), std::string::npos);
    EXPECT_NE(help.find("the first two mixed"), std::string::npos);
}

TEST(Cli, HelpListsCommandsAndUnknownCommandsAreBadInput) {
    const CliRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, kExitOk);
    // Each of these usage fragments must appear somewhere in the help output.
    for (const char* usage : {"presets", "params", "share encode", "share decode CODE", "--code VMP1-"})
        EXPECT_NE(help.out.find(usage), std::string::npos) << usage;
    // Running with no arguments and running an unknown command both count as bad input.
    EXPECT_EQ(run({}).exitCode, kExitBadInput);
    EXPECT_EQ(run({"frobnicate"}).exitCode, kExitBadInput);
}

// Without a JACK server the JACK library would print its connection errors at
// every device scan.
TEST(Cli, DeviceScansLeaveNoJackMessagesOnTheTerminal) {
    // The scan gets a configuration folder of its own; it is deleted before the checks because
    // only the output is needed.
    const juce::File config = test::uniqueTemporaryPath("vmp-cli-jack");
    const ToolRun devices = runTool(config, {"devices"});
    config.deleteRecursively();
    EXPECT_EQ(devices.exitCode, kExitOk) << devices.output;
    // JACK must still be offered as a device type, while neither form of the server error text may
    // appear in the merged output.
    EXPECT_TRUE(devices.output.contains("JACK")) << "the JACK type is still offered: " << devices.output;
    EXPECT_FALSE(devices.output.containsIgnoreCase("jack server")) << devices.output;
    EXPECT_FALSE(devices.output.containsIgnoreCase("cannot connect to server")) << devices.output;
}

// The tool runs as its own process with a temporary configuration folder, so
// the real settings and presets are never touched.
class CliBackup : public ::testing::Test {
  protected:
    // SetUp writes settings with theme dark and uiMode 2 and a user preset Warm with 2.5 dB of
    // output gain, the state a backup must capture; creating the presets folder also creates the
    // folders above it.
    void SetUp() override {
        ASSERT_TRUE(presets.createDirectory());
        writeSettings(R"(<VALUE name="theme" val="dark"/><VALUE name="uiMode" val="2"/>)");
        ChainParams params = defaultChainParams();
        params.output.gainDb = 2.5f;
        ASSERT_TRUE(warm.replaceWithText(presetFileText(presetFileObject("Warm", "", params))));
    }
    void TearDown() override { config.deleteRecursively(); }

    // Replaces the whole settings file with the given VALUE elements inside a PROPERTIES root, the
    // form juce::PropertiesFile reads.
    void writeSettings(const juce::String& values) const {
        ASSERT_TRUE(settingsFile.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" +
                                                 values + "</PROPERTIES>\n"));
    }

    // Hides the free runTool so every call uses this fixture's config folder.
    ToolRun runTool(const juce::StringArray& args) const { return cli::runTool(config, args); }

    juce::File config = test::uniqueTemporaryPath("vmp-cli-config");
    // The paths the tool is expected to use under its configuration folder; the tests read and
    // write them directly.
    juce::File settingsFile = config.getChildFile("Velmora Pro/Velmora Pro.settings");
    juce::File presets = config.getChildFile("Velmora Pro/Presets");
    juce::File warm = presets.getChildFile("Warm.vmpreset");
    juce::File backup = config.getChildFile("backup.json");
};

TEST_F(CliBackup, WriteThenRestoreBringsSettingsAndPresetsBack) {
    const auto warmText = warm.loadFileAsString();
    const ToolRun written = runTool({"backup", "write", backup.getFullPathName()});
    ASSERT_EQ(written.exitCode, kExitOk) << written.output;
    EXPECT_EQ(written.output.trimEnd(), english("Sicherung gespeichert: ") + backup.getFullPathName());

    // After the backup the settings change (theme light, a new language key, uiMode gone) and the
    // preset is deleted, so the restore has something to put back.
    writeSettings(R"(<VALUE name="theme" val="light"/><VALUE name="language" val="en"/>)");
    ASSERT_TRUE(warm.deleteFile());
    const ToolRun restored = runTool({"backup", "restore", backup.getFullPathName()});
    ASSERT_EQ(restored.exitCode, kExitOk) << restored.output;
    EXPECT_EQ(restored.output.trimEnd(), english("Wiederhergestellt. Bitte Velmora Pro neu starten."));

    // Restore sets the backed-up keys and keeps the later one: theme is dark again, uiMode 2
    // returns and language en, written after the backup, stays, in the order theme, language,
    // uiMode.
    juce::PropertiesFile settings(settingsFile, {});
    const juce::StringArray keys{"theme", "language", "uiMode"}, values{"dark", "en", "2"};
    EXPECT_EQ(settings.getAllProperties().getAllKeys(), keys);
    EXPECT_EQ(settings.getAllProperties().getAllValues(), values);
    // The restored preset matches the original text exactly.
    EXPECT_EQ(warm.loadFileAsString(), warmText);
}

TEST_F(CliBackup, BadInputExitsWithTwoAndChangesNothing) {
    const auto settingsText = settingsFile.loadFileAsString();
    const auto notJson = config.getChildFile("notes.json");
    // The object never closes its outer brace, so the file cannot be parsed as JSON.
    notJson.replaceWithText(R"({"format": "VelmoraPro-Backup", "settings": {"theme": "light"})");
    // Missing arguments, an unknown subcommand, a missing backup and an unparsable one must all be
    // refused with kExitBadInput and leave the settings file unchanged.
    const juce::StringArray cases[] = {
        {"backup"},
        {"backup", "restore"},
        {"backup", "copy", backup.getFullPathName()},
        {"backup", "restore", backup.getFullPathName()},  // missing
        {"backup", "restore", notJson.getFullPathName()},
    };
    for (const auto& args : cases) {
        const ToolRun result = runTool(args);
        EXPECT_EQ(result.exitCode, kExitBadInput) << args.joinIntoString(" ") << ": " << result.output;
        EXPECT_TRUE(result.output.startsWith("velmora-cli: ")) << result.output;
        EXPECT_EQ(settingsFile.loadFileAsString(), settingsText) << args.joinIntoString(" ");
    }
    const ToolRun unwritable =
        runTool({"backup", "write", config.getChildFile("no/such/b.json").getFullPathName()});
    // Writing into a missing folder fails the write itself, so it gets kExitFailure rather than
    // kExitBadInput.
    EXPECT_EQ(unwritable.exitCode, kExitFailure) << unwritable.output;
    EXPECT_TRUE(unwritable.output.contains(english("Sicherung fehlgeschlagen."))) << unwritable.output;
    EXPECT_NE(run({"--help"}).out.find(kBackupUsage), std::string::npos);
}

// Fixture with one user preset, Mein Sound, with ratio 5, 6 dB of output gain and a German
// description containing an umlaut, in the presets folder of a temporary configuration.
class CliPresets : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(presets.createDirectory());
        userParams.comp.ratio = 5.0f;
        userParams.output.gainDb = 6.0f;
        ASSERT_TRUE(
            presets.getChildFile("Mein Sound.vmpreset")
                .replaceWithText(presetFileText(presetFileObject("Mein Sound", description, userParams))));
    }
    void TearDown() override { config.deleteRecursively(); }

    juce::File config = test::uniqueTemporaryPath("vmp-cli-presets");
    juce::File presets = config.getChildFile("Velmora Pro/Presets");
    juce::String description = juce::String::fromUTF8("Für Podcasts");
    ChainParams userParams = defaultChainParams();
};

TEST_F(CliPresets, ListsFactoryThenUserPresetsWithTheirKind) {
    const ToolRun listed = runTool(config, {"presets"});
    ASSERT_EQ(listed.exitCode, kExitOk) << listed.output;
    // One line for each factory preset in factoryPresets order, then the single user preset; each
    // line starts with the name and a space and names its kind.
    const auto lines = juce::StringArray::fromLines(listed.output.trimEnd());
    const auto& factory = factoryPresets();
    ASSERT_EQ(lines.size(), static_cast<int>(factory.size()) + 1) << listed.output;
    for (size_t i = 0; i < factory.size(); ++i) {
        const auto& line = lines[static_cast<int>(i)];
        EXPECT_TRUE(line.startsWith(juce::String::fromUTF8(factory[i].name.c_str()) + " ")) << line;
        EXPECT_TRUE(line.contains(" factory ")) << line;
    }
    EXPECT_TRUE(lines[lines.size() - 1].startsWith("Mein Sound ")) << listed.output;
    EXPECT_TRUE(lines[lines.size() - 1].contains(" user ")) << listed.output;
    // The user line ends with its description, so the umlaut must pass through the child's output
    // intact.
    EXPECT_TRUE(lines[lines.size() - 1].endsWith(description)) << listed.output;
}

TEST_F(CliPresets, ShareEncodeTakesListedNamesAndPresetFiles) {
    const juce::File outside = config.getChildFile("outside.vmpreset");
    ChainParams outsideParams = defaultChainParams();
    outsideParams.gate.thresholdDb = -50.0f;
    ASSERT_TRUE(outside.replaceWithText(presetFileText(presetFileObject("Draussen", "", outsideParams))));
    // Each case gives the argument to share encode, the name the code must carry and the params it
    // must carry.
    struct Case {
        juce::String argument, name;
        ChainParams params;
    };
    // The first factory preset is passed by its name, and its shared name gains the suffix
    // (geteilt).
    const FactoryPreset& natural = factoryPresets().front();
    const Case cases[] = {
        {"Mein Sound", "Mein Sound", userParams},
        {juce::String::fromUTF8(natural.name.c_str()),
         juce::String::fromUTF8(natural.name.c_str()) + " (geteilt)", natural.params},
        {outside.getFullPathName(), "Draussen", outsideParams},
    };
    for (const Case& c : cases) {
        const ToolRun encoded = runTool(config, {"share", "encode", c.argument});
        ASSERT_EQ(encoded.exitCode, kExitOk) << encoded.output;
        EXPECT_TRUE(encoded.output.startsWith("VMP1-")) << encoded.output;
        const DecodedShareCode decoded = decodeShareCode(encoded.output);
        // An empty message from decodeShareCode means the printed code decoded without error.
        ASSERT_EQ(decoded.message, "") << encoded.output;
        EXPECT_EQ(decoded.preset.name, c.name);
        EXPECT_EQ(decoded.preset.params, c.params) << c.argument;
    }
}

TEST_F(CliPresets, ShareDecodePrintsTheSoundOrWritesAPresetFile) {
    const std::string code = makeShareCode({"Mein Sound", description, false, {}, userParams}).toStdString();
    // Decoding prints the name, the description and only the two params set away from their
    // defaults, one key=value per line.
    const std::string printed =
        "name: Mein Sound\ndescription: " + description.toStdString() + "\ncomp.ratio=5\noutput.gainDb=6\n";
    const CliRun decoded = run({"share", "decode", code});
    EXPECT_EQ(decoded.exitCode, kExitOk) << decoded.err;
    EXPECT_EQ(decoded.out, printed);
    const CliRun pastedUnquoted =
        run({"share", "decode", "Hier", "mein", "Sound:", code.substr(0, 20), code.substr(20)});
    EXPECT_EQ(pastedUnquoted.out, printed) << pastedUnquoted.err;

    const juce::File written = config.getChildFile("received.vmpreset");
    // With --to-preset-file the sound goes into a preset file instead; name, description and
    // params must all survive the round trip.
    const CliRun toFile =
        run({"share", "decode", code, "--to-preset-file", written.getFullPathName().toStdString()});
    ASSERT_EQ(toFile.exitCode, kExitOk) << toFile.err;
    const auto stored = readPresetFile(written);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name, "Mein Sound");
    EXPECT_EQ(stored->description, description);
    EXPECT_EQ(stored->params, userParams);

    const CliRun broken = run({"share", "decode", "Hallo"});
    EXPECT_EQ(broken.exitCode, kExitBadInput);
    EXPECT_EQ(broken.out, "");
    // In process the error is the German text, prefixed with the tool's name and ended by a
    // newline, and standard output stays empty.
    EXPECT_EQ(broken.err, "velmora-cli: " + kNotACode.toStdString() + "\n");
}

TEST_F(CliPresets, BadInputExitsWithTwoAndChangesNothing) {
    const juce::File notPreset = config.getChildFile("notes.vmpreset");
    ASSERT_TRUE(notPreset.replaceWithText("no preset here"));
    const juce::String code = makeShareCode({"Mein Sound", "", false, {}, userParams});
    // Each case pairs arguments with text the error must contain; program messages go through
    // english because the child runs without a German locale, while usage and lookup errors are
    // matched as written.
    const std::pair<juce::StringArray, juce::String> cases[] = {
        {{"share"}, "usage"},
        {{"share", "send", "Mein Sound"}, "usage"},
        {{"share", "encode"}, "usage"},
        {{"share", "encode", "No Such Preset"}, "no preset named"},
        {{"share", "encode", notPreset.getFullPathName()}, "not a preset file"},
        {{"share", "decode"}, "usage"},
        {{"share", "decode", "Hallo"}, english(kNotACode)},
        {{"share", "decode", "VMP1-AAAA"}, english(kDamagedCode)},
        {{"share", "decode", code.dropLastCharacters(4)}, english(kDamagedCode)},
        {{"share", "decode", code, "--to-preset-file"}, "usage"},
        {{"share", "decode", code, "--to-preset-file",
          config.getChildFile("no/such/x.vmpreset").getFullPathName()},
         english("Export fehlgeschlagen.")},
        {{"presets", "all"}, "no arguments"},
    };
    for (const auto& [args, message] : cases) {
        const ToolRun result = runTool(config, args);
        EXPECT_EQ(result.exitCode, kExitBadInput) << args.joinIntoString(" ") << ": " << result.output;
        EXPECT_TRUE(result.output.startsWith("velmora-cli: ")) << result.output;
        EXPECT_TRUE(result.output.contains(message)) << args.joinIntoString(" ") << ": " << result.output;
    }
    // Nothing was written: the presets folder still holds only Mein Sound, and the configuration
    // folder only the program's folder and notes.vmpreset.
    EXPECT_EQ(presets.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ(config.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 2);  // Velmora Pro, notes
}

}  // namespace
}  // namespace vmp::cli

namespace vmp::cli {
namespace {

// Fixture with three takes for calibrate: room noise alone for five seconds, a normal take of
// eight seconds and a loud take of three, each mixed with its own room noise, all at
// test::kTakeRate.
class CliCalibrate : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(config.createDirectory());
        // Room noise is seeded white noise of the given length scaled to -65 dB RMS, the floor the
        // report must find; a different seed for each take keeps them from sharing noise.
        auto room = [](double length, unsigned seed) {
            auto noise = test::whiteNoise(test::seconds(length), 1.0, seed);
            test::scaleToRmsDb(noise, -65.0);
            return noise;
        };
        write(silence, room(5.0, 1));
        write(normal, test::mixed(test::noiseSpeech(8.0, 0.05, 2), room(8.0, 3)));
        write(loud, test::mixed(test::noiseSpeech(3.0, 0.1, 4), room(3.0, 5)));
    }
    void TearDown() override { config.deleteRecursively(); }

    static void write(const juce::File& file, const std::vector<float>& samples,
                      double rate = test::kTakeRate) {
        // writeAudioFile returns an error text that is empty on success.
        ASSERT_EQ(writeAudioFile(file, samples, rate), "");
    }

    // Runs calibrate with the takes in the order silence, normal, loud, followed by any extra
    // options.
    ToolRun calibrate(juce::StringArray extra = {}) const {
        juce::StringArray args{"calibrate", silence.getFullPathName(), normal.getFullPathName(),
                               loud.getFullPathName()};
        args.addArray(extra);
        return runTool(config, args);
    }

    juce::File config = test::uniqueTemporaryPath("vmp-cli-calibrate");
    juce::File silence = config.getChildFile("silence.wav");
    juce::File normal = config.getChildFile("normal.wav");
    juce::File loud = config.getChildFile("loud.wav");
};

TEST_F(CliCalibrate, PrintsTheReportAsJsonAndSavesTheSettingsAsAPreset) {
    // The preset name has spaces at both ends; the saved preset must be named without them.
    const ToolRun result = calibrate({"--json", "--save-preset", "  Mein Mikro "});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // The JSON is cut at its last closing brace, so any text after the report is ignored.
    const juce::var report = juce::JSON::parse(result.output.upToLastOccurrenceOf("}", true, false));
    ASSERT_TRUE(report.isObject()) << result.output;
    EXPECT_TRUE(static_cast<bool>(report["valid"]));
    // The noise floor must come out within 0.3 dB of the -65 dB room noise written in SetUp.
    EXPECT_NEAR(static_cast<double>(report["noiseFloorDb"]), -65.0, 0.3);
    // The tool speaks English here, but the report is data: its notes stay as the program holds them.
    EXPECT_TRUE(report["notes"][0].toString().startsWith("Grundrauschen -65,0 dBFS")) << result.output;
    const ChainParams params = chainParamsFromJson(report["params"]);
    // The params object holds one entry per field, so every setting is reported, and its input
    // gain equals the report's gainDb.
    EXPECT_EQ(report["params"].getDynamicObject()->getProperties().size(), static_cast<int>(fields().size()));
    EXPECT_FLOAT_EQ(params.input.gainDb, static_cast<float>(static_cast<double>(report["gainDb"])));

    // The preset is saved under the trimmed name, and its params equal those in the report.
    const auto preset = readPresetFile(config.getChildFile("Velmora Pro/Presets/Mein Mikro.vmpreset"));
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->name, "Mein Mikro");
    EXPECT_TRUE(preset->description.startsWith("Automatisch kalibriert am "));
    EXPECT_EQ(preset->params, params);
}

TEST_F(CliCalibrate, BadInputExitsWithTwo) {
    const auto other = config.getChildFile("44k.wav");
    // A take at 44.1 kHz, unlike test::kTakeRate, so the three takes disagree in rate; shortTake
    // holds 48000 samples at a constant level.
    write(other, std::vector<float>(44100 * 5, 0.001f), 44100.0);
    const auto shortTake = config.getChildFile("short.wav");
    write(shortTake, std::vector<float>(48000, 0.001f));
    struct Case {
        juce::StringArray args;
        juce::String message;
    };
    // Each case pairs arguments with the expected message: two takes instead of three, a missing
    // take, mixed rates, a take too short, a factory preset name for --save-preset and an unknown
    // option.
    for (const Case& c :
         {Case{{"calibrate", silence.getFullPathName(), normal.getFullPathName()}, "usage:"},
          Case{{"calibrate", silence.getFullPathName(), normal.getFullPathName(),
                config.getChildFile("missing.wav").getFullPathName()},
               "cannot read audio"},
          Case{{"calibrate", other.getFullPathName(), normal.getFullPathName(), loud.getFullPathName()},
               "the same sample rate"},
          Case{{"calibrate", silence.getFullPathName(), shortTake.getFullPathName(), loud.getFullPathName()},
               english(juce::String::fromUTF8(
                   "Die Aufnahme war zu kurz. Bitte die Kalibrierung erneut starten."))},
          Case{{"calibrate", silence.getFullPathName(), normal.getFullPathName(), loud.getFullPathName(),
                "--save-preset", "Natural Studio"},
               english(juce::String::fromUTF8(
                   "Werkspresets können nicht überschrieben werden – bitte einen anderen Namen wählen."))},
          Case{{"calibrate", silence.getFullPathName(), normal.getFullPathName(), loud.getFullPathName(),
                "--fast"},
               "unknown option"}}) {
        const ToolRun result = runTool(config, c.args);
        EXPECT_EQ(result.exitCode, 2) << c.args.joinIntoString(" ");
        EXPECT_TRUE(result.output.contains(c.message)) << result.output;
    }
    // The refused save must not have written a file under the factory preset's name.
    EXPECT_FALSE(config.getChildFile("Velmora Pro/Presets/Natural Studio.vmpreset").exists());
}

// The framework takes the display language from the locale that LC_ALL, else
// LC_IDENTIFICATION, else LANG names, and only when that locale exists. The
// test builds a German and a US locale of its own, as a machine may have none.
class CliLanguage : public ::testing::Test {
  protected:
    // localedef compiles each locale into a folder named as LANG will name it, and the
    // LC_IDENTIFICATION check confirms it was built; LOCPATH later points the tool at these
    // folders.
    void SetUp() override {
        ASSERT_TRUE(locales.createDirectory());
        for (const char* name : {"de_DE", "en_US"}) {
            juce::ChildProcess localedef;
            const juce::File locale = locales.getChildFile(juce::String(name) + ".UTF-8");
            ASSERT_TRUE(localedef.start({"localedef", "-i", name, "-f", "UTF-8", locale.getFullPathName()}));
            const juce::String output = localedef.readAllProcessOutput();
            // Compiling a locale can take a while, hence the 60 s limit.
            ASSERT_TRUE(localedef.waitForProcessToFinish(60000)) << output;
            ASSERT_TRUE(locale.getChildFile("LC_IDENTIFICATION").existsAsFile()) << output;
        }
        // A preset-format file under the backup's name, which restore must refuse as not a backup.
        ASSERT_TRUE(notABackup.replaceWithText(R"({"format": "VelmoraPro-Preset"})"));
    }
    void TearDown() override { config.deleteRecursively(); }

    juce::File config = test::uniqueTemporaryPath("vmp-cli-language");
    juce::File locales = config.getChildFile("locales");
    juce::File notABackup = config.getChildFile("backup.json");
};

TEST_F(CliLanguage, ProgramMessagesFollowTheSystemLanguage) {
    struct Message {
        juce::StringArray args;
        int exitCode;
        juce::String german, english;
    };
    // Three messages from different commands, each with its German and English text; the presets
    // case looks for one description in the list.
    const Message messages[] = {
        {{"backup", "restore", notABackup.getFullPathName()},
         kExitBadInput,
         juce::String::fromUTF8("Keine gültige Sicherungsdatei."),
         "Not a valid backup file."},
        {{"share", "decode", "Hallo"},
         kExitBadInput,
         kNotACode,
         "This is not a Velmora Pro code. It always starts with \"VMP1-\"."},
        {{"presets"},
         kExitOk,
         juce::String::fromUTF8("Klar, ausgewogen und natürlich."),
         "Clear, balanced and natural."},
    };
    struct Environment {
        juce::StringArray variables;
        bool german;
    };
    // Each environment and whether German is expected: LC_ALL and LC_IDENTIFICATION override an
    // English LANG, LC_ALL=C overrides a German one, and no variables or the unbuilt de_AT locale
    // leave English.
    const Environment environments[] = {
        {{"LANG=de_DE.UTF-8"}, true},
        {{"LANG=en_US.UTF-8", "LC_ALL=de_DE.UTF-8"}, true},
        {{"LANG=en_US.UTF-8", "LC_IDENTIFICATION=de_DE.UTF-8"}, true},
        {{"LANG=en_US.UTF-8"}, false},
        {{"LANG=de_DE.UTF-8", "LC_ALL=C"}, false},
        {{"LANG=C", "LANGUAGE=de"}, false},  // the framework does not read LANGUAGE
        {{}, false},
        {{"LANG=de_AT.UTF-8"}, false},  // a locale the machine does not have tells nothing
    };
    for (const Environment& environment : environments) {
        // LOCPATH leads every environment so the tool finds the locales built in SetUp.
        juce::StringArray variables{"LOCPATH=" + locales.getFullPathName()};
        variables.addArray(environment.variables);
        for (const Message& message : messages) {
            const ToolRun result = runTool(config, message.args, variables);
            const juce::String& shown = environment.german ? message.german : message.english;
            const juce::String& other = environment.german ? message.english : message.german;
            const auto what =
                environment.variables.joinIntoString(" ") + " " + message.args.joinIntoString(" ");
            EXPECT_EQ(result.exitCode, message.exitCode) << what << ": " << result.output;
            // The expected language must appear and the other must not, so an untranslated or
            // mixed output fails.
            EXPECT_TRUE(result.output.contains(shown)) << what << ": " << result.output;
            EXPECT_FALSE(result.output.contains(other)) << what << ": " << result.output;
        }
    }
}

}  // namespace
}  // namespace vmp::cli
