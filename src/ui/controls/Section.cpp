/*
 * Lays out and paints a titled card whose children are components the owner keeps. The constructor
 * and the add and set methods add them as children. resized places the header, the side component
 * and the item rows below the title and the optional description. preferredHeight predicts the
 * height that the same row flow needs, so an owner can size the card before layout. The title and
 * the description are stored untranslated and translated on each paint.
 */
#include "ui/controls/Section.h"

#include <algorithm>

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {

namespace {
constexpr int kMargin = 16;
constexpr int kTitleBlock = 40;
constexpr int kDescriptionBlock = 38;
constexpr int kBottomGap = 12;
constexpr int kHeaderGap = 8;
constexpr int kRowHeight = 100;
constexpr int kItemHeight = 94;
constexpr int kItemGap = 8;
constexpr int kSideMinHeight = 100;
constexpr int kSideGap = 12;
constexpr float kCorner = 10.0f;
}  // namespace

Section::Section(const juce::String& title, const juce::String& description, bool hasSwitch)
    : title_(title), description_(description), hasSwitch_(hasSwitch) {
    if (hasSwitch_) addAndMakeVisible(switch_);
}

void Section::addItem(juce::Component& component, int width) {
    items_.push_back({&component, width});
    addAndMakeVisible(component);
}

void Section::setHeaderComponent(juce::Component& component, int height) {
    header_ = &component;
    headerHeight_ = height;
    addAndMakeVisible(component);
}

void Section::setSideComponent(juce::Component& component, int width) {
    side_ = &component;
    sideWidth_ = width;
    addAndMakeVisible(component);
}

int Section::preferredHeight(int width) const {
    // Items flow in the width left after the margins and the side column, with at least 100 px.
    // For example, at width 600 with no side component, 568 px remain.
    const int available = std::max(width - (side_ != nullptr ? sideWidth_ + kSideGap : 0) - 2 * kMargin, 100);
    int rows = items_.empty() ? 0 : 1;
    int running = 0;
    for (const auto& item : items_) {
        // Gaps count into the running width. In the example, items of 200 px give running widths
        // of 208 and 416; the third item's 616 exceeds 568, so 2 rows are needed. The running > 0
        // check gives an item wider than the row a row of its own rather than an empty row.
        if (running > 0 && running + item.width > available) {
            ++rows;
            running = 0;
        }
        running += item.width + kItemGap;
    }
    // 90 is the title block (40), the description block (38) and the bottom gap (12). A header
    // adds its own height plus its 8 px gap. When the description is empty, its 38 px are taken
    // off on the return line.
    const int top = header_ != nullptr ? headerHeight_ + 98 : 90;
    const int body = rows * kRowHeight < 117 && side_ != nullptr ? 120 : rows * kRowHeight;
    return top + body - (description_.isEmpty() ? kDescriptionBlock : 0);
}

int Section::contentTop() const {
    return kTitleBlock + (description_.isEmpty() ? 0 : kDescriptionBlock);
}

void Section::paint(juce::Graphics& g) {
    const auto& colours = palette();
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(colours.panel);
    g.fillRoundedRectangle(bounds, kCorner);
    g.setColour(colours.border.withAlpha(static_cast<juce::uint8>(0xB2)));
    g.drawRoundedRectangle(bounds.reduced(0.5f), kCorner, 1.0f);

    g.setFont(uiFont(16.0f, true));
    g.setColour(colours.text);
    g.drawText(vmp::translate(title_), kMargin, 10, getWidth() - 160, 22, juce::Justification::centredLeft,
               false);

    if (description_.isNotEmpty()) {
        g.setFont(uiFont(13.0f));
        g.setColour(colours.textDim);
        g.drawFittedText(vmp::translate(description_), kMargin, 36, getWidth() - 2 * kMargin, 34,
                         juce::Justification::topLeft, 2, 1.0f);
    }
}

void Section::resized() {
    const int w = getWidth();
    // The switch sits 110 px in from the right edge, on the title line.
    if (hasSwitch_) switch_.setBounds(w - 110, 10, 96, 24);

    auto area = getLocalBounds();
    area.removeFromTop(kTitleBlock);
    if (description_.isNotEmpty()) area.removeFromTop(kDescriptionBlock);
    area.removeFromBottom(kBottomGap);
    // Items and the header use the full inner width; a side component then narrows only the item
    // area.
    int contentWidth = std::max(w - 2 * kMargin, 0);

    if (header_ != nullptr) {
        const auto header = area.removeFromTop(headerHeight_);
        header_->setBounds(kMargin, header.getY(), contentWidth, header.getHeight());
        area.removeFromTop(kHeaderGap);
    }
    if (side_ != nullptr) {
        // The side width is clamped to the inner width and taken from the right. Its height is at
        // least 100 px even when few rows are left below.
        const int sideWidth = std::min(contentWidth, sideWidth_);
        contentWidth -= sideWidth;
        side_->setBounds(kMargin + contentWidth, area.getY(), sideWidth,
                         std::max(area.getHeight(), kSideMinHeight));
    }

    int x = kMargin;
    int y = area.getY();
    for (const auto& item : items_) {
        // The x > kMargin check keeps an item that is wider than the row on the current row when
        // it is the row's first item.
        if (x + item.width > kMargin + contentWidth && x > kMargin) {
            x = kMargin;
            y += kRowHeight;
        }
        item.component->setBounds(x, y, item.width, kItemHeight);
        x += item.width + kItemGap;
    }
}

}  // namespace vmp::ui
