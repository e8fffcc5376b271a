/*
 * Hosts the page's content in a viewport that scrolls only vertically, and listens to AppState
 * from construction until destruction. Each bind call does two things. It points the control's
 * change callback at AppState::editParams. It also stores a refresh closure in bindings_. When the
 * state reports a change, parametersChanged runs every closure, which pushes the current
 * parameters back into the controls without notification, and then lets the subclass sync.
 * Key-based binds look the field up once and capture a pointer to the registry entry, so that
 * entry must stay where it is while the page lives.
 */
#include "ui/Page.h"

namespace vmp::ui {
namespace {

constexpr int kScrollBarThickness = 10;
constexpr int kMinContentWidth = 600;

// Linear search of the registry by name. An unknown key halts debug builds and yields null, and
// the caller then binds nothing.
const Field* findField(const std::string& key) {
    for (const auto& field : fields())
        if (field.name == key) return &field;
    jassertfalse;  // a page bound a key the registry does not know
    return nullptr;
}

}  // namespace

Page::Page(AppState& state) : state_(state) {
    // false: the viewport does not own content_, which is a member destroyed with the page.
    viewport_.setViewedComponent(&content_, false);
    viewport_.setScrollBarsShown(true, false);
    viewport_.setScrollBarThickness(kScrollBarThickness);
    addAndMakeVisible(viewport_);
    // Paired with the removal in the destructor, so AppState never calls back into a destroyed
    // page.
    state_.addListener(this);
}

Page::~Page() {
    state_.removeListener(this);
}

void Page::resized() {
    viewport_.setBounds(getLocalBounds());
    // Resizing the content can move the view, so the scroll position is saved here and restored
    // after the resize.
    const auto position = viewport_.getViewPosition();
    // Leaves room for the vertical scroll bar but never goes below 600. An 800-wide viewport gives
    // 790; a 400-wide one still gives 600, and the excess is cut off because horizontal scrolling
    // is off.
    const int width = std::max(viewport_.getWidth() - kScrollBarThickness, kMinContentWidth);
    // At least the viewport's height, so short content still fills the view.
    const int height = std::max(contentHeightFor(width), viewport_.getHeight());
    content_.setSize(width, height);
    viewport_.setViewPosition(position);
}

void Page::parametersChanged() {
    // Bindings first, so syncFromParams sees controls that already show the new parameters.
    for (auto& refresh : bindings_) refresh();
    syncFromParams();
}

void Page::bindSlider(juce::Slider& slider, const std::string& fieldKey) {
    const Field* field = findField(fieldKey);
    if (field == nullptr) return;
    bindSlider(
        slider, [field](const ChainParams& params) { return field->get(params); },
        [field](ChainParams& params, double value) { field->set(params, value); });
}

void Page::bindToggle(juce::Button& button, const std::string& fieldKey) {
    const Field* field = findField(fieldKey);
    if (field == nullptr) return;
    bindToggle(
        button, [field](const ChainParams& params) { return field->get(params) >= 0.5; },
        [field](ChainParams& params, bool on) { field->set(params, on ? 1.0 : 0.0); });
}

void Page::bindSlider(juce::Slider& slider, std::function<double(const ChainParams&)> get,
                      std::function<void(ChainParams&, double)> set) {
    // The control is captured by reference, so it must outlive the page's callbacks and bindings.
    slider.onValueChange = [this, &slider, set = std::move(set)] {
        const double value = static_cast<float>(slider.getValue());
        state_.editParams([&set, value](ChainParams& params) { set(params, value); });
    };
    bindings_.push_back([this, &slider, get = std::move(get)] {
        // A knob under the user's hand is not pulled away from it.
        if (slider.isMouseButtonDown()) return;
        // dontSendNotification keeps the refresh from firing onValueChange and writing the value
        // straight back.
        slider.setValue(get(state_.params()), juce::dontSendNotification);
    });
}

void Page::bindToggle(juce::Button& button, std::function<bool(const ChainParams&)> get,
                      std::function<void(ChainParams&, bool)> set) {
    // The toggle state flips before onClick runs, so getToggleState reads the new value.
    button.setClickingTogglesState(true);
    button.onClick = [this, &button, set = std::move(set)] {
        const bool on = button.getToggleState();
        state_.editParams([&set, on](ChainParams& params) { set(params, on); });
    };
    bindings_.push_back([this, &button, get = std::move(get)] {
        button.setToggleState(get(state_.params()), juce::dontSendNotification);
    });
}

void Page::bindCombo(juce::ComboBox& box, std::function<int(const ChainParams&)> get,
                     std::function<void(ChainParams&, int)> set) {
    box.onChange = [this, &box, set] {
        // Ids are 1-based. Id 0 (nothing selected) gives −1 and is ignored.
        const int index = box.getSelectedId() - 1;
        if (index < 0) return;
        state_.editParams([&set, index](ChainParams& params) { set(params, index); });
    };
    bindings_.push_back([this, &box, get = std::move(get)] {
        // Adds 1 to the index, the inverse of the mapping above.
        box.setSelectedId(get(state_.params()) + 1, juce::dontSendNotification);
    });
}

}  // namespace vmp::ui
