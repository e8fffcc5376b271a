#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vmp::ui {

// A titled card with an optional "Aktiv" switch that flows its items left to
// right in rows of 100 px, with an optional header above them and an optional
// side component at the right. The owner keeps the components. Message thread only.
class Section : public juce::Component {
  public:
    Section(const juce::String& title, const juce::String& description = {}, bool hasSwitch = false);

    // Appends to the item flow and makes the component visible.
    void addItem(juce::Component& component, int width);
    void setHeaderComponent(juce::Component& component, int height);
    void setSideComponent(juce::Component& component, int width);

    // The height that shows every item at this width.
    int preferredHeight(int width) const;
    // For owners that place their own controls: the top of the free area
    // below the title and description, and its left and right margin.
    int contentTop() const;
    static constexpr int kContentMargin = 16;

    bool hasSwitch() const { return hasSwitch_; }
    // Present only with hasSwitch; pages bind it to the effect's "enabled" field.
    juce::ToggleButton& activeSwitch() { return switch_; }

    void paint(juce::Graphics& g) override;
    void resized() override;

  private:
    struct Item {
        juce::Component* component;
        int width;
    };

    const juce::String title_;
    const juce::String description_;
    const bool hasSwitch_;
    juce::ToggleButton switch_{"Aktiv"};
    std::vector<Item> items_;
    juce::Component* header_ = nullptr;
    int headerHeight_ = 0;
    juce::Component* side_ = nullptr;
    int sideWidth_ = 0;
};

}  // namespace vmp::ui
