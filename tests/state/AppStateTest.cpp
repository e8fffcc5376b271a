// AppState without audio devices: settings, saved state, profiles, presets
// and the program auto-switch rules.
#include "state/AppState.h"

#include <gtest/gtest.h>

#include <memory>

#include "calibration/CalibrationReport.h"
#include "chain/FactoryPresets.h"
#include "engine/AudioEngine.h"
#include "tests/state/StateTestSupport.h"

namespace vmp {
namespace {

using test::StateFixture;

// Adds nothing to StateFixture: each test gets its own engine and settings folder, and makeState
// builds an AppState over both.
class AppStateTest : public StateFixture {};

// An empty folder has no settings file, so the first factory preset is the start. The engine
// values are checked only after applySettingsToEngine hands them over.
TEST_F(AppStateTest, AFreshStartHasTheFirstFactoryPresetAndTheDefaultSettings) {
    auto state = makeState();
    EXPECT_EQ(state->params(), factoryPresets().front().params);
    EXPECT_EQ(state->presetName(), "Natural Studio");
    EXPECT_FALSE(state->isModified());
    EXPECT_TRUE(state->presetsFolder().isDirectory());

    state->applySettingsToEngine();
    EXPECT_EQ(engine_->wantedSampleRate(), 48000.0);
    EXPECT_EQ(engine_->wantedBufferSize(), 256);
    EXPECT_TRUE(engine_->isCableRouting());
    EXPECT_FALSE(engine_->isMonitoring());
    EXPECT_TRUE(engine_->isMonitorProcessed());
    EXPECT_FLOAT_EQ(engine_->monitorVolume(), 0.8f);
}

// editParams sets the modified flag at once, but the file is written later. The message loop runs
// for 2300 ms before settingOnDisk parses the XML file as it really is on disk.
TEST_F(AppStateTest, AnEditReachesTheSettingsFileWithinTwoSeconds) {
    auto state = makeState();
    state->editParams([](ChainParams& p) { p.comp.ratio = 7.5f; });
    EXPECT_TRUE(state->isModified());
    runFor(2300);
    const juce::var saved = juce::JSON::parse(settingOnDisk("state"));
    ASSERT_TRUE(saved.isObject()) << settingOnDisk("state");
    // Parameters are stored flat under dotted keys such as "comp.ratio" inside the "params"
    // object.
    EXPECT_EQ(static_cast<double>(saved["params"]["comp.ratio"]), 7.5);
    EXPECT_EQ(saved["preset"].toString(), "Natural Studio");
    EXPECT_TRUE(static_cast<bool>(saved["modified"]));
    // One line, properties in their order.
    EXPECT_FALSE(settingOnDisk("state").containsChar('\n'));
    EXPECT_LT(settingOnDisk("state").indexOf("\"params\""), settingOnDisk("state").indexOf("\"preset\""));
}

// Each case writes a "state" setting as a previous run would, then builds a fresh AppState. An
// object without "params" gives defaultChainParams, while an array or unparsable text is ignored
// and leaves the fresh-start factory preset.
TEST_F(AppStateTest, LoadsTheSavedStateAndIgnoresOneThatIsNoObject) {
    struct Case {
        const char* state;
        ChainParams params;
        const char* preset;
        bool modified;
    };
    // louder differs from the defaults only in output gain, so keys missing from the saved params
    // fall back to defaultChainParams.
    ChainParams louder = defaultChainParams();
    louder.output.gainDb = 4.0f;
    for (const Case& c :
         {Case{R"({"params":{"output.gainDb":4},"preset":"Mine","modified":true})", louder, "Mine", true},
          Case{R"({"preset":"No Params","modified":false})", defaultChainParams(), "No Params", false},
          Case{"[1, 2]", factoryPresets().front().params, "Natural Studio", false},
          Case{"{ broken", factoryPresets().front().params, "Natural Studio", false}}) {
        writeSettings({{"state", c.state}});
        auto state = makeState();
        EXPECT_EQ(state->params(), c.params) << c.state;
        EXPECT_EQ(state->presetName(), c.preset) << c.state;
        EXPECT_EQ(state->isModified(), c.modified) << c.state;
    }
}

// The key is "profile_" plus the lower-case hex of a base-101 polynomial hash. "A" is 65 = 0x41,
// and "AB" gives 6631 = 0x19e7. An empty name hashes to 0.
TEST_F(AppStateTest, ProfileKeysAreTheLowerCaseHexHashOfTheName) {
    EXPECT_EQ(micProfileKey("A"), "profile_41");
    EXPECT_EQ(micProfileKey("AB"), "profile_19e7");  // 65 · 101 + 66
    // No case folding: differently cased names give different profiles.
    EXPECT_NE(micProfileKey("USB Mic"), micProfileKey("usb mic"));
    EXPECT_EQ(micProfileKey(""), "profile_0");
    // Past 64 bits the hash wraps around; the top bit set stays unsigned.
    EXPECT_EQ(micProfileKey(juce::String::fromUTF8("USB Mikrofon (Realtek High Definition Audio) – Kopfhörer")),
              "profile_6dae2ad30e729f15");
}

// A preset replaces the processing sections, but input gain, channel, mute and macros stay as the
// user set them. The preset name is taken over and the modified flag is cleared.
TEST_F(AppStateTest, ApplyingAPresetKeepsInputSettingsAndMacros) {
    auto state = makeState();
    state->editParams([](ChainParams& p) {
        p.input.gainDb = -6.0f;
        p.input.channel = 2;
        p.macros.warmth = 80.0f;
    });
    // setMute sets input.mute, which applying the preset must keep.
    state->setMute(true);
    const PresetInfo preset = state->presetStore().listPresets()[2];
    state->applyPreset(preset);
    EXPECT_EQ(state->presetName(), preset.name);
    EXPECT_FALSE(state->isModified());
    EXPECT_EQ(state->params().input.gainDb, -6.0f);
    EXPECT_EQ(state->params().input.channel, 2);
    EXPECT_TRUE(state->params().input.mute);
    EXPECT_EQ(state->params().macros.warmth, 80.0f);
    EXPECT_EQ(state->params().comp, preset.params.comp);
    EXPECT_EQ(state->params().eq, preset.params.eq);
}

// The name is trimmed and written as "<name>.vmpreset" in presetsFolder, and the saved name
// becomes current. Failures come back as a Result with a German message and leave the current name
// unchanged.
TEST_F(AppStateTest, SavesUserPresetsUnderTheTrimmedNameOrSaysWhyNot) {
    auto state = makeState();
    state->editParams([](ChainParams& p) { p.comp.ratio = 6.0f; });
    ASSERT_TRUE(state->saveUserPreset("  Mein Preset  ", "desc").wasOk());
    EXPECT_EQ(state->presetName(), "Mein Preset");
    EXPECT_FALSE(state->isModified());
    const auto file = state->presetsFolder().getChildFile("Mein Preset.vmpreset");
    ASSERT_TRUE(file.existsAsFile());
    EXPECT_EQ(static_cast<double>(juce::JSON::parse(file.loadFileAsString())["params"]["comp.ratio"]), 6.0);

    EXPECT_EQ(state->saveUserPreset("   ", "").getErrorMessage(), "Bitte einen Namen eingeben.");
    // The clash with factory names ignores case: "NATURAL studio" hits "Natural Studio".
    EXPECT_EQ(state->saveUserPreset("NATURAL studio", "").getErrorMessage(),
              juce::String::fromUTF8(
                  "Werkspresets können nicht überschrieben werden – bitte einen anderen Namen wählen."));
    EXPECT_EQ(state->presetName(), "Mein Preset");

    // A plain file in place of the folder makes the write fail; the message names the full path it
    // tried to write.
    state->presetsFolder().deleteRecursively();
    state->presetsFolder().replaceWithText("a file where the folder was");
    const auto result = state->saveUserPreset("Lost", "");
    EXPECT_EQ(result.getErrorMessage(),
              "Speichern fehlgeschlagen: " +
                  state->presetsFolder().getChildFile("Lost.vmpreset").getFullPathName());
    EXPECT_EQ(state->presetName(), "Mein Preset");
}

TEST_F(AppStateTest, ACalibrationBecomesTheSettingWithItsNoiseProfileButKeepsTheMacros) {
    // The stored input device picks the profile key that the calibration is written under.
    writeSettings({{"inputDevice", "Desk Mic"}});
    auto state = makeState();
    state->editParams([](ChainParams& p) { p.macros.bass = 70.0f; });
    CalibrationReport report;
    report.params = defaultChainParams();
    report.params.input.gainDb = 9.0f;
    report.params.comp.ratio = 4.0f;
    report.params.macros.bass = 10.0f;
    report.gainDb = 9.0f;
    report.noiseFloorDb = -70.0f;
    report.noiseProfile = {0.5f, 0.25f};

    state->applyCalibration(report);  // not valid: nothing happens
    EXPECT_EQ(state->presetName(), "Natural Studio");

    // A valid report takes over all params except the macros, names the preset "Kalibriert" and
    // clears the modified flag.
    report.valid = true;
    state->applyCalibration(report);
    EXPECT_EQ(state->presetName(), "Kalibriert");
    EXPECT_FALSE(state->isModified());
    EXPECT_EQ(state->params().input.gainDb, 9.0f);
    EXPECT_EQ(state->params().comp.ratio, 4.0f);
    EXPECT_EQ(state->params().macros.bass, 70.0f);
    // The expected -61 equals the report's -70 noise floor plus its 9 dB gain.
    EXPECT_FLOAT_EQ(state->noiseFloorDb(), -61.0f);
    EXPECT_EQ(state->noiseProfile(), report.noiseProfile);
    // Stored at once in the microphone's profile, not in the saved state.
    const juce::var profile = juce::JSON::parse(state->settings().getValue(micProfileKey("Desk Mic")));
    EXPECT_EQ(profile["preset"].toString(), "Kalibriert");
    EXPECT_EQ(static_cast<double>(profile["noiseFloor"]), -61.0);
    // The noise profile is stored as comma-separated text with six decimals per value.
    EXPECT_EQ(profile["noiseProfile"].toString(), "0.500000,0.250000");
    state->saveState();
    EXPECT_FALSE(juce::JSON::parse(state->settings().getValue("state")).hasProperty("noiseProfile"));
}

// Each listener removes itself on its first call. One call each proves that removing first during
// a notification does not skip second, and that the second setMute reaches neither.
TEST_F(AppStateTest, ListenersMayRemoveThemselvesDuringACall) {
    auto state = makeState();
    struct SelfRemoving : AppState::Listener {
        AppState* state = nullptr;
        int calls = 0;
        void stateChanged() override {
            ++calls;
            state->removeListener(this);
        }
    } first, second;
    first.state = second.state = state.get();
    state->addListener(&first);
    state->addListener(&second);
    state->setMute(true);
    state->setMute(false);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
}

// No message loop runs inside the scope, so no timed save can happen; what is on disk was written
// when the AppState was destroyed.
TEST_F(AppStateTest, DestructionWritesStateAndTheMicrophoneProfileToDisk) {
    writeSettings({{"inputDevice", "Desk Mic"}});
    {
        auto state = makeState();
        state->editParams([](ChainParams& p) { p.output.gainDb = 3.0f; });
    }
    EXPECT_EQ(static_cast<double>(juce::JSON::parse(settingOnDisk("state"))["params"]["output.gainDb"]), 3.0);
    const juce::var profile = juce::JSON::parse(settingOnDisk(micProfileKey("Desk Mic")));
    ASSERT_TRUE(profile.isObject());
    EXPECT_EQ(profile["mic"].toString(), "Desk Mic");
    EXPECT_EQ(static_cast<double>(profile["params"]["output.gainDb"]), 3.0);
    // Without a calibration the profile still holds a noiseProfile entry, and it is empty.
    EXPECT_EQ(profile["noiseProfile"].toString(), "");
    const auto text = settingOnDisk(micProfileKey("Desk Mic"));
    // The profile's properties are written in a fixed order: mic before params, modified before
    // noiseFloor, noiseRate before noiseProfile.
    EXPECT_LT(text.indexOf("\"mic\""), text.indexOf("\"params\""));
    EXPECT_LT(text.indexOf("\"modified\""), text.indexOf("\"noiseFloor\""));
    EXPECT_LT(text.indexOf("\"noiseRate\""), text.indexOf("\"noiseProfile\""));
}

// Only an absolute stored path is used. An empty or relative one falls back to a fixed subfolder
// of the user's documents folder.
TEST_F(AppStateTest, RecordingsGoToTheStoredAbsoluteFolderOrToDocuments) {
    auto state = makeState();
    const auto fallback = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory)
                              .getChildFile("Velmora Pro Aufnahmen");
    EXPECT_EQ(state->recordingsFolder(), fallback);
    // recordingsFolder reads the setting on each call, so a change shows without rebuilding the
    // state.
    state->settings().setValue("recordingsFolder", "relative/path");
    EXPECT_EQ(state->recordingsFolder(), fallback);
    state->settings().setValue("recordingsFolder", folder_.getFullPathName());
    EXPECT_EQ(state->recordingsFolder(), folder_);
}

TEST_F(AppStateTest, AppRulesThatAreNoArrayGiveAnEmptyList) {
    auto state = makeState();
    // Empty text, an object, unparsable text and a number are all not arrays, and each gives no
    // rules.
    for (const char* text : {"", "{}", "not json", "42"}) {
        state->settings().setValue("appRules", text);
        EXPECT_TRUE(state->loadAppRules().empty()) << text;
    }
    // Each array element becomes one rule. The number 5 yields a rule with the defaults (enabled,
    // empty process).
    state->settings().setValue("appRules", R"([5, {"process":"x.exe"}])");
    const auto rules = state->loadAppRules();
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_TRUE(rules[0].enabled);
    EXPECT_EQ(rules[0].process, "");
    EXPECT_EQ(rules[1].process, "x.exe");
}

}  // namespace
}  // namespace vmp
