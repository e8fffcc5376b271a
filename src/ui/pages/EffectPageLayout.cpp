/*
 * Shared helpers for the effect pages: a flow that places each section into the currently shortest
 * column, a factory that creates knobs, binds them and adds them to a section, and a filler for
 * combo boxes.
 */
#include "ui/pages/EffectPageLayout.h"

#include <algorithm>

#include "ui/Page.h"
#include "ui/controls/Knob.h"
#include "ui/controls/Section.h"

namespace vmp::ui {
namespace {

constexpr int kTwoColumnWidth = 1151;
constexpr int kGap = 16;
constexpr int kLeft = 20;
constexpr int kSideMargins = 24;

}  // namespace

int layoutSections(const std::vector<Section*>& sections, int width, int top, int columns) {
    if (columns < 1) columns = width < kTwoColumnWidth ? 1 : 2;
    // Example: width 1200 with 2 columns gives (1200 - 32 - 24) / 2 = 572 px per column, and the
    // second column starts at 20 + 588 = 608.
    const int columnWidth = (width - kGap * columns - kSideMargins) / columns;
    std::vector<int> tops(static_cast<std::size_t>(columns), top);
    for (Section* section : sections) {
        // min_element returns the first minimum, so ties go to the leftmost column.
        const auto lowest = std::min_element(tops.begin(), tops.end());
        const int column = static_cast<int>(lowest - tops.begin());
        const int height = section->preferredHeight(columnWidth);
        section->setBounds(kLeft + column * (columnWidth + kGap), *lowest, columnWidth, height);
        *lowest += height + kGap;
    }
    // The result includes the trailing gap after each column's last section.
    return *std::max_element(tops.begin(), tops.end());
}

void addBoundKnobs(Page& page, Section& section, std::initializer_list<KnobSpec> specs,
                   std::vector<std::unique_ptr<Knob>>& knobs) {
    for (const KnobSpec& spec : specs) {
        auto knob = std::make_unique<Knob>(juce::String::fromUTF8(spec.caption), spec.minimum, spec.maximum,
                                           spec.step, juce::String::fromUTF8(spec.suffix), spec.skewMidpoint,
                                           spec.decimals, spec.frequencyDisplay);
        knob->slider().setTooltip(juce::String::fromUTF8(spec.tooltip));
        page.bindSlider(knob->slider(), spec.key);
        section.addItem(*knob, spec.width);
        // The knob was added to the section by reference before this move; moving the unique_ptr
        // keeps the object at the same address.
        knobs.push_back(std::move(knob));
    }
}

void addComboItems(juce::ComboBox& box, std::initializer_list<const char*> items) {
    int id = 1;
    // Ids start at 1 because JUCE uses id 0 to mean no selection.
    for (const char* item : items) box.addItem(juce::String::fromUTF8(item), id++);
}

}  // namespace vmp::ui
