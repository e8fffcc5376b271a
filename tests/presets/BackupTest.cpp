/*
 * Tests writing and restoring a backup of the settings and the user presets. Each test gets a
 * temporary folder holding two Computer instances, each a settings file plus a presets folder, so
 * a backup written from one can be restored onto the other. Restore cases feed hand-written backup
 * text. They check that only an exact format string is accepted, that settings and presets are
 * restored independently when a part has the wrong type, and that preset names cannot put files
 * outside the presets folder.
 */
#include "presets/Backup.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/presets/PresetTestFolder.h"
#include "tests/support/TemporaryPath.h"

namespace vmp {
namespace {

// The exact text restoreBackup returns when it refuses a file.
const juce::String kRefused = juce::String::fromUTF8("Keine gültige Sicherungsdatei.");

juce::PropertiesFile::Options settingsOptions() {
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1;  // no message loop here: only explicit saves
    return options;
}

// One computer's settings file and presets folder, in a temporary folder.
struct Computer {
    // settingsFile is declared before settings, so it is already set when the properties file is
    // built from it. The presets folder is created here so that writes into it do not fail.
    explicit Computer(const juce::File& root)
        : settingsFile(root.getChildFile("Velmora Pro.settings")),
          settings(settingsFile, settingsOptions()),
          store(root.getChildFile("Presets")) {
        store.folder().createDirectory();
    }

    // Writes a preset file straight into the folder that differs from the defaults only in output
    // gain, so tests can tell presets apart by that value.
    void addPreset(const juce::String& name, float outputGainDb) const {
        ChainParams params = defaultChainParams();
        params.output.gainDb = outputGainDb;
        store.userPresetFile(name).replaceWithText(presetFileText(presetFileObject(name, "", params)));
    }

    // File name to contents, to see that nothing changed.
    std::map<juce::String, juce::String> presetFiles() const {
        std::map<juce::String, juce::String> files;
        // Not recursive, so only files directly in the presets folder count.
        for (const auto& file : store.folder().findChildFiles(juce::File::findFiles, false))
            files[file.getFileName()] = file.loadFileAsString();
        return files;
    }

    std::vector<PresetInfo> userPresets() const { return test::userPresets(store); }

    juce::File settingsFile;
    juce::PropertiesFile settings;
    PresetStore store;
};

// Deleted after the computers inside it, whose settings save themselves when destroyed.
struct TemporaryFolder {
    ~TemporaryFolder() { file.deleteRecursively(); }
    juce::File file = test::uniqueTemporaryPath("vmp-backup");
};

// Members are destroyed in reverse order, so both computers go first, saving their settings,
// before temporary_ deletes the folder. root_ refers to temporary_, which must therefore be
// declared first.
class BackupTest : public ::testing::Test {
  protected:
    // Every call rewrites the same backup.json under the root.
    juce::File writeBackupText(const juce::String& text) const {
        const auto file = root_.getChildFile("backup.json");
        file.replaceWithText(text);
        return file;
    }

    TemporaryFolder temporary_;
    const juce::File& root_ = temporary_.file;
    Computer here_{root_.getChildFile("here")};
    Computer there_{root_.getChildFile("there")};
};

TEST_F(BackupTest, FileHasFormatVersionSettingsInKeyOrderAndUserPresetsWithCrLf) {
    // Keys are set out of alphabetical order to show that the backup keeps the settings' own
    // order.
    here_.settings.setValue("zeta", "last");
    here_.settings.setValue("sampleRate", 44100);
    here_.settings.setValue("state", R"({"preset":"Warm","modified":true})");
    here_.addPreset("Warm", 1.5f);
    here_.addPreset("Talk", -2.0f);

    const auto file = root_.getChildFile("backup.json");
    ASSERT_EQ(writeBackup(here_.settings, here_.store, file), "");
    const auto text = file.loadFileAsString();
    // More than ten lines means the JSON is spread over lines rather than written on one.
    EXPECT_GT(juce::StringArray::fromLines(text).size(), 10);
    // Once every CRLF is removed no lone CR or LF may remain, so all line ends are CRLF.
    EXPECT_FALSE(text.replace("\r\n", "").containsAnyOf("\r\n"));

    const juce::var backup = juce::JSON::parse(text);
    EXPECT_LT(text.indexOf("\"format\""), text.indexOf("\"version\""));
    EXPECT_LT(text.indexOf("\"version\""), text.indexOf("\"settings\""));
    EXPECT_LT(text.indexOf("\"settings\""), text.indexOf("\"presets\""));
    EXPECT_EQ(backup["format"].toString(), "VelmoraPro-Backup");
    EXPECT_TRUE(backup["version"].isInt());
    EXPECT_EQ(static_cast<int>(backup["version"]), 1);

    auto* settings = backup["settings"].getDynamicObject();
    ASSERT_NE(settings, nullptr);
    const auto& properties = settings->getProperties();
    ASSERT_EQ(properties.size(), 3);
    const juce::StringArray keys{"zeta", "sampleRate", "state"};
    for (int i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(properties.getName(i).toString(), keys[i]);
        // Settings hold their values as text, so 44100 comes back as a string and not as a number.
        EXPECT_TRUE(properties.getValueAt(i).isString()) << keys[i];
        EXPECT_EQ(properties.getValueAt(i).toString(), here_.settings.getValue(keys[i]));
    }

    // User presets only, in list order (by file name), each as its file parsed.
    const auto* presets = backup["presets"].getArray();
    ASSERT_NE(presets, nullptr);
    ASSERT_EQ(presets->size(), 2);
    // Talk sorts before Warm by file name. Each element, turned back into file text, must equal
    // its preset file exactly.
    EXPECT_EQ(presetFileText((*presets)[0]), here_.store.userPresetFile("Talk").loadFileAsString());
    EXPECT_EQ(presetFileText((*presets)[1]), here_.store.userPresetFile("Warm").loadFileAsString());
}

TEST_F(BackupTest, WithoutUserPresetsThePresetsAreAnEmptyArray) {
    const auto file = root_.getChildFile("backup.json");
    // With nothing set and no preset files, both parts are still written, as empty containers.
    ASSERT_EQ(writeBackup(here_.settings, here_.store, file), "");
    const juce::var backup = juce::JSON::parse(file.loadFileAsString());
    ASSERT_TRUE(backup["presets"].isArray());
    EXPECT_EQ(backup["presets"].size(), 0);
    ASSERT_NE(backup["settings"].getDynamicObject(), nullptr);
    EXPECT_EQ(backup["settings"].getDynamicObject()->getProperties().size(), 0);
}

TEST_F(BackupTest, AnUnwritableTargetFailsAndLeavesNoFile) {
    const auto target = root_.getChildFile("no/such/folder/backup.json");
    // The folder path does not exist, so writing fails with this message.
    EXPECT_EQ(writeBackup(here_.settings, here_.store, target), "Sicherung fehlgeschlagen.");
    EXPECT_FALSE(target.exists());
}

TEST_F(BackupTest, RoundTripBringsSettingsInOrderAndPresetsToAnotherComputer) {
    here_.settings.setValue("theme", "dark");
    here_.settings.setValue("monitorVolume", 0.25);
    here_.settings.setValue("closeToTray", false);
    // Characters that are special in XML must survive both the XML settings storage and the
    // backup's JSON.
    here_.settings.setValue("windowState", "<not xml & \"quoted\">");
    here_.addPreset("Warm", 1.5f);
    // A non-ASCII name checks that file names and contents survive the round trip.
    here_.addPreset(juce::String::fromUTF8("Stimme ü"), 0.1f);

    const auto file = root_.getChildFile("backup.json");
    ASSERT_EQ(writeBackup(here_.settings, here_.store, file), "");
    ASSERT_EQ(restoreBackup(there_.settings, there_.store, file), "");

    // Comparing the key and value arrays checks order as well as content.
    EXPECT_EQ(there_.settings.getAllProperties().getAllKeys(),
              here_.settings.getAllProperties().getAllKeys());
    EXPECT_EQ(there_.settings.getAllProperties().getAllValues(),
              here_.settings.getAllProperties().getAllValues());
    EXPECT_EQ(there_.presetFiles(), here_.presetFiles());
    const auto restored = there_.userPresets();
    const auto original = here_.userPresets();
    ASSERT_EQ(restored.size(), original.size());
    for (size_t i = 0; i < restored.size(); ++i) {
        EXPECT_EQ(restored[i].name, original[i].name);
        EXPECT_EQ(restored[i].params, original[i].params);
    }

    // Saved at once, not left for a timer.
    const juce::PropertiesFile reread(there_.settingsFile, settingsOptions());
    // millisecondsBeforeSaving is -1, so the value only reaches the file if restore saved it
    // itself.
    EXPECT_EQ(reread.getValue("monitorVolume"), here_.settings.getValue("monitorVolume"));
}

TEST_F(BackupTest, RestoreReplacesWhatTheBackupHoldsAndKeepsTheRest) {
    here_.settings.setValue("keep", "mine");
    here_.settings.setValue("theme", "dark");
    here_.addPreset("Other", 4.0f);
    here_.addPreset("Warm", 2.0f);
    const auto otherText = here_.store.userPresetFile("Other").loadFileAsString();

    // Version 7 is still accepted. Of the two Warm entries the later one wins, and the entry
    // without a name becomes Preset.vmpreset.
    const auto file = writeBackupText(R"({"format": "VelmoraPro-Backup", "version": 7,
        "settings": {"theme": "light", "sampleRate": 48000, "closeToTray": true},
        "presets": [{"name": "Warm", "params": {"output.gainDb": -3}},
                    {"name": "Warm", "params": {"output.gainDb": -6}},
                    {"params": {"output.gainDb": 5}}]})");
    ASSERT_EQ(restoreBackup(here_.settings, here_.store, file), "");

    const juce::StringArray keys{"keep", "theme", "sampleRate", "closeToTray"};
    // The number and the boolean come back as the texts 48000 and 1. The new keys follow the kept
    // one, in backup order.
    const juce::StringArray values{"mine", "light", "48000", "1"};
    EXPECT_EQ(here_.settings.getAllProperties().getAllKeys(), keys);
    EXPECT_EQ(here_.settings.getAllProperties().getAllValues(), values);

    const auto presets = here_.userPresets();
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0].file.getFileName(), "Other.vmpreset");
    // Other is not in the backup and stays as it was.
    EXPECT_EQ(presets[0].file.loadFileAsString(), otherText);
    EXPECT_EQ(presets[1].file.getFileName(), "Preset.vmpreset");  // no name
    EXPECT_EQ(presets[1].params.output.gainDb, 5.0f);
    EXPECT_EQ(presets[2].file.getFileName(), "Warm.vmpreset");  // the later of the two
    // Warm existed with 2.0 dB and was overwritten, ending with -6 from the later entry.
    EXPECT_EQ(presets[2].params.output.gainDb, -6.0f);
    const auto text = presets[2].file.loadFileAsString();
    // Restored preset files are written with CRLF line ends too.
    EXPECT_TRUE(text.contains("\r\n"));
    EXPECT_FALSE(text.replace("\r\n", "").containsAnyOf("\r\n"));
}

TEST_F(BackupTest, ARefusedFileChangesNothing) {
    here_.settings.setValue("theme", "dark");
    // Saved first, so the file on disk can be compared after each refused restore.
    ASSERT_TRUE(here_.settings.save());
    here_.addPreset("Warm", 2.0f);
    const auto settingsText = here_.settingsFile.loadFileAsString();
    const auto files = here_.presetFiles();

    // The settings and presets parts are valid, so each case is refused only for its format, its
    // root or its syntax.
    const juce::String parts =
        R"("settings": {"theme": "light", "new": "1"}, "presets": [{"name": "Warm"}, {"name": "New"}])";
    const std::pair<const char*, juce::String> cases[] = {
        {"missing file", {}},
        {"not JSON", "{\"format\": \"VelmoraPro-Backup\", " + parts},
        {"array root", "[{\"format\": \"VelmoraPro-Backup\", " + parts + "}]"},
        {"string root", "\"VelmoraPro-Backup\""},
        {"no format", "{" + parts + "}"},
        {"other letter case", "{\"format\": \"velmorapro-backup\", " + parts + "}"},
        {"trailing space", "{\"format\": \"VelmoraPro-Backup \", " + parts + "}"},
        {"a preset file", "{\"format\": \"VelmoraPro-Preset\", " + parts + "}"},
    };
    for (const auto& [label, text] : cases) {
        const auto file = root_.getChildFile("backup.json");
        // Deleting first makes the empty-text case a missing file rather than an empty one.
        file.deleteFile();
        if (text.isNotEmpty()) file.replaceWithText(text);
        EXPECT_EQ(restoreBackup(here_.settings, here_.store, file), kRefused) << label;
        EXPECT_EQ(here_.settings.getAllProperties().size(), 1) << label;
        EXPECT_EQ(here_.settings.getValue("theme"), "dark") << label;
        // needsToBeSaved being false, together with the unchanged file, shows nothing changed in
        // memory or on disk.
        EXPECT_FALSE(here_.settings.needsToBeSaved()) << label;
        EXPECT_EQ(here_.settingsFile.loadFileAsString(), settingsText) << label;
        EXPECT_EQ(here_.presetFiles(), files) << label;
    }
}

TEST_F(BackupTest, APartOfTheWrongTypeRestoresNothingOfThatPart) {
    const juce::String settings = R"("settings": {"theme": "light"})";
    const juce::String presets = R"("presets": [{"name": "Warm"}])";
    struct Case {
        const char* label;
        juce::String parts;
        bool settingsRestored, presetsRestored;
    };
    const Case cases[] = {
        {"settings missing", presets, false, true},
        {"settings a string", R"("settings": "theme=light", )" + presets, false, true},
        {"settings an array", R"("settings": [{"theme": "light"}], )" + presets, false, true},
        {"presets missing", settings, true, false},
        {"presets an object", settings + R"(, "presets": {"name": "Warm"})", true, false},
        {"presets null", settings + R"(, "presets": null)", true, false},
    };
    // Each case uses its own computer folder named by its label, so presets from one case cannot
    // count in the next.
    for (const auto& [label, parts, settingsRestored, presetsRestored] : cases) {
        Computer target(root_.getChildFile(label));
        target.settings.setValue("theme", "dark");
        const auto file = writeBackupText("{\"format\": \"VelmoraPro-Backup\", " + parts + "}");
        EXPECT_EQ(restoreBackup(target.settings, target.store, file), "") << label;
        // Settings are only taken from an object and presets only from an array. A part of any
        // other type is skipped while the other part is still restored.
        EXPECT_EQ(target.settings.getValue("theme"), settingsRestored ? "light" : "dark") << label;
        // One property either way: theme is kept as dark or replaced by light, and nothing is
        // added.
        EXPECT_EQ(target.settings.getAllProperties().size(), 1) << label;
        EXPECT_EQ(target.store.userPresetFile("Warm").existsAsFile(), presetsRestored) << label;
        EXPECT_EQ(target.presetFiles().size(), presetsRestored ? 1u : 0u) << label;
    }
}

TEST_F(BackupTest, HostileNamesStayInsideThePresetsFolder) {
    // Deep enough that "../../x" would land inside the temporary folder, and
    // run from there so that a path taken as relative would land there too.
    Computer target(root_.getChildFile("a/b/c"));
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(root_.setAsCurrentWorkingDirectory());
    const juce::StringArray names{"../../x",
                                  "/etc/passwd",
                                  "a\\b",
                                  "..",
                                  "sub/dir/name",
                                  "C:\\Windows\\x",
                                  "~/.bashrc",
                                  juce::String::repeatedString("n", 300)};
    juce::StringArray elements;
    for (const auto& name : names) elements.add("{\"name\": " + juce::JSON::toString(name) + "}");
    const auto file = writeBackupText("{\"format\": \"VelmoraPro-Backup\", \"presets\": [" +
                                      elements.joinIntoString(", ") + "]}");
    const auto result = restoreBackup(target.settings, target.store, file);
    // The working directory is restored before the assertion, which would otherwise return early
    // and leave it changed.
    workingDirectory.setAsCurrentWorkingDirectory();
    ASSERT_EQ(result, "");

    // Recursive search of the whole temporary folder: every preset file must sit directly in the
    // target's presets folder.
    for (const auto& preset : root_.findChildFiles(juce::File::findFiles, true, "*.vmpreset"))
        EXPECT_EQ(preset.getParentDirectory(), target.store.folder()) << preset.getFullPathName();
    // The absolute name must not have produced a file at that absolute path.
    EXPECT_FALSE(juce::File("/etc/passwd.vmpreset").exists());
    juce::StringArray listed;
    for (const auto& preset : target.userPresets()) listed.add(preset.name);
    // Both lists are sorted the same way, so only the set of names is compared.
    listed.sort(false);
    auto expected = names;
    expected.sort(false);
    EXPECT_EQ(listed, expected);  // the "name" property keeps the name as it was
}

// An element that is not an object would become a file the list never reads,
// and a null would even replace an existing "Preset" file: such elements are skipped.
TEST_F(BackupTest, ElementsThatAreNoObjectsAreSkipped) {
    here_.addPreset("Preset", 3.0f);
    const auto files = here_.presetFiles();
    const auto file = writeBackupText(
        R"({"format": "VelmoraPro-Backup", "presets": [null, 5, "Warm", [{"name": "Warm"}], true, {"name": "Good"}]})");
    ASSERT_EQ(restoreBackup(here_.settings, here_.store, file), "");

    auto expected = files;
    // Good is the only new file; the existing Preset file is unchanged despite the null element.
    expected["Good.vmpreset"] = presetFileText(juce::JSON::parse(R"({"name": "Good"})"));
    EXPECT_EQ(here_.presetFiles(), expected);
    // Preset and Good are the only user presets.
    EXPECT_EQ(here_.userPresets().size(), 2u);
}

}  // namespace
}  // namespace vmp
