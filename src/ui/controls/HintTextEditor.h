#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vmp::ui {

// A text field that shows a German hint, translated when painted, while it
// is empty and not being typed in. Message thread only.
class HintTextEditor : public juce::TextEditor {
  public:
    explicit HintTextEditor(const juce::String& hint, juce::juce_wchar maskCharacter = 0);

    const juce::String& hint() const { return hint_; }

    void paintOverChildren(juce::Graphics& g) override;

  private:
    juce::String hint_;
};

}  // namespace vmp::ui
