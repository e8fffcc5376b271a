#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "chain/FactoryPresets.h"
#include "cli/AudioFiles.h"
#include "cli/CliCommands.h"

namespace vmp::cli {
namespace {

struct CliRun {
    int exitCode;
    std::string out, err;
};

CliRun run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = runCli(args, out, err);
    return {code, out.str(), err.str()};
}

class CliRender : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = juce::File::createTempFile("velmora-cli-test");
        ASSERT_TRUE(folder.createDirectory());
        input = folder.getChildFile("in.wav");
        writeStereo(input, 48000.0);
    }
    void TearDown() override { folder.deleteRecursively(); }

    // Left a 440 Hz tone, right a 1 kHz tone at another level.
    void writeStereo(const juce::File& file, double rate) {
        juce::AudioBuffer<float> buffer(2, 24000);
        for (int i = 0; i < buffer.getNumSamples(); ++i) {
            buffer.setSample(0, i, 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * i / rate)));
            buffer.setSample(1, i, 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / rate)));
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(file.createOutputStream().release(), rate, 2, 24, {}, 0));
        ASSERT_NE(writer, nullptr);
        writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
    }

    std::string path(const juce::File& file) { return file.getFullPathName().toStdString(); }

    std::vector<std::string> allStagesOff() {
        return {"--set", "highPass.enabled=0", "--set", "noise.level=0",     "--set", "gate.enabled=0",
                "--set", "eq.enabled=0",       "--set", "deEsser.enabled=0", "--set", "comp.enabled=0",
                "--set", "enhancer.enabled=0", "--set", "limiter.enabled=0"};
    }

    juce::File folder, input;
};

TEST_F(CliRender, WithEveryStageOffTheOutputIsTheChosenChannel) {
    const std::pair<int, std::function<float(float, float)>> choices[] = {
        {0, [](float l, float r) { return 0.5f * (l + r); }},
        {1, [](float l, float) { return l; }},
        {2, [](float, float r) { return r; }},
    };
    const auto stereo = readMonoRecording(input, 1);
    const auto right = readMonoRecording(input, 2);
    ASSERT_TRUE(stereo && right);
    for (const auto& [channel, expected] : choices) {
        const juce::File output = folder.getChildFile("out" + std::to_string(channel) + ".flac");
        auto args = allStagesOff();
        args.insert(args.begin(), {"render", path(input), path(output), "--set",
                                   "input.channel=" + std::to_string(channel)});
        const CliRun result = run(args);
        ASSERT_EQ(result.exitCode, kExitOk) << result.err;
        EXPECT_NE(result.out.find("chain latency 0 samples"), std::string::npos) << result.out;
        const auto rendered = readMonoRecording(output, 1);
        ASSERT_TRUE(rendered);
        ASSERT_EQ(rendered->samples.size(), stereo->samples.size());
        EXPECT_EQ(rendered->sampleRate, 48000.0);
        for (size_t i = 0; i < rendered->samples.size(); i += 97)
            ASSERT_NEAR(rendered->samples[i], expected(stereo->samples[i], right->samples[i]),
                        2.0 / (1 << 23))
                << i;
    }
}

TEST_F(CliRender, PresetsAndSettingsShapeTheResult) {
    const juce::File quiet = folder.getChildFile("quiet.wav");
    auto args = allStagesOff();
    args.insert(args.begin(), {"render", path(input), path(quiet), "--set", "output.gainDb=-12"});
    ASSERT_EQ(run(args).exitCode, kExitOk);
    const auto original = readMonoRecording(input, 0);
    const auto rendered = readMonoRecording(quiet, 0);
    ASSERT_TRUE(original && rendered);
    EXPECT_NEAR(rendered->samples[1000], original->samples[1000] * std::pow(10.0f, -12.0f / 20.0f), 1e-5);

    const juce::File presetFile = folder.getChildFile("loud.vmpreset");
    presetFile.replaceWithText(R"({"format":"VelmoraPro-Preset","version":1,"name":"Loud","params":{
        "output.gainDb":6,"highPass.enabled":false,"noise.level":0,"gate.enabled":false,"eq.enabled":false,
        "deEsser.enabled":false,"comp.enabled":false,"enhancer.enabled":false,"limiter.enabled":false}})");
    const juce::File loud = folder.getChildFile("loud.wav");
    ASSERT_EQ(run({"render", path(input), path(loud), "--preset-file", path(presetFile)}).exitCode, kExitOk);
    const auto louder = readMonoRecording(loud, 0);
    ASSERT_TRUE(louder);
    EXPECT_NEAR(louder->samples[1000], original->samples[1000] * std::pow(10.0f, 6.0f / 20.0f), 1e-5);

    const juce::File natural = folder.getChildFile("natural.wav");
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
        const CliRun result =
            run({"render", path(input), path(output), "--preset", preset.name, "--set", "input.gainDb=20"});
        ASSERT_EQ(result.exitCode, kExitOk) << preset.name << ": " << result.err;
        const auto rendered = readMonoRecording(output, 0);
        ASSERT_TRUE(rendered) << preset.name;
        EXPECT_EQ(rendered->samples.size(), original->samples.size()) << preset.name;
        float peak = 0.0f;
        for (float s : rendered->samples) peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.01f) << preset.name;
        EXPECT_LE(peak, std::pow(10.0f, -1.0f / 20.0f) + 1e-6f) << preset.name;
    }
}

TEST_F(CliRender, BadInputExitsWithTwoAndLeavesNoOutput) {
    const juce::File output = folder.getChildFile("out.wav");
    const juce::File notAudio = folder.getChildFile("notes.wav");
    notAudio.replaceWithText("not audio at all");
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
        {"render", path(input), path(output), "--preset", "Natural Studio", "--preset-file", "x.vmpreset"},
        {"render", path(input), path(output), "--loud"},
    };
    for (const auto& args : cases) {
        const CliRun result = run(args);
        EXPECT_EQ(result.exitCode, kExitBadInput) << args.back();
        EXPECT_FALSE(result.err.empty()) << args.back();
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 2)
            << args.back();  // in.wav, notes.wav
    }
}

TEST(Cli, HelpListsCommandsAndUnknownCommandsAreBadInput) {
    const CliRun help = run({"--help"});
    EXPECT_EQ(help.exitCode, kExitOk);
    for (const char* command : {"presets", "params", "render"})
        EXPECT_NE(help.out.find(command), std::string::npos);
    EXPECT_EQ(run({}).exitCode, kExitBadInput);
    EXPECT_EQ(run({"frobnicate"}).exitCode, kExitBadInput);
    const CliRun presets = run({"presets"});
    EXPECT_EQ(presets.exitCode, kExitOk);
    EXPECT_EQ(presets.out.rfind("Natural Studio", 0), 0u);
}

}  // namespace
}  // namespace vmp::cli
