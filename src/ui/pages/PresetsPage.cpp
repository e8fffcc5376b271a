/*
 * Lists the presets in a list box fed by Model, shows the selected preset's details and the action
 * buttons in a card, and hosts the ProgramCard with its program rules below. entries_ and
 * currentName_ are snapshots taken in rebuildList; Model reads them through entries() and
 * currentName(), and every action that changes the store or the active preset ends with
 * rebuildList. Dialogs are built when needed and run through runDialog, whose callback is dropped
 * once the page is gone. contentHeightFor places the list, the card and the program card at fixed
 * positions and returns the total height.
 */
#include "ui/pages/PresetsPage.h"

#include <algorithm>

#include "i18n/Translation.h"
#include "platform/AppFolders.h"
#include "platform/DesktopShell.h"
#include "presets/ShareCode.h"
#include "ui/FileRequest.h"
#include "i18n/Utf8.h"
#include "ui/controls/FrequencyText.h"
#include "ui/look/Palette.h"
#include "ui/pages/PresetsPageModel.h"
#include "ui/pages/PresetsPageProgramCard.h"

namespace vmp::ui {
namespace {

constexpr int kMargin = 20;
constexpr int kListHeight = 648;
constexpr int kCardHeight = 560;
constexpr int kProgramCardTop = 684;
constexpr int kProgramCardHeight = 348;
constexpr int kInner = 16;
constexpr int kButtonWidth = 180;
constexpr int kButtonHeight = 36;
constexpr int kRowHeight = 46;


// A sentence around a quoted name, each piece in the active language.
juce::String aroundName(const char* before, const juce::String& name, const char* after) {
    // Only the text around the name is translated; the name itself goes in unchanged between
    // quotes.
    return vmp::translate(utf8(before)) + "\"" + name + "\"" + vmp::translate(utf8(after));
}

juce::String oneDecimal(float value) {
    return juce::String(value, 1);
}

// The key values of a preset, as the details show them below its description.
juce::String keyValuesText(const ChainParams& p) {
    const auto dot = utf8("  ·  ");
    // For example a ratio of 4 and a threshold of -20 give "Kompressor 4.0:1 ab -20.0 dB",
    // followed by the enhancer values and the high-pass frequency.
    return "Kompressor " + oneDecimal(p.comp.ratio) + ":1 ab " + oneDecimal(p.comp.thresholdDb) + " dB" +
           dot + utf8("Präsenz ") + oneDecimal(p.enhancer.presenceDb) + " dB" + dot + utf8("Wärme ") +
           oneDecimal(p.enhancer.warmthDb) + " dB" + dot + "Bass " + oneDecimal(p.enhancer.bassDb) + " dB" +
           dot + "Hochpass " + formatFrequency(p.highPass.freq);
}

// A dialog built when it is shown, so its texts are translated here.
std::unique_ptr<juce::AlertWindow> makeDialog(const char* title, const juce::String& message,
                                              juce::MessageBoxIconType icon) {
    return std::make_unique<juce::AlertWindow>(vmp::translate(utf8(title)), message, icon);
}

// German title; the look and feel translates the box's texts.
void showBox(juce::MessageBoxIconType icon, const char* title, const juce::String& message) {
    juce::AlertWindow::showMessageBoxAsync(icon, utf8(title), message);
}

void addButtons(juce::AlertWindow& dialog, const char* confirm) {
    // The confirm button returns 1 (Return key) and cancel returns 0 (Escape key); the dialog
    // callbacks act only on 1.
    dialog.addButton(vmp::translate(utf8(confirm)), 1, juce::KeyPress(juce::KeyPress::returnKey));
    dialog.addButton(vmp::translate("Abbrechen"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
}

}  // namespace

PresetsPage::PresetsPage(AppState& state)
    : Page(state),
      model_(std::make_unique<Model>(*this)),
      card_("Presets",
            utf8("Werkspresets sind schreibgeschützt. Eigene Presets liegen als .vmpreset-Dateien im "
                 "Benutzerordner und lassen sich austauschen.")),
      summary_([this] { return summaryText(); }, uiFont(15.0f, true), false),
      programCard_(std::make_unique<ProgramCard>(state)) {
    // The model reads entries_, which stays empty until rebuildList runs at the end of the
    // constructor.
    list_.setModel(model_.get());
    list_.setRowHeight(kRowHeight);
    list_.setColour(juce::ListBox::backgroundColourId, palette().panel);
    list_.setColour(juce::ListBox::outlineColourId, palette().border);
    list_.setOutlineThickness(1);
    content().addAndMakeVisible(list_);
    content().addAndMakeVisible(card_);
    content().addAndMakeVisible(*programCard_);

    details_.setFont(uiFont(14.0f));
    details_.setColour(juce::Label::textColourId, palette().textDim);
    details_.setJustificationType(juce::Justification::topLeft);
    details_.setMinimumHorizontalScale(1.0f);
    details_.setBorderSize({});
    card_.addAndMakeVisible(summary_);
    card_.addAndMakeVisible(details_);
    buildButtons();
    // Runs last, once the buttons and labels exist, because updateSummary sets delete_'s state and
    // details_'s text.
    rebuildList();
}

PresetsPage::~PresetsPage() {
    // Clears the list box's pointer to the model before the members are torn down.
    list_.setModel(nullptr);
}

void PresetsPage::buildButtons() {
    load_.setColour(juce::TextButton::buttonColourId, palette().accent);
    share_.setColour(juce::TextButton::buttonColourId,
                     palette().accent2.withAlpha(static_cast<juce::uint8>(0xB2)));
    load_.onClick = [this] { loadSelected(); };
    saveAs_.onClick = [this] { saveAs(); };
    delete_.onClick = [this] { askDelete(); };
    folder_.onClick = [this] { openFolder(); };
    import_.onClick = [this] { importPreset(); };
    export_.onClick = [this] { exportSelected(); };
    share_.onClick = [this] { shareCode(); };
    paste_.onClick = [this] { pasteCode(); };
    for (auto* button : {&load_, &saveAs_, &delete_, &folder_, &import_, &export_, &share_, &paste_})
        card_.addAndMakeVisible(*button);
}

const PresetInfo* PresetsPage::selectedEntry() const {
    const int row = list_.getSelectedRow();
    // Guards against -1 (nothing selected) and against a row left selected after the list became
    // shorter.
    if (row < 0 || row >= static_cast<int>(entries_.size())) return nullptr;
    return &entries_[static_cast<std::size_t>(row)];
}

void PresetsPage::rebuildList() {
    // Order matters: entries are refreshed first, so updateContent reads the new row count,
    // updateSummary checks the selection against the new entries, and the program rows get the new
    // preset names.
    entries_ = state().presetStore().listPresets();
    currentName_ = state().presetName();
    list_.updateContent();
    list_.repaint();
    updateSummary();
    programCard_->fillRows(entries_);
}

juce::String PresetsPage::summaryText() const {
    // summary_ calls this text function when it paints, so updateSummary only needs to repaint it.
    return vmp::translate("Aktiv: ") + translateName(currentName_) +
           (modified_ ? vmp::translate(utf8("  (geändert)")) : juce::String());
}

void PresetsPage::updateSummary() {
    currentName_ = state().presetName();
    modified_ = state().isModified();
    summary_.repaint();
    const PresetInfo* entry = selectedEntry();
    // Factory presets cannot be deleted, and without a selection there is nothing to delete.
    delete_.setEnabled(entry != nullptr && !entry->isFactory);
    details_.setText(entry == nullptr ? utf8("Preset in der Liste auswählen (Doppelklick lädt es sofort).")
                                      : entry->description + "\n\n" + keyValuesText(entry->params) +
                                            utf8("\nDein Eingangspegel und die smarten Regler bleiben beim "
                                                 "Laden erhalten."),
                     juce::dontSendNotification);
    // Repainted so the star and accent colour follow currentName_ to the active row.
    list_.repaint();
}

void PresetsPage::refresh() {
    // Runs every frame, so it only updates the cheap auto-switch status.
    programCard_->refreshStatus();
}

void PresetsPage::loadSelected() {
    const PresetInfo* entry = selectedEntry();
    if (entry == nullptr) return;
    // rebuildList afterwards moves the active mark and refreshes the summary.
    state().applyPreset(*entry);
    rebuildList();
}

void PresetsPage::runDialog(std::unique_ptr<juce::AlertWindow> dialog,
                            std::function<void(int result, juce::AlertWindow& dialog)> done) {
    // Released because enterModalState, with its last argument true, deletes the window itself
    // once it is dismissed, after the callback has run.
    auto* window = dialog.release();
    const auto whenClosed = [page = SafePointer<PresetsPage>(this), window, done](int result) {
        // If the page is already gone, done is skipped; the window is still deleted by the modal
        // manager.
        if (page != nullptr) done(result, *window);
    };
    window->enterModalState(true, juce::ModalCallbackFunction::create(whenClosed), true);
}

void PresetsPage::saveAs() {
    const auto& name = state().presetName();
    // The current name is offered when the settings were changed or the name starts with
    // "Kalibriert"; otherwise a default name is offered.
    const bool keepName = state().isModified() || name.startsWith("Kalibriert");
    auto dialog = makeDialog("Preset speichern",
                             vmp::translate("Speichert die aktuellen Einstellungen als eigenes Preset."),
                             juce::MessageBoxIconType::NoIcon);
    dialog->addTextEditor("name", keepName ? name : vmp::translate("Mein Preset"), vmp::translate("Name:"));
    dialog->addTextEditor("desc", {}, vmp::translate("Beschreibung:"));
    addButtons(*dialog, "Speichern");
    runDialog(std::move(dialog), [this](int result, juce::AlertWindow& window) {
        // Any result other than the confirm button leaves everything unchanged.
        if (result != 1) return;
        const auto saved = state().saveUserPreset(window.getTextEditorContents("name"),
                                                  window.getTextEditorContents("desc"));
        // The list is rebuilt even after a failed save, so it always matches what is on disk.
        if (saved.failed()) showBox(juce::MessageBoxIconType::WarningIcon, "Preset", saved.getErrorMessage());
        rebuildList();
    });
}

void PresetsPage::askDelete() {
    const PresetInfo* entry = selectedEntry();
    if (entry == nullptr || entry->isFactory) return;
    auto dialog = makeDialog("Preset löschen", aroundName("", entry->name, " wirklich löschen?"),
                             juce::MessageBoxIconType::QuestionIcon);
    addButtons(*dialog, "Löschen");
    // The entry is captured by copy because rebuildList may replace entries_ while the dialog is
    // open, which would leave a pointer dangling.
    runDialog(std::move(dialog), [this, copy = *entry](int result, juce::AlertWindow&) {
        if (result != 1) return;
        state().presetStore().deleteUserPreset(copy);
        rebuildList();
    });
}

void PresetsPage::openFolder() {
    const auto folder = state().presetsFolder();
    // Does nothing when the presets folder does not exist.
    if (!folder.isDirectory()) return;
    const auto message = revealInFileManager(folder);
    // An empty message means the folder was shown; anything else is reported.
    if (message.isNotEmpty()) showBox(juce::MessageBoxIconType::WarningIcon, "Velmora Pro", message);
}

void PresetsPage::importPreset() {
    requestFile(*this, {"Preset importieren", {}, "*.vmpreset", false}, [this](const juce::File& file) {
        // A default-constructed File means the chooser was cancelled.
        if (file == juce::File()) return;
        const auto result = state().presetStore().importPresetFile(file);
        if (result.failed())
            showBox(juce::MessageBoxIconType::WarningIcon, "Import", result.getErrorMessage());
        rebuildList();
    });
}

void PresetsPage::exportSelected() {
    const PresetInfo* entry = selectedEntry();
    if (entry == nullptr) return;
    const auto start =
        documentsFolder().getChildFile(state().presetStore().userPresetFile(entry->name).getFileName());
    requestFile(*this, {"Preset exportieren", start, "*.vmpreset", true},
                [copy = *entry](const juce::File& file) {
                    if (file == juce::File()) return;
                    const auto result =
                        PresetStore::exportPreset(copy, file.withFileExtension(PresetStore::kExtension));
                    if (result.failed())
                        showBox(juce::MessageBoxIconType::WarningIcon, "Export", result.getErrorMessage());
                });
}

void PresetsPage::shareCode() {
    const PresetInfo* entry = selectedEntry();
    // Without a selection, the current settings are shared under the active preset's name.
    const PresetInfo current{state().presetName(), {}, false, {}, state().params()};
    const PresetInfo& preset = entry != nullptr ? *entry : current;
    juce::SystemClipboard::copyTextToClipboard(makeShareCode(preset));
    const auto text =
        aroundName("Der Code für ", preset.name, " ist in der Zwischenablage.") + "\n\n" +
        vmp::translate(
            utf8("Füge ihn einfach in Discord, WhatsApp & Co. ein (Strg+V). Deine Freunde klicken auf "
                 "\"Code von Freunden einfügen\" und haben sofort deinen Sound.")) +
        "\n\n" +
        vmp::translate(
            utf8("Geteilt werden nur Klangeinstellungen – keine Geräte, keine persönlichen Daten."));
    showBox(juce::MessageBoxIconType::InfoIcon, "Preset teilen", text);
}

void PresetsPage::pasteCode() {
    const auto clipboard = juce::SystemClipboard::getTextFromClipboard().trim();
    auto dialog = makeDialog("Preset-Code einfügen",
                             vmp::translate(utf8("Füge den Code ein, den du bekommen hast (beginnt mit VMP1-).")),
                             juce::MessageBoxIconType::NoIcon);
    // The clipboard is prefilled only when it already starts with the share-code prefix; otherwise
    // the field starts empty.
    dialog->addTextEditor("code", clipboard.startsWith(kShareCodePrefix) ? clipboard : juce::String(),
                          vmp::translate("Code:"));
    addButtons(*dialog, "Hinzufügen & laden");
    runDialog(std::move(dialog), [this](int result, juce::AlertWindow& window) {
        if (result == 1) addPastedCode(window.getTextEditorContents("code"));
    });
}

void PresetsPage::addPastedCode(const juce::String& code) {
    const auto added = addSharedPreset(code, state().presetStore());
    // A non-empty message means the code was rejected, and nothing else changes.
    if (added.message.isNotEmpty()) {
        showBox(juce::MessageBoxIconType::WarningIcon, "Preset-Code", added.message);
        return;
    }
    // First rebuild so the new preset is in entries_ and can be found by name; after applying it,
    // a second rebuild marks it active and updates the summary.
    rebuildList();
    const auto entry = std::find_if(entries_.begin(), entries_.end(),
                                    [&added](const PresetInfo& preset) { return preset.name == added.name; });
    if (entry != entries_.end()) state().applyPreset(*entry);
    rebuildList();
    showBox(juce::MessageBoxIconType::InfoIcon, "Preset-Code",
            aroundName("", added.name, " wurde hinzugefügt und ist jetzt aktiv."));
}

int PresetsPage::contentHeightFor(int width) {
    // For example, width 1200 gives a 520 wide list and a card at x 556 that is 624 wide; width
    // 800 gives a 400 wide list and a card at x 436 that is 344 wide.
    const int listWidth = std::min(width / 2, 520);
    list_.setBounds(kMargin, kMargin, listWidth, kListHeight);
    card_.setBounds(listWidth + 36, kMargin, width - listWidth - 56, kCardHeight);
    layOutCard(card_.getWidth() - 2 * kInner);
    programCard_->setBounds(kMargin, kProgramCardTop, width - 2 * kMargin, kProgramCardHeight);
    return kProgramCardTop + kProgramCardHeight + kMargin;
}

void PresetsPage::layOutCard(int contentWidth) {
    summary_.setBounds(kInner, 78, contentWidth, 26);
    const auto pair = [contentWidth](juce::Component& left, juce::Component& right, int y) {
        left.setBounds(kInner, y, kButtonWidth, kButtonHeight);
        // The right button starts at 206 (16 margin + 180 button + 10 gap) and shrinks with the
        // card, clamped to 0 … 180: contentWidth 300 gives 110.
        right.setBounds(206, y, std::clamp(contentWidth + kInner - 206, 0, kButtonWidth), kButtonHeight);
    };
    pair(load_, saveAs_, 112);
    pair(delete_, folder_, 158);
    pair(import_, export_, 204);
    // The share and paste buttons keep a fixed width of 370 whatever the card's width.
    share_.setBounds(kInner, 250, 370, kButtonHeight);
    paste_.setBounds(kInner, 296, 370, kButtonHeight);
    details_.setBounds(kInner, 344, contentWidth, 204);
}

}  // namespace vmp::ui
