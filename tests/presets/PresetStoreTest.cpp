/*
 * Tests PresetStore and the preset file text against a temporary folder provided by
 * PresetFolderTest. The cases cover the layout of the written text and the listing of factory
 * presets before user presets. They also cover how a name becomes a file name inside the folder,
 * and importing with normalised params and unique file names. Exporting, deleting and replacing
 * files are tested last.
 */
#include "presets/PresetStore.h"

#include <gtest/gtest.h>

#include "chain/FactoryPresets.h"
#include "presets/PresetFile.h"
#include "tests/presets/PresetTestFolder.h"

namespace vmp {
namespace {

class PresetStoreTest : public test::PresetFolderTest {
  protected:
    // Writes raw text into the store's folder, so tests can place files the store did not write.
    juce::File writeFile(const juce::String& name, const juce::String& text) const {
        const auto file = folder_.getChildFile(name);
        file.replaceWithText(text);
        return file;
    }

    std::vector<PresetInfo> userPresets() const { return test::userPresets(store_); }
};

TEST_F(PresetStoreTest, FileTextHasItsPropertyOrderSortedParamsAndCrLf) {
    ChainParams params = defaultChainParams();
    params.comp.ratio = 3.25f;
    const auto text = presetFileText(presetFileObject("Talk", "Nah", params));
    // Line ends are CRLF only: once CRLF is removed, no LF may remain.
    EXPECT_TRUE(text.contains("\r\n"));
    EXPECT_FALSE(text.replace("\r\n", "").containsChar('\n'));
    const int format = text.indexOf("\"format\""), version = text.indexOf("\"version\""),
              name = text.indexOf("\"name\""), description = text.indexOf("\"description\""),
              paramsAt = text.indexOf("\"params\"");
    EXPECT_LT(format, version);
    EXPECT_LT(version, name);
    EXPECT_LT(name, description);
    EXPECT_LT(description, paramsAt);
    // Parameter keys are in plain string order: "eq.band0.enabled" comes before "eq.enabled"
    // because 'b' sorts before 'e'.
    EXPECT_LT(text.indexOf("\"comp.attackMs\""), text.indexOf("\"deEsser.enabled\""));
    EXPECT_LT(text.indexOf("\"deEsser.enabled\""), text.indexOf("\"enhancer.airDb\""));
    EXPECT_LT(text.indexOf("\"eq.band0.enabled\""), text.indexOf("\"eq.enabled\""));

    const auto file = writeFile("Talk.vmpreset", text);
    const auto read = readPresetFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "Talk");
    // Writing then reading gives the same params, so the text round-trips.
    EXPECT_EQ(read->params, params);
}

TEST_F(PresetStoreTest, ListsFactoryPresetsThenReadableUserFilesByName) {
    // b.vmpreset has a foreign format and a.vmpreset has no params, yet both are listed. Broken
    // JSON, an array root, a .txt file and a folder named like a preset are not.
    writeFile("b.vmpreset", R"({"format":"Other","name":"Bee","params":{"output.gainDb":3}})");
    writeFile("a.vmpreset", R"({"name":"Ay","description":"first"})");
    writeFile("broken.vmpreset", "{ not json");
    writeFile("array.vmpreset", "[1, 2]");
    writeFile("ignored.txt", R"({"name":"Not a preset"})");
    ASSERT_TRUE(folder_.getChildFile("sub.vmpreset").createDirectory());

    const auto presets = store_.listPresets();
    const auto& factory = factoryPresets();
    // Factory presets come first in their own order, then the two readable user files.
    ASSERT_EQ(presets.size(), factory.size() + 2);
    for (size_t i = 0; i < factory.size(); ++i) {
        EXPECT_TRUE(presets[i].isFactory);
        EXPECT_EQ(presets[i].name, juce::String::fromUTF8(factory[i].name.c_str()));
        EXPECT_EQ(presets[i].file, juce::File());
    }
    const PresetInfo& first = presets[factory.size()];
    EXPECT_EQ(first.name, "Ay");
    EXPECT_EQ(first.description, "first");
    EXPECT_EQ(first.params, defaultChainParams());  // no "params": the defaults
    EXPECT_EQ(presets.back().name, "Bee");          // a wrong "format" is still listed
    EXPECT_EQ(presets.back().params.output.gainDb, 3.0f);
    // User entries keep the file they were read from; factory entries have none.
    EXPECT_EQ(presets.back().file, folder_.getChildFile("b.vmpreset"));
}

TEST_F(PresetStoreTest, UserPresetFilesStayInTheFolderWhateverTheName) {
    struct Case {
        const char* name;
        const char* file;
    };
    // Slashes, backslashes, colons and question marks are dropped while dots and tildes stay. So
    // "../../etc/passwd" becomes "....etcpasswd" and cannot climb out of the folder.
    for (const Case& c :
         {Case{"a/b:c?", "abc.vmpreset"}, Case{"../../etc/passwd", "....etcpasswd.vmpreset"},
          Case{"..", "...vmpreset"}, Case{"~Warm", "~Warm.vmpreset"}, Case{"~/.bashrc", "~.bashrc.vmpreset"},
          Case{"/abs/path", "abspath.vmpreset"}, Case{"C:\\Users\\x", "CUsersx.vmpreset"}}) {
        const auto file = store_.userPresetFile(juce::String::fromUTF8(c.name));
        EXPECT_EQ(file.getParentDirectory(), folder_) << c.name;
        EXPECT_EQ(file.getFileName(), c.file) << c.name;
    }
}

TEST_F(PresetStoreTest, ImportNormalisesParamsKeepsOtherPropertiesAndNeverOverwrites) {
    const auto outside = juce::File::createTempFile(".vmpreset");
    outside.replaceWithText(
        R"({"format":"VelmoraPro-Preset","name":" Talk ","extra":"kept","params":{"comp.ratio":5,"bogus":1}})");
    // Talk.vmpreset already exists, so the import must pick another name.
    writeFile("Talk.vmpreset", R"({"name":"Talk"})");

    // The name " Talk " is trimmed for the file name. Talk is taken, so the copy becomes Talk2,
    // and the next import becomes Talk3.
    ASSERT_TRUE(store_.importPresetFile(outside).wasOk());
    const auto copy = folder_.getChildFile("Talk2.vmpreset");
    ASSERT_TRUE(copy.existsAsFile());
    const auto object = juce::JSON::parse(copy.loadFileAsString());
    EXPECT_EQ(object["extra"].toString(), "kept");
    EXPECT_EQ(object["name"].toString(), " Talk ");  // the name inside is not rewritten
    EXPECT_FALSE(object["params"].hasProperty("bogus"));
    // params holds exactly one entry per known field: bogus is dropped and missing fields are
    // filled in.
    EXPECT_EQ(object["params"].getDynamicObject()->getProperties().size(), static_cast<int>(fields().size()));
    EXPECT_TRUE(copy.loadFileAsString().contains("\r\n"));
    ASSERT_TRUE(store_.importPresetFile(outside).wasOk());
    EXPECT_TRUE(folder_.getChildFile("Talk3.vmpreset").existsAsFile());

    outside.replaceWithText(R"({"format":"VelmoraPro-Preset","name":"Take 1"})");
    ASSERT_TRUE(store_.importPresetFile(outside).wasOk());
    // For a name ending in a digit, the second copy gets _2 instead of a bare 2.
    ASSERT_TRUE(store_.importPresetFile(outside).wasOk());
    EXPECT_TRUE(folder_.getChildFile("Take 1.vmpreset").existsAsFile());
    EXPECT_TRUE(folder_.getChildFile("Take 1_2.vmpreset").existsAsFile());

    // Without a name the file's own name is used.
    outside.replaceWithText(R"({"format":"VelmoraPro-Preset","name":"   "})");
    ASSERT_TRUE(store_.importPresetFile(outside).wasOk());
    EXPECT_TRUE(folder_.getChildFile(outside.getFileNameWithoutExtension() + ".vmpreset").existsAsFile());
    outside.deleteFile();
}

TEST_F(PresetStoreTest, ImportRefusesWhatIsNoPresetFile) {
    const auto outside = juce::File::createTempFile(".vmpreset");
    // A backup file, the format in another letter case, no format, an array root, broken JSON and
    // an empty file are all refused with the same message.
    for (const char* text :
         {R"({"format":"VelmoraPro-Backup","name":"x"})", R"({"format":"velmorapro-preset"})",
          R"({"name":"no format"})", "[1]", "{ broken", ""}) {
        outside.replaceWithText(text);
        const auto result = store_.importPresetFile(outside);
        EXPECT_EQ(result.getErrorMessage(), juce::String::fromUTF8("Keine gültige Velmora-Pro-Presetdatei."))
            << text;
    }
    outside.deleteFile();
    // A missing file fails as well, and none of these imports left a user preset behind.
    EXPECT_FALSE(store_.importPresetFile(outside).wasOk());
    EXPECT_TRUE(userPresets().empty());
}

TEST_F(PresetStoreTest, ExportWritesAnOrdinaryUserPresetFileOrSaysItFailed) {
    const PresetInfo factory = store_.listPresets().front();
    const auto target = folder_.getChildFile("exported.vmpreset");
    // A factory preset has no file, yet export writes one from its name and params.
    ASSERT_TRUE(PresetStore::exportPreset(factory, target).wasOk());
    const auto users = userPresets();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].name, factory.name);
    EXPECT_EQ(users[0].params, factory.params);
    // The exported file carries the preset format, so it can be imported again.
    EXPECT_EQ(juce::JSON::parse(target.loadFileAsString())["format"].toString(), PresetStore::kFormat);

    const auto intoMissingFolder = folder_.getChildFile("missing").getChildFile("x.vmpreset");
    EXPECT_EQ(PresetStore::exportPreset(factory, intoMissingFolder).getErrorMessage(),
              "Export fehlgeschlagen.");
}

TEST_F(PresetStoreTest, DeleteRemovesOnlyAnExistingUserFile) {
    const auto file = writeFile("Mine.vmpreset", R"({"name":"Mine"})");
    PresetInfo factory = store_.listPresets().front();
    factory.file = file;  // a factory entry is never touched, whatever it points at
    store_.deleteUserPreset(factory);
    EXPECT_TRUE(file.existsAsFile());
    store_.deleteUserPreset(userPresets().front());
    EXPECT_FALSE(file.existsAsFile());
    // An entry whose file is the presets folder itself must not remove the folder.
    store_.deleteUserPreset(PresetInfo{"Folder", {}, false, folder_, {}});
    EXPECT_TRUE(folder_.isDirectory());
}

TEST_F(PresetStoreTest, ReplacesTheTargetOrReportsThatItCouldNot) {
    const auto target = writeFile("keep.vmpreset", "original");
    // Returns true on success, and the target then holds the new text.
    ASSERT_TRUE(replaceFileWithText(target, "new"));
    EXPECT_EQ(target.loadFileAsString(), "new");
    const auto unwritable = folder_.getChildFile("missing").getChildFile("x.vmpreset");
    // A target in a missing folder fails without creating anything.
    EXPECT_FALSE(replaceFileWithText(unwritable, "x"));
    EXPECT_FALSE(unwritable.exists());
    // A folder of that name, even an empty one, is never taken away.
    const auto folder = folder_.getChildFile("folder.vmpreset");
    ASSERT_TRUE(folder.createDirectory());
    EXPECT_FALSE(replaceFileWithText(folder, "x"));
    EXPECT_TRUE(folder.isDirectory());
}

}  // namespace
}  // namespace vmp
