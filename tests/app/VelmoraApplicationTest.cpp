// The real program, started as its own process against a throw-away audio
// server, with configuration and runtime folders of the test's own.
#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>
#include <signal.h>
#include <stdlib.h>

#include <string>

#include "state/AppState.h"
#include "tests/support/PulseAudioServer.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TemporaryPath.h"

namespace vmp {
namespace {

// The cable sink's name on the test server. The tests also store it as the program's cableDevice,
// so the two must match.
const juce::String kCable = "CABLE Input (VB-Audio Virtual Cable)";

// One audio server is shared by the whole suite. Each test gets its own configuration folder,
// which reaches the program through XDG_CONFIG_HOME.
class ProgramTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server_ = new test::PulseAudioServer();
        // The result is stored rather than asserted here; SetUp asserts it, so a failed server
        // start fails each test on its own.
        started_ = server_->start({{"mic_sim", "MicSim"}, {"vb_cable", kCable}});
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(started_);
        ASSERT_TRUE(configFolder_.createDirectory());
        // Set before any program starts, so the child process inherits it; TearDown removes it
        // again.
        setenv("XDG_CONFIG_HOME", configFolder_.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        configFolder_.deleteRecursively();
    }

    juce::File dataFolder() const { return configFolder_.getChildFile("Velmora Pro"); }
    juce::File logFile() const { return dataFolder().getChildFile("velmora.log"); }
    juce::File autostartEntry() const {
        return configFolder_.getChildFile("autostart").getChildFile("velmora-pro.desktop");
    }

    // Uses the program's own file name and options, so the program reads back exactly these
    // values. The ASSERT inside this void helper only ends the helper, not the test.
    void writeSettings(const std::map<juce::String, juce::String>& values) const {
        juce::PropertiesFile file(dataFolder().getChildFile(AppState::kSettingsFileName),
                                  AppState::settingsOptions());
        for (const auto& [key, value] : values) file.setValue(key, value);
        ASSERT_TRUE(file.save());
    }

    // Opens the file afresh on each call, so it sees what the program wrote before it ended.
    juce::String setting(const juce::String& key) const {
        return juce::PropertiesFile(dataFolder().getChildFile(AppState::kSettingsFileName),
                                    AppState::settingsOptions())
            .getValue(key);
    }

    std::unique_ptr<test::Subprocess> startProgram(const juce::StringArray& arguments = {}) const {
        auto program = std::make_unique<test::Subprocess>();
        juce::StringArray command{VMP_PROGRAM_PATH};
        command.addArray(arguments);
        // The child's output goes to output.txt in the test folder; a failed start yields nullptr.
        if (!program->start(command, configFolder_.getChildFile("output.txt"))) return nullptr;
        return program;
    }

    // Rereads the whole log every 20 ms until the line appears or the deadline passes.
    bool waitForLogLine(const juce::String& line, int timeoutMs = 5000) const {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
        while (juce::Time::getMillisecondCounter() < deadline) {
            if (logFile().loadFileAsString().contains(line)) return true;
            juce::Thread::sleep(20);
        }
        return false;
    }

    // The program's own streams on the server.
    int streamsOf(const char* kind) const {
        juce::String listing;
        server_->pactl({"list", "short", kind}, &listing);
        auto lines = juce::StringArray::fromLines(listing);
        lines.removeEmptyStrings();
        return lines.size();
    }

    static test::PulseAudioServer* server_;
    static bool started_;
    juce::File configFolder_ = test::uniqueTemporaryPath("vmp-program");
};

test::PulseAudioServer* ProgramTest::server_ = nullptr;
bool ProgramTest::started_ = false;

TEST_F(ProgramTest, RunsTheStoredDevicesAndEndsCleanlyOnSigterm) {
    writeSettings({{"inputDevice", "Monitor of MicSim"}, {"cableDevice", kCable}});
    auto program = startProgram();
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(waitForLogLine("Start: Linux"));
    // Gives the program time to open its devices before the streams are counted.
    juce::Thread::sleep(2500);
    EXPECT_TRUE(program->isRunning());
    EXPECT_EQ(streamsOf("source-outputs"), 1);  // the microphone
    EXPECT_EQ(streamsOf("sink-inputs"), 1);     // the cable

    // Expects exit code 0 within 5000 ms; the log, settings and autostart entry checked below must
    // already be written by then.
    EXPECT_EQ(program->terminate(5000), 0);
    const auto log = logFile().loadFileAsString();
    EXPECT_TRUE(log.contains("Velmora Pro 1.1.0"));
    EXPECT_TRUE(log.contains("Beenden"));
    EXPECT_TRUE(juce::JSON::parse(setting("state")).isObject());
    EXPECT_TRUE(juce::JSON::parse(setting(micProfileKey("Monitor of MicSim"))).isObject());
    EXPECT_EQ(setting("autostartDefaultApplied"), "1");
    EXPECT_TRUE(
        autostartEntry().loadFileAsString().contains(juce::String(VMP_PROGRAM_PATH) + "\" --minimized"));
    EXPECT_EQ(streamsOf("sink-inputs"), 0);
}

TEST_F(ProgramTest, ASecondCopyHandsOverAndEnds) {
    auto first = startProgram();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(waitForLogLine("Start: "));
    const auto screenshots = configFolder_.getChildFile("shots");
    // The second copy also gets a screenshot folder. It must end with code 0 without creating that
    // folder, while the first copy keeps running.
    auto second = startProgram({"--screenshots=" + screenshots.getFullPathName(), "--minimized"});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->waitForExit(5000), 0);
    EXPECT_TRUE(first->isRunning());
    EXPECT_FALSE(screenshots.exists());
    // The first and last "Start: " are at the same place, so after the earlier wait exactly one
    // start is logged.
    EXPECT_EQ(logFile().loadFileAsString().indexOf("Start: "),
              logFile().loadFileAsString().lastIndexOf("Start: "));
    EXPECT_EQ(first->terminate(5000), 0);
}

TEST_F(ProgramTest, ALongLogIsCutToItsLast512KiBAtALineBoundary) {
    std::string lines;
    // Numbered lines until the text passes 600 KiB, so the program has to cut the log.
    for (int line = 0; lines.size() < 600 * 1024; ++line) lines += "old line " + std::to_string(line) + "\n";
    const juce::String oldLines(lines);
    ASSERT_TRUE(dataFolder().createDirectory());
    ASSERT_TRUE(logFile().replaceWithText(oldLines, false, false, "\n"));
    // Switched off by the user: it stays off.
    writeSettings({{"autostartDefaultApplied", "1"}});

    auto program = startProgram({"--minimized"});
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(waitForLogLine("Start: "));
    EXPECT_EQ(program->terminate(5000), 0);

    const auto log = logFile().loadFileAsString();
    // The cut keeps whole lines: it starts at a line break.
    const auto kept = log.upToFirstOccurrenceOf("\r\n*****", false, false);
    // The kept part is between 500 and 512 KiB: at most the limit, and only a partial line less.
    EXPECT_LE(kept.getNumBytesAsUTF8(), 512u * 1024u);
    EXPECT_GT(kept.getNumBytesAsUTF8(), 500u * 1024u);
    // The cut begins at a line break, so the kept part starts with "\n" followed by a whole old
    // line.
    ASSERT_TRUE(kept.startsWith("\nold line "));
    // The first kept line, with its line break, must occur in the old text, and the kept text's
    // last line must end it.
    EXPECT_TRUE(oldLines.contains(kept.substring(0, kept.indexOf(1, "\n") + 1)));
    EXPECT_TRUE(oldLines.endsWith(kept.fromLastOccurrenceOf("\n", true, false)));
    EXPECT_FALSE(autostartEntry().exists());
}

}  // namespace
}  // namespace vmp
