/*
 * Shared base of the account page's cards. It owns the status line added at construction, delays
 * completion messages until after the page update, forwards update requests to the page's hook,
 * and offers helpers for laying out rows and hint labels.
 */
#include "ui/pages/AccountPageSection.h"

#include "ui/controls/HintLabel.h"

namespace vmp::ui {

AccountPageSection::AccountPageSection(const juce::String& title, const juce::String& description)
    : Section(title, description) {
    addAndMakeVisible(status_);
}

void AccountPageSection::showAfterUpdate(const juce::String& german, Tone tone) {
    // Posting through the message queue lets the page update triggered by the same completion run
    // first; the SafePointer makes the call skip the message if the card has been deleted in
    // between.
    juce::MessageManager::callAsync([section = SafePointer<AccountPageSection>(this), german, tone] {
        if (section != nullptr) section->status_.show(german, tone);
    });
}

void AccountPageSection::requestPageUpdate() {
    if (onPageUpdate) onPageUpdate();
}

int AccountPageSection::placeRow(const std::vector<std::pair<juce::Component*, int>>& row, int x, int y,
                                 int height) {
    bool first = true;
    for (const auto& [component, width] : row) {
        // Hidden components take neither space nor a gap: widths 100 and 50 from x 0, with the
        // first hidden, place the second at 0 and return 50.
        if (!component->isVisible()) continue;
        if (!first) x += kGap;
        component->setBounds(x, y, width, height);
        x += width;
        first = false;
    }
    return x;
}

std::unique_ptr<juce::Label> AccountPageSection::makeFlushHint(const juce::String& german) {
    auto label = makeHintLabel(german);
    label->setBorderSize({});
    label->setJustificationType(juce::Justification::centredLeft);
    return label;
}

}  // namespace vmp::ui
