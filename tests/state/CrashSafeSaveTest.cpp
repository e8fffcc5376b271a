/*
 * Repeatedly kills a save while it runs (settings file, user preset, backup restore) and then
 * checks the files on disk. Each test hands survivesKillsWhileSaving a save step that takes a
 * round number, plus a check that reads the files back. The check accepts a complete old version
 * or a complete new one and rejects anything half written or missing.
 */
#include "StateTestSupport.h"
#include "presets/Backup.h"
#include "presets/PresetFile.h"
#include "tests/support/KillTrials.h"

namespace vmp::test {
namespace {

// Number of kill trials given to each of the three tests.
constexpr int kTrials = 100;

class CrashSafeSave : public StateFixture {};

TEST_F(CrashSafeSave, TheSettingsFileIsTheOldOrTheNewOneAfterAKill) {
    const juce::File file = settingsFile();
    // uiMode alternates between 1 and 2 with the round's parity, and the padding of 20000 to 20006
    // characters makes each write large and different from the last. The check accepts either mode
    // but fails on a lost or shortened padding.
    const auto save = [&](int round) {
        juce::PropertiesFile settings(file, AppState::settingsOptions());
        settings.setValue("uiMode", round % 2 == 0 ? 1 : 2);
        settings.setValue("padding", juce::String::repeatedString("x", 20000 + round % 7));
        settings.save();
    };
    // Round 0 puts a complete first version on disk before any kill happens.
    save(0);
    EXPECT_TRUE(survivesKillsWhileSaving(kTrials, save, [&] {
        juce::PropertiesFile settings(file, AppState::settingsOptions());
        const int mode = settings.getIntValue("uiMode");
        return (mode == 1 || mode == 2) && settings.getValue("padding").length() >= 20000;
    }));
}

TEST_F(CrashSafeSave, APresetIsTheOldOrTheNewOneAfterAKill) {
    const PresetStore store(folder_.getChildFile("Presets"));
    ASSERT_TRUE(store.folder().createDirectory());
    // Input gain alternates between +3 and -3 dB, so the check's abs(abs(gain) - 3) passes for
    // either version and fails for a missing or unreadable preset.
    const auto save = [&](int round) {
        ChainParams params = defaultChainParams();
        params.input.gainDb = round % 2 == 0 ? 3.0f : -3.0f;
        store.saveUserPreset("Podcast", juce::String::repeatedString("d", 150), params);
    };
    save(0);
    EXPECT_TRUE(survivesKillsWhileSaving(kTrials, save, [&] {
        const auto preset = readPresetFile(store.userPresetFile("Podcast"));
        return preset && std::abs(std::abs(preset->params.input.gainDb) - 3.0f) < 1e-6f;
    }));
}

// The settings and the "Warm" preset are saved before the backup is written, so the files already
// match the backup and a killed restore must leave them whole.
TEST_F(CrashSafeSave, ABackupRestoreLeavesWholeSettingsAndPresetsAfterAKill) {
    const PresetStore store(folder_.getChildFile("Presets"));
    ASSERT_TRUE(store.folder().createDirectory());
    juce::PropertiesFile settings(settingsFile(), AppState::settingsOptions());
    settings.setValue("theme", "dark");
    ASSERT_TRUE(settings.save());  // the old version is on disk before the first kill
    ASSERT_TRUE(store.saveUserPreset("Warm", {}, defaultChainParams()).wasOk());
    const juce::File backup = folder_.getChildFile("backup.json");
    // writeBackup reports success with an empty string.
    ASSERT_TRUE(writeBackup(settings, store, backup).isEmpty());
    EXPECT_TRUE(survivesKillsWhileSaving(
        kTrials,
        [&](int) {
            juce::PropertiesFile restored(settingsFile(), AppState::settingsOptions());
            restoreBackup(restored, store, backup);
        },
        [&] {
            juce::PropertiesFile reread(settingsFile(), AppState::settingsOptions());
            return reread.getValue("theme") == "dark" && readPresetFile(store.userPresetFile("Warm")).has_value();
        }));
}

}  // namespace
}  // namespace vmp::test
