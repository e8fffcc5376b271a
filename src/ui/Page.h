#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>
#include <vector>

#include "chain/ChainParams.h"
#include "state/AppState.h"
#include "ui/views/SpectrumAnalysis.h"

namespace vmp::ui {

// Base of every page: a vertically scrolling content area that lays itself
// out for a width, a refresh while visible, and bindings that keep controls
// in step with the chain parameters. Message thread only.
class Page : public juce::Component, public AppState::Listener {
  public:
    explicit Page(AppState& state);
    ~Page() override;

    // Called by the main component about 24 times a second while the page is
    // visible: message thread, every frame, so no needless allocation.
    virtual void refresh() {}
    // Called after the bound controls were refreshed from the parameters.
    virtual void syncFromParams() {}
    // Lays the content out for this width and returns the height it needs.
    virtual int contentHeightFor(int width) = 0;
    // Fills the page with a demonstration result for the screenshot export;
    // false when the page has none.
    virtual bool showDemonstrationResult() { return false; }

    // Refreshes every binding, then syncFromParams.
    void parametersChanged();

    // Writes the slider's value into the field (a key such as "comp.ratio")
    // through AppState::editParams; refreshed without notification unless a
    // mouse button is held on it.
    void bindSlider(juce::Slider& slider, const std::string& fieldKey);
    void bindToggle(juce::Button& button, const std::string& fieldKey);
    // The same for values that no single key names (such as the selected band's).
    void bindSlider(juce::Slider& slider, std::function<double(const ChainParams&)> get,
                    std::function<void(ChainParams&, double)> set);
    void bindToggle(juce::Button& button, std::function<bool(const ChainParams&)> get,
                    std::function<void(ChainParams&, bool)> set);
    // Items carry ids 1, 2, 3 …; get and set use the 0-based index.
    void bindCombo(juce::ComboBox& box, std::function<int(const ChainParams&)> get,
                   std::function<void(ChainParams&, int)> set);

    AppState& state() { return state_; }
    SpectrumAnalysis& spectrum() { return spectrum_; }
    juce::Component& content() { return content_; }
    juce::Viewport& viewport() { return viewport_; }

    std::function<void(int index)> onNavigate;

    void resized() override;
    void stateChanged() override { parametersChanged(); }

  private:
    AppState& state_;
    std::vector<std::function<void()>> bindings_;
    SpectrumAnalysis spectrum_;
    juce::Component content_;
    juce::Viewport viewport_;
};

}  // namespace vmp::ui
