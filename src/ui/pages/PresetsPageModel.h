#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/pages/PresetsPage.h"

namespace vmp::ui {

// The rows of the preset list: name, description and kind, the active preset
// starred and drawn in the accent colour. Message thread only.
class PresetsPage::Model : public juce::ListBoxModel {
  public:
    explicit Model(PresetsPage& page) : page_(page) {}

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;

  private:
    PresetsPage& page_;
};

}  // namespace vmp::ui
