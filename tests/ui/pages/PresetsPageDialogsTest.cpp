// The presets page's dialogs on a display of the test's own: save as, the
// delete question, import and export through the file dialog with real
// files, share codes through the system clipboard, and the folder button
// without a file manager.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "presets/PresetFile.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/ui/main/DisplayTestSupport.h"
#include "tests/ui/pages/PresetsPageTestSupport.h"
#include "ui/pages/PresetsPage.h"

namespace vmp::ui {
namespace {

// The message a box shows: the framework keeps it, after the title, in its one label.
juce::String messageOf(juce::AlertWindow& alert) {
    // Only the first label counts, and its text is taken after the first "title. ": a box titled
    // "Export" whose label reads "Export. Export fehlgeschlagen." yields "Export fehlgeschlagen.".
    for (auto* child : alert.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return label->getText().fromFirstOccurrenceOf(alert.getName() + ". ", false, false);
    // A box without a label gives an empty message, so every message check on it fails.
    return {};
}

class PresetsPageDialogs : public test::PageOnDisplay<PresetsPage> {
  protected:
    // The one open box or dialog; a test failure when there is not exactly one.
    juce::AlertWindow& alert() {
        const auto alerts = test::desktopWindows<juce::AlertWindow>();
        // Throwing makes gtest fail the test with the count of boxes instead of dereferencing an
        // empty list or picking one of several.
        if (alerts.size() != 1) throw std::runtime_error("open boxes: " + std::to_string(alerts.size()));
        return *alerts.front();
    }

    // Fills the open dialog's fields and presses the button with this result.
    void answer(int result, const std::map<juce::String, juce::String>& fields = {}) {
        auto& dialog = alert();
        // The named editors are filled before the result is given, so the page's callback reads
        // the typed text.
        for (const auto& [name, text] : fields) dialog.getTextEditor(name)->setText(text);
        dialog.exitModalState(result);
        // The page handles the result through the message loop; running it here means the checks
        // after answer() see that handling done.
        runMessageLoop();
    }

    void saveUserPreset(const juce::String& name) {
        ASSERT_TRUE(
            state_->presetStore().saveUserPreset(name, "warm und nah", test::keyValuesExample()).wasOk());
        // The page takes the store's presets into entries() only when the list is rebuilt; without
        // this the new file would have no row.
        page_->rebuildList();
    }

    const PresetInfo* entryNamed(const juce::String& name) const {
        const int row = test::rowNamed(page_->entries(), name);
        // Null when no row has that name, so tests can check both presence and absence.
        return row < 0 ? nullptr : &page_->entries()[static_cast<size_t>(row)];
    }

    void select(const juce::String& name) {
        page_->list().selectRow(test::rowNamed(page_->entries(), name));
        // A name without a row leaves nothing selected, so the test stops here instead of pressing
        // buttons on no selection.
        ASSERT_NE(page_->selectedEntry(), nullptr) << name;
    }
};

TEST_F(PresetsPageDialogs, SaveAsProposesANameForTheSettingAndCancelStoresNothing) {
    // Run in order on one state: untouched, the proposal is "Mein Preset"; after an edit of the
    // active "Natural Studio" it is that name; after applying a preset named "Kalibriert", that
    // name.
    const std::pair<const char*, std::function<void(AppState&)>> cases[] = {
        {"Mein Preset", [](AppState&) {}},
        {"Natural Studio", [](AppState& s) { s.editParams([](ChainParams& p) { p.output.gainDb = 1.0f; }); }},
        {"Kalibriert",
         [](AppState& s) {
             s.applyPreset({"Kalibriert", {}, false, {}, defaultChainParams()});
         }},
    };
    for (const auto& [proposed, setUp] : cases) {
        setUp(*state_);
        click(page_->saveAsButton());
        EXPECT_EQ(alert().getName(), "Preset speichern");
        EXPECT_EQ(alert().getTextEditorContents("name"), proposed);
        EXPECT_EQ(alert().getTextEditorContents("desc"), "");
        // Result 0 is the cancel button; after all three cancels the check below finds no file in
        // the presets folder.
        answer(0);
    }
    EXPECT_EQ(state_->presetsFolder().getNumberOfChildFiles(juce::File::findFiles), 0);
}

TEST_F(PresetsPageDialogs, SaveAsStoresTheUserPresetOrWarnsAboutAFactoryName) {
    click(page_->saveAsButton());
    // The surrounding spaces are trimmed: "  Mein Sound  " is stored as "Mein Sound.vmpreset" and
    // becomes the active preset's name.
    answer(1, {{"name", "  Mein Sound  "}, {"desc", "warm"}});
    EXPECT_TRUE(test::desktopWindows<juce::AlertWindow>().empty());
    const auto stored = readPresetFile(state_->presetsFolder().getChildFile("Mein Sound.vmpreset"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->description, "warm");
    EXPECT_EQ(state_->presetName(), "Mein Sound");
    EXPECT_NE(entryNamed("Mein Sound"), nullptr) << "the list was read again";

    click(page_->saveAsButton());
    // "natural studio" differs from the factory preset only in case and is refused with a warning
    // box instead of being stored.
    answer(1, {{"name", "natural studio"}});
    EXPECT_EQ(alert().getName(), "Preset");
    EXPECT_TRUE(messageOf(alert()).startsWith("Werkspresets"));
}

TEST_F(PresetsPageDialogs, DeleteAsksFirstAndRemovesTheFileOnlyOnYes) {
    saveUserPreset("Alt");
    const auto file = state_->presetsFolder().getChildFile("Alt.vmpreset");
    select("Alt");
    click(page_->deleteButton());
    EXPECT_EQ(alert().getName(), juce::String::fromUTF8("Preset löschen"));
    EXPECT_EQ(alert().getAlertType(), juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ(messageOf(alert()), juce::String::fromUTF8("\"Alt\" wirklich löschen?"));
    // Cancelling the question leaves the file in place.
    answer(0);
    EXPECT_TRUE(file.existsAsFile());

    // "Alt" is still selected after the cancelled question, so this second click asks again
    // without a new select.
    click(page_->deleteButton());
    answer(1);
    EXPECT_FALSE(file.exists());
    EXPECT_EQ(entryNamed("Alt"), nullptr);
}

TEST_F(PresetsPageDialogs, ExportAndImportGoThroughTheFileDialogWithRealFiles) {
    saveUserPreset("Warm");
    const auto out = folder_.getChildFile("out");
    ASSERT_TRUE(out.createDirectory());
    select("Warm");
    // The file dialog is answered with a name without extension; the check below shows ".vmpreset"
    // is added to it.
    answerFileRequests(out.getChildFile("geteilt"));
    click(page_->exportButton());
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].title, "Preset exportieren");
    EXPECT_TRUE(requests_[0].save);
    EXPECT_EQ(requests_[0].patterns, "*.vmpreset");
    EXPECT_EQ(requests_[0].start.getFileName(), "Warm.vmpreset");
    const auto exported = out.getChildFile("geteilt.vmpreset");
    ASSERT_TRUE(exported.existsAsFile()) << "the extension is added";
    EXPECT_TRUE(test::desktopWindows<juce::AlertWindow>().empty()) << "success shows nothing";

    // The original is deleted first, so a "Warm" row afterwards can only come from the imported
    // file.
    state_->presetStore().deleteUserPreset(*entryNamed("Warm"));
    answerFileRequests(exported);
    click(page_->importButton());
    ASSERT_EQ(requests_.size(), 2u);
    EXPECT_FALSE(requests_[1].save);
    const PresetInfo* imported = entryNamed("Warm");
    ASSERT_NE(imported, nullptr) << "the list was read again";
    EXPECT_EQ(imported->params, test::keyValuesExample());
}

TEST_F(PresetsPageDialogs, FailedImportAndExportWarnUnderTheirTitles) {
    const auto backup = folder_.getChildFile("backup.vmpreset");
    // A JSON file whose "format" is not a preset's is refused, even with the preset extension.
    ASSERT_TRUE(backup.replaceWithText(R"({"format": "VelmoraPro-Backup", "name": "X"})"));
    answerFileRequests(backup);
    click(page_->importButton());
    EXPECT_EQ(alert().getName(), "Import");
    EXPECT_EQ(messageOf(alert()), juce::String::fromUTF8("Keine gültige Velmora-Pro-Presetdatei."));
    // Closed so that the next alert() finds exactly one box.
    closeAlerts();

    // Row 0 is a factory preset; its export goes into a folder that does not exist, so writing
    // fails and the warning shows.
    page_->list().selectRow(0);
    answerFileRequests(folder_.getChildFile("missing").getChildFile("x.vmpreset"));
    click(page_->exportButton());
    EXPECT_EQ(alert().getName(), "Export");
    EXPECT_EQ(messageOf(alert()), "Export fehlgeschlagen.");
}

TEST_F(PresetsPageDialogs, ASharedCodeThroughTheClipboardComesBackAsTheSamePreset) {
    saveUserPreset("Warm");
    select("Warm");
    click(page_->shareButton());
    EXPECT_EQ(alert().getName(), "Preset teilen");
    EXPECT_TRUE(messageOf(alert()).startsWith(
        juce::String::fromUTF8("Der Code für \"Warm\" ist in der Zwischenablage.\n\nFüge ihn")));
    // The code is read back from the real system clipboard, where the share button put it.
    const auto code = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE(code.startsWith("VMP1-"));
    closeAlerts();

    click(page_->pasteButton());
    EXPECT_EQ(alert().getName(), juce::String::fromUTF8("Preset-Code einfügen"));
    // The paste dialog starts with the clipboard's text when that text is a code.
    EXPECT_EQ(alert().getTextEditorContents("code"), code) << "taken from the clipboard";
    answer(1);
    // Warm.vmpreset exists, so the received preset is stored beside it.
    EXPECT_EQ(state_->presetName(), "Warm 2");
    const PresetInfo* received = entryNamed("Warm 2");
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->params, test::keyValuesExample());
    EXPECT_EQ(received->description, "warm und nah");
    EXPECT_EQ(alert().getName(), "Preset-Code");
    EXPECT_EQ(messageOf(alert()), "\"Warm 2\" wurde hinzugefügt und ist jetzt aktiv.");
}

TEST_F(PresetsPageDialogs, PastedTextThatIsNoCodeWarnsAndAddsNothing) {
    // The clipboard holds text that is not a code, so the dialog starts empty and the text is
    // typed in instead.
    juce::SystemClipboard::copyTextToClipboard("Hallo");
    const auto before = page_->entries().size();
    click(page_->pasteButton());
    EXPECT_EQ(alert().getTextEditorContents("code"), "") << "only a code is taken from the clipboard";
    answer(1, {{"code", "Hallo"}});
    EXPECT_EQ(alert().getName(), "Preset-Code");
    EXPECT_TRUE(messageOf(alert()).startsWith("Das ist kein Velmora-Pro-Code."));
    EXPECT_EQ(page_->entries().size(), before);
    // The active preset stays the one the state started with.
    EXPECT_EQ(state_->presetName(), "Natural Studio");
}

TEST_F(PresetsPageDialogs, WithoutFileManagerTheFolderButtonShowsThePath) {
    // The folder button runs against a session bus of the test's own, and PATH points at an empty
    // directory, so no file manager program can be found.
    vmp::test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.start());
    const auto bin = folder_.getChildFile("bin");
    ASSERT_TRUE(bin.createDirectory());
    const vmp::test::ScopedEnvironmentVariable emptyPath("PATH", bin.getFullPathName().toRawUTF8());
    const auto presets = state_->presetsFolder();
    // With the folder gone, a click shows nothing and does not create the folder.
    ASSERT_TRUE(presets.deleteRecursively());
    click(page_->folderButton());
    EXPECT_TRUE(test::desktopWindows<juce::AlertWindow>().empty()) << "a missing folder is not made here";
    EXPECT_FALSE(presets.exists());

    ASSERT_TRUE(presets.createDirectory());
    click(page_->folderButton());
    EXPECT_EQ(alert().getName(), "Velmora Pro");
    // With the folder present but nothing to open it, its full path is shown in a box.
    EXPECT_TRUE(messageOf(alert()).contains(presets.getFullPathName()));
}

}  // namespace
}  // namespace vmp::ui
