#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

#include "ui/pages/RecordingPage.h"

namespace vmp::ui {

// The recording list's rows: one processed take each, shown by its name
// without "_bearbeitet" and with its date and size. Message thread only.
class RecordingPage::ListModel : public juce::ListBoxModel {
  public:
    // The processed takes of the folder (not of sub-folders), newest first.
    void fill(const juce::File& folder);
    const juce::Array<juce::File>& files() const { return files_; }
    // A take's name as its row shows it.
    static juce::String rowName(const juce::File& file);

    // After every change of the selected rows.
    std::function<void()> onSelectionChanged;

    int getNumRows() override { return files_.size(); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged(int lastRowSelected) override;

  private:
    juce::Array<juce::File> files_;
};

}  // namespace vmp::ui
