#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

#include "presets/PresetStore.h"
#include "ui/Page.h"
#include "ui/controls/ComposedLabel.h"
#include "ui/controls/Section.h"

namespace vmp::ui {

// All presets, factory ones first, with the active one marked; load, save as,
// delete, import, export, the presets folder and share codes; below them the
// program rules of the auto-switch. Message thread only.
class PresetsPage : public Page {
  public:
    class Model;
    class ProgramCard;

    explicit PresetsPage(AppState& state);
    ~PresetsPage() override;

    // Message thread, every frame: only the auto-switch status.
    void refresh() override;
    void syncFromParams() override { updateSummary(); }
    int contentHeightFor(int width) override;

    // Reads the presets from disk again and refills the program rows.
    void rebuildList();
    void updateSummary();

    const std::vector<PresetInfo>& entries() const { return entries_; }
    const juce::String& currentName() const { return currentName_; }
    // The selected entry, nothing when no row (or a row beyond the list) is selected.
    const PresetInfo* selectedEntry() const;

    juce::ListBox& list() { return list_; }
    juce::TextButton& loadButton() { return load_; }
    juce::TextButton& saveAsButton() { return saveAs_; }
    juce::TextButton& deleteButton() { return delete_; }
    juce::TextButton& folderButton() { return folder_; }
    juce::TextButton& importButton() { return import_; }
    juce::TextButton& exportButton() { return export_; }
    juce::TextButton& shareButton() { return share_; }
    juce::TextButton& pasteButton() { return paste_; }
    const ComposedLabel& summaryLabel() const { return summary_; }
    const juce::Label& detailsLabel() const { return details_; }
    ProgramCard& programCard() { return *programCard_; }

  private:
    void buildButtons();
    juce::String summaryText() const;
    void loadSelected();
    void saveAs();
    void askDelete();
    void openFolder();
    void importPreset();
    void exportSelected();
    void shareCode();
    void pasteCode();
    void addPastedCode(const juce::String& code);
    // Shows the dialog modally; done runs with the pressed button's result
    // while the dialog still exists, and only while the page does.
    void runDialog(std::unique_ptr<juce::AlertWindow> dialog,
                   std::function<void(int result, juce::AlertWindow& dialog)> done);
    void layOutCard(int width);

    std::vector<PresetInfo> entries_;
    juce::String currentName_;
    std::unique_ptr<Model> model_;
    juce::ListBox list_;
    Section card_;
    juce::TextButton load_{"Laden"}, saveAs_{"Speichern unter ..."},
        delete_{juce::String::fromUTF8("Löschen")}, folder_{juce::String::fromUTF8("Ordner öffnen")},
        import_{"Importieren ..."}, export_{"Exportieren ..."}, share_{"Mit Freunden teilen (Code kopieren)"},
        paste_{juce::String::fromUTF8("Code von Freunden einfügen ...")};
    bool modified_ = false;
    ComposedLabel summary_;
    juce::Label details_;
    std::unique_ptr<ProgramCard> programCard_;
};

}  // namespace vmp::ui
