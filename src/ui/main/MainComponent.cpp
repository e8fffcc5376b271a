/*
 * Builds and drives the main window: a header with logo, status line, mode switch, update and mute
 * buttons, a side bar of navigation buttons, and one page per page-table slot, of which one is
 * visible at a time. A timer calls tick every 41 ms, which refreshes the visible page and, every
 * eighth tick, rebuilds the header from engine, state and update manager. Page selection goes
 * through showPage, which keeps page visibility, button toggle states and layout in step; mode
 * changes reported by AppState hide unavailable nav buttons and restack the side bar.
 */
#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "i18n/Translation.h"
#include "ui/look/Palette.h"
#include "ui/main/Logo.h"
#include "ui/main/ModeSwitch.h"
#include "ui/main/NavButton.h"
#include "ui/main/PageFactory.h"

namespace vmp::ui {
namespace {

constexpr int kNavWidth = 236;
constexpr int kHeaderHeight = 56;
constexpr int kNavTop = 72;
constexpr int kNavStep = 44;
constexpr int kNavButtonHeight = 42;
constexpr int kRefreshMs = 41;
// Eight ticks of 41 ms: the header is rebuilt about every 328 ms.
constexpr int kHeaderEveryTicks = 8;

// Shared by every main component, so a rebuilt window keeps the rhythm.
int tickCounter = 0;

}  // namespace

// Every page and nav button must exist before showPage(0) and updateNavVisibility, which walk all
// kPageCount slots; setSize then triggers resized with the final visibility, and the timer starts
// last, once everything is built.
MainComponent::MainComponent(AppState& state, OnlineServices online)
    : state_(state), updates_(online.updates), modeSwitch_(std::make_unique<ModeSwitch>(state)) {
    // It paints its whole area, so the window need not paint beneath it on every refresh.
    setOpaque(true);
    update_.setButtonText(juce::String::fromUTF8("Update verfügbar"));
    update_.setColour(juce::TextButton::buttonColourId, palette().accent2);
    // The update button opens the account page, which holds the update card.
    update_.onClick = [this] { showPage(kAccountPage); };
    addChildComponent(update_);

    addAndMakeVisible(*modeSwitch_);

    mute_.setColour(juce::TextButton::buttonOnColourId, palette().bad);
    mute_.setClickingTogglesState(true);
    mute_.setTooltip("Mikrofon stummschalten (Strg+M)");
    // A click toggles the button before onClick runs, so its new toggle state is the mute value to
    // store.
    mute_.onClick = [this] { state_.setMute(mute_.getToggleState()); };
    addAndMakeVisible(mute_);

    logo_ = makeLogoImage();
    for (int i = 0; i < kPageCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // onNavigate lets a page ask for another page; the request goes through showPage and its
        // clamping.
        pages_[index] = createPage(i, state_, online);
        pages_[index]->onNavigate = [this](int target) { showPage(target); };
        addChildComponent(*pages_[index]);
        nav_[index] = std::make_unique<NavButton>(i, juce::String::fromUTF8(kPages[index].title));
        nav_[index]->onClick = [this, i] { showPage(i); };
        addAndMakeVisible(*nav_[index]);
    }
    setWantsKeyboardFocus(true);
    state_.addListener(this);
    showPage(0);
    updateNavVisibility();
    refreshHeader();
    setSize(kWidth, kHeight);
    startTimer(kRefreshMs);
}

MainComponent::~MainComponent() {
    state_.removeListener(this);
}

juce::Button& MainComponent::navButton(int index) {
    return *nav_[static_cast<std::size_t>(index)];
}

bool MainComponent::isPageAvailable(int index) const {
    return ui::isPageAvailable(state_.uiMode(), index);
}

void MainComponent::showPage(int index) {
    // Out-of-range indices are clamped, e.g. 15 becomes 11, the account page; a page the current
    // mode lacks sets the mode to Advanced (1).
    index = juce::jlimit(0, kPageCount - 1, index);
    if (!isPageAvailable(index)) state_.setUiMode(1);
    current_ = index;
    for (int i = 0; i < kPageCount; ++i) {
        const auto slot = static_cast<std::size_t>(i);
        pages_[slot]->setVisible(i == index);
        nav_[slot]->setToggleState(i == index, juce::dontSendNotification);
    }
    // parametersChanged runs only on the page being shown, each time it is selected, before it is
    // laid out.
    page(index).parametersChanged();
    resized();
    // Same bounds as before: the framework would not lay the content out again.
    page(index).resized();
}

void MainComponent::updateNavVisibility() {
    for (int i = 0; i < kPageCount; ++i) nav_[static_cast<std::size_t>(i)]->setVisible(isPageAvailable(i));
}

void MainComponent::tick() {
    // A hidden window skips the page refresh but still counts ticks, so the header keeps its
    // schedule.
    if (isShowing()) page(current_).refresh();
    if (++tickCounter % kHeaderEveryTicks == 0) refreshHeader();
}

void MainComponent::refreshHeader() {
    auto& engine = state_.engine();
    const bool muted = state_.params().input.mute;
    StatusLine line = makeStatusLine(engine.getStatus(), muted, engine.isCableRouting(), state_.presetName());
    // Only the 56-pixel header strip is repainted, and only when the status actually differs, so
    // most refreshes redraw nothing.
    if (line != status_) {
        status_ = std::move(line);
        repaint(0, 0, getWidth(), kHeaderHeight);
    }
    // Synced without notification, so setting the button does not run its own callbacks and write
    // mute back into the state.
    mute_.setToggleState(muted, juce::dontSendNotification);
    refreshUpdateButton();
}

// Offered while an update can be fetched or installed; the status text makes room for it.
void MainComponent::refreshUpdateButton() {
    const auto state = updates_.state();
    const bool show = state == UpdateManager::available || state == UpdateManager::ready;
    // "ready" offers installing, "available" the download text; the text is set on every call,
    // visibility and the header repaint only on change.
    update_.setButtonText(state == UpdateManager::ready ? "Update installieren"
                                                        : juce::String::fromUTF8("Update verfügbar"));
    if (show != update_.isVisible()) {
        update_.setVisible(show);
        repaint(0, 0, getWidth(), kHeaderHeight);
    }
}

juce::Colour MainComponent::statusColour() const {
    const Palette& p = palette();
    switch (status_.tone) {
        case StatusLine::Tone::Good:
            return p.good;
        case StatusLine::Tone::Warn:
            return p.warn;
        case StatusLine::Tone::Bad:
            break;
    }
    // Bad and any value outside the three tones fall through to the bad colour.
    return p.bad;
}

void MainComponent::paint(juce::Graphics& g) {
    const Palette& p = palette();
    g.fillAll(p.background);
    g.setColour(p.surface);
    g.fillRect(0, 0, kNavWidth, getHeight());
    g.fillRect(0, 0, getWidth(), kHeaderHeight);
    g.setColour(p.border.withAlpha(static_cast<juce::uint8>(0x99)));
    g.fillRect(0, kHeaderHeight, getWidth(), 1);
    g.fillRect(kNavWidth, kHeaderHeight, 1, getHeight() - kHeaderHeight);

    g.drawImage(logo_, juce::Rectangle<float>(16.0f, 12.0f, 32.0f, 32.0f));
    g.setColour(p.text);
    g.setFont(uiFont(18.0f, true));
    g.drawText("Velmora Pro", 58, 10, 200, 22, juce::Justification::centredLeft, true);
    g.setColour(p.textMuted);
    g.setFont(uiFont(11.5f));
    g.drawText(vmp::translate("Virtuelles Tonstudio"), 58, 30, 200, 16, juce::Justification::centredLeft,
               true);

    g.setColour(statusColour());
    g.fillEllipse(260.0f, 23.0f, 10.0f, 10.0f);
    g.setColour(p.textDim);
    g.setFont(uiFont(13.5f));
    // The status text stops short of the right-hand controls: 420 px clears the mode switch and
    // mute button, 600 px also the update button at 580 px from the right. At 1320 px wide the
    // text gets 622 or 442 px.
    const int reserved = update_.isVisible() ? 600 : 420;
    g.drawText(status_.displayText(), 278, 8, getWidth() - 278 - reserved, 40,
               juce::Justification::centredLeft, true);
}

void MainComponent::resized() {
    const int w = getWidth();
    // Measured from the right edge so the controls follow a resize: at 1320 px the update button
    // spans 740 to 910, the mode switch 920 to 1190 and mute 1204 to 1304.
    modeSwitch_->setBounds(w - 400, 12, 270, 32);
    update_.setBounds(w - 580, 12, 170, 32);
    mute_.setBounds(w - 116, 12, 100, 32);
    int y = kNavTop;
    for (auto& button : nav_) {
        // Hidden nav buttons take no slot, so visible ones stack without gaps, 44 px apart from y
        // 72.
        if (!button->isVisible()) continue;
        button->setBounds(0, y, kNavWidth, kNavButtonHeight);
        y += kNavStep;
    }
    // All pages share one area right of the side bar and below the header, past their one-pixel
    // separator lines; only visibility tells them apart.
    for (auto& page : pages_)
        page->setBounds(kNavWidth + 1, kHeaderHeight + 1, w - kNavWidth - 1, getHeight() - kHeaderHeight - 1);
}

bool MainComponent::keyPressed(const juce::KeyPress& key) {
    // Ctrl+M flips mute from the state's current value; the mute button catches up at the next
    // header refresh.
    if (key == juce::KeyPress('m', juce::ModifierKeys::ctrlModifier, 0)) {
        state_.setMute(!state_.params().input.mute);
        return true;
    }
    return false;
}

void MainComponent::stateChanged() {
    // Any state change repaints the header strip; the status text itself is only recomputed in
    // refreshHeader.
    repaint(0, 0, getWidth(), kHeaderHeight);
}

void MainComponent::uiModeChanged() {
    updateNavVisibility();
    // A mode that drops the current page falls back to the dashboard; resized afterwards restacks
    // the nav buttons updateNavVisibility just showed or hid.
    if (!isPageAvailable(current_)) showPage(0);
    modeSwitch_->repaint();
    resized();
}

}  // namespace vmp::ui
