/*
 * Draws the program's controls in a flat style from the process-wide palette, which is read at
 * paint time, so an applied theme shows on the next repaint without a new look-and-feel. Captions,
 * menu items, placeholders, tooltips and alert texts pass through translate. The measuring
 * overrides translate the same text, so sizes match what is drawn. Alert windows, menu items and
 * tooltips keep the base classes' layout. Text buttons take their caption colour from
 * readableCaptionColour.
 */
#include "ui/look/StudioLookAndFeel.h"

#include <algorithm>
#include <cmath>

#include "i18n/Translation.h"
#include "ui/look/Palette.h"
#include "ui/look/Theme.h"

namespace vmp::ui {
namespace {

constexpr float kCornerRadius = 6.0f;
constexpr juce::uint8 kDisabledAlpha = 128;
// The message box's margin on every side, and how far its buttons move down.
constexpr int kAlertMargin = 25;
constexpr int kAlertButtonDrop = 40;

// A weighted RGB distance from black, from 0 for black to 1 for white; a pure red gives the square
// root of 0.241, about 0.49.
float perceivedBrightness(juce::Colour c) {
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt(0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

// Inset by half a pixel, so that a 1 px outline falls fully inside the component's bounds.
juce::Rectangle<float> outlineArea(const juce::Component& component) {
    return {0.5f, 0.5f, static_cast<float>(component.getWidth()) - 1.0f,
            static_cast<float>(component.getHeight()) - 1.0f};
}

// Both ends are strict: a range that starts or ends at 0 does not count.
bool rangeSpansZero(const juce::Slider& slider) {
    return slider.getMinimum() < 0.0 && slider.getMaximum() > 0.0;
}

}  // namespace

juce::Colour readableCaptionColour(juce::Colour background, juce::Colour text) {
    if (background.getAlpha() == 0) return text;
    const float backgroundBrightness = perceivedBrightness(background);
    // On the accent 0xFF6D4AFF (brightness about 0.41), white text (1.0) is 0.59 apart and stays.
    // A dark text of about 0.10 is only 0.31 apart, and because the fill is below 0.6 it becomes
    // white.
    if (std::abs(backgroundBrightness - perceivedBrightness(text)) >= 0.45f) return text;
    return backgroundBrightness < 0.6f ? juce::Colours::white : palette().text;
}

StudioLookAndFeel::StudioLookAndFeel() {
    applyLookAndFeelColours(*this);
}

void StudioLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width,
                                      int height, bool isScrollbarVertical, int thumbStartPosition,
                                      int thumbSize, bool isMouseOver, bool) {
    // Only the thumb is drawn, inset 3 px on both sides across the bar; the track stays unpainted.
    const juce::Rectangle<int> thumb =
        isScrollbarVertical ? juce::Rectangle<int>(x + 3, thumbStartPosition, width - 6, thumbSize)
                            : juce::Rectangle<int>(thumbStartPosition, y + 3, thumbSize, height - 6);
    g.setColour(isMouseOver ? palette().textMuted : palette().border);
    g.fillRoundedRectangle(thumb.toFloat(), 3.0f);
}

void StudioLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour,
                                             bool shouldDrawButtonAsHighlighted,
                                             bool shouldDrawButtonAsDown) {
    const bool on = button.getToggleState();
    // A toggled button takes its on colour instead of the background it was passed.
    juce::Colour fill = on ? button.findColour(juce::TextButton::buttonOnColourId) : backgroundColour;
    // Disabled wins over pressed, and pressed wins over hover, so only one shade applies.
    if (!button.isEnabled())
        fill = fill.withMultipliedAlpha(0.5f);
    else if (shouldDrawButtonAsDown)
        fill = fill.darker(0.2f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter(0.12f);

    const auto area = outlineArea(button);
    g.setColour(fill);
    g.fillRoundedRectangle(area, kCornerRadius);
    g.setColour(on ? fill.brighter(0.3f) : palette().border);
    g.drawRoundedRectangle(area, kCornerRadius, 1.0f);
}

juce::Font StudioLookAndFeel::getTextButtonFont(juce::TextButton&, int) {
    return uiFont(14.0f, true);
}

void StudioLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool) {
    const bool on = button.getToggleState();
    // The fill is chosen as drawButtonBackground chooses it, so the contrast check sees the colour
    // the caption sits on, before any hover or press shading.
    const juce::Colour background =
        button.findColour(on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    const juce::Colour text =
        button.findColour(on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.setColour(
        readableCaptionColour(background, text).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
    // The caption is inset 8 px at the sides and 2 px at the top and bottom, and wraps to at most
    // two lines.
    g.drawFittedText(vmp::translate(button.getButtonText()), 8, 2, button.getWidth() - 16,
                     button.getHeight() - 4, juce::Justification::centred, 2);
}

void StudioLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                         bool shouldDrawButtonAsHighlighted, bool) {
    const Palette& p = palette();
    const bool on = button.getToggleState();
    const bool enabled = button.isEnabled();
    const float height = static_cast<float>(button.getHeight());

    // A 34 by 18 px track is centred vertically at x 2. The 14 px knob sits 2 px inside it, at x 4
    // when off and x 20 when on, and the caption starts at x 44.
    const juce::Rectangle<float> track(2.0f, height / 2.0f - 9.0f, 34.0f, 18.0f);
    juce::Colour trackColour = on                              ? p.accent
                               : shouldDrawButtonAsHighlighted ? p.border.brighter(0.2f)
                                                               : p.border;
    // When disabled, the track is always the faded border colour, even when on; only the knob's
    // position then shows the state.
    if (!enabled) trackColour = p.border.withAlpha(kDisabledAlpha);
    g.setColour(trackColour);
    g.fillRoundedRectangle(track, 9.0f);

    const juce::Colour knob = juce::Colours::white;
    g.setColour(enabled ? knob : knob.withAlpha(kDisabledAlpha));
    g.fillEllipse(on ? 20.0f : 4.0f, track.getY() + 2.0f, 14.0f, 14.0f);

    g.setFont(uiFont(14.0f));
    g.setColour(enabled ? p.text : p.textMuted);
    g.drawFittedText(vmp::translate(button.getButtonText()), 44, 0, button.getWidth() - 44,
                     button.getHeight(), juce::Justification::centredLeft, 2);
}

juce::AlertWindow* StudioLookAndFeel::createAlertWindow(
    const juce::String& title, const juce::String& message, const juce::String& button1,
    const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType,
    int numButtons, juce::Component* associatedComponent) {
    // The window keeps the texts it is built with, so they are translated first.
    // The plain builder lays it out; the V4 builder would add a margin of its own.
    auto* window = LookAndFeel_V2::createAlertWindow(
        vmp::translate(title), vmp::translate(message), vmp::translate(button1), vmp::translate(button2),
        vmp::translate(button3), iconType, numButtons, associatedComponent);
    // Expanding by 25 px on every side moves none of the children. Only the TextButton children
    // are moved, 25 px right and 40 px down, and other children keep the positions the base
    // builder gave them.
    window->setBounds(window->getBounds().expanded(kAlertMargin));
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            button->setTopLeftPosition(button->getPosition() +
                                       juce::Point<int>(kAlertMargin, kAlertButtonDrop));
    return window;
}

void StudioLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                          bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                          bool hasSubMenu, const juce::String& text,
                                          const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                          const juce::Colour* textColour) {
    // Only the item text is translated; the shortcut text is drawn as passed.
    LookAndFeel_V4::drawPopupMenuItem(g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                      vmp::translate(text), shortcutKeyText, icon, textColour);
}

juce::Font StudioLookAndFeel::getPopupMenuFont() {
    return uiFont(14.0f);
}

void StudioLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                                  int standardMenuItemHeight, int& idealWidth,
                                                  int& idealHeight) {
    // The size is measured on the translated text, so a menu is as wide as what drawPopupMenuItem
    // draws.
    LookAndFeel_V4::getIdealPopupMenuItemSize(vmp::translate(text), isSeparator, standardMenuItemHeight,
                                              idealWidth, idealHeight);
}

void StudioLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                     juce::ComboBox& box) {
    const Palette& p = palette();
    // The arrow-button area passed in is ignored; the chevron is drawn between 22 and 14 px from
    // the right edge, around the vertical centre.
    const auto area = outlineArea(box);
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(area, kCornerRadius);
    // The true argument also counts focus held by a child, such as the box's text editor.
    g.setColour(box.hasKeyboardFocus(true) ? p.accent : p.border);
    g.drawRoundedRectangle(area, kCornerRadius, 1.0f);

    const float right = static_cast<float>(width);
    const float middle = static_cast<float>(height) / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath(right - 22.0f, middle - 2.0f);
    chevron.lineTo(right - 18.0f, middle + 2.5f);
    chevron.lineTo(right - 14.0f, middle - 2.0f);
    g.setColour(p.textDim);
    g.strokePath(chevron,
                 juce::PathStrokeType(1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Font StudioLookAndFeel::getComboBoxFont(juce::ComboBox&) {
    return uiFont(14.0f);
}

void StudioLookAndFeel::drawComboBoxTextWhenNothingSelected(juce::Graphics& g, juce::ComboBox& box,
                                                            juce::Label& label) {
    g.setColour(findColour(juce::ComboBox::textColourId).withMultipliedAlpha(0.5f));
    const auto font = label.getLookAndFeel().getLabelFont(label);
    g.setFont(font);
    const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    // The number of lines is the area height divided by the font height, and at least 1.
    g.drawFittedText(vmp::translate(box.getTextWhenNothingSelected()), area, label.getJustificationType(),
                     std::max(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight())),
                     label.getMinimumHorizontalScale());
}

void StudioLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label) {
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    // While the label is being edited, its editor shows the text, so only the background is
    // filled.
    if (label.isBeingEdited()) return;

    const juce::Font font = getLabelFont(label);
    g.setFont(font);
    g.setColour(
        label.findColour(juce::Label::textColourId).withMultipliedAlpha(label.isEnabled() ? 1.0f : 0.5f));
    const auto area = getLabelBorderSize(label).subtractedFrom(label.getLocalBounds());
    // For example, a 40 px area with a 14 px font allows 2 lines; an area shorter than the font
    // still gets 1.
    const int lines = std::max(1, static_cast<int>(static_cast<float>(area.getHeight()) / font.getHeight()));
    // What the user can edit is data, not interface text.
    const bool editable = label.isEditableOnSingleClick() || label.isEditableOnDoubleClick();
    g.drawFittedText(editable ? label.getText() : vmp::translate(label.getText()), area,
                     label.getJustificationType(), lines, 1.0f);
}

juce::Font StudioLookAndFeel::getLabelFont(juce::Label& label) {
    // Each label keeps the font set on it; uiFont is not imposed here.
    return label.getFont();
}

void StudioLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPos, float, float, juce::Slider::SliderStyle,
                                         juce::Slider& slider) {
    const Palette& p = palette();
    const auto bounds = juce::Rectangle<int>(x, y, width, height).toFloat();
    const bool horizontal = slider.isHorizontal();
    // The track is 4 px thick and centred across the slider. Horizontally the value part runs from
    // the left to sliderPos; vertically it runs from sliderPos down to the bottom.
    const auto track = horizontal ? bounds.withSizeKeepingCentre(bounds.getWidth(), 4.0f)
                                  : bounds.withSizeKeepingCentre(4.0f, bounds.getHeight());
    g.setColour(p.border);
    g.fillRoundedRectangle(track, 2.0f);

    const juce::Colour value =
        slider.isEnabled() ? slider.findColour(juce::Slider::trackColourId) : p.textMuted;
    g.setColour(value);
    // Disabled sliders draw the value part and the thumb ring in textMuted instead of the track
    // colour.
    g.fillRoundedRectangle(horizontal ? track.withRight(sliderPos) : track.withTop(sliderPos), 2.0f);

    const juce::Point<float> centre = horizontal ? juce::Point<float>(sliderPos, track.getCentreY())
                                                 : juce::Point<float>(track.getCentreX(), sliderPos);
    const auto thumb = juce::Rectangle<float>(16.0f, 16.0f).withCentre(centre);
    g.setColour(p.text);
    g.fillEllipse(thumb);
    g.setColour(value);
    g.drawEllipse(thumb, 2.0f);
}

void StudioLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                         float sliderPosProportional, float rotaryStartAngle,
                                         float rotaryEndAngle, juce::Slider& slider) {
    const Palette& p = palette();
    const bool enabled = slider.isEnabled();
    // The bounds are inset by 4 px. The arc runs 3 px inside this radius, and the knob body 8 px
    // inside it.
    const auto bounds = juce::Rectangle<int>(x, y, width, height).toFloat().reduced(4.0f);
    const float radius = std::min(bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const auto centre = bounds.getCentre();
    const float span = rotaryEndAngle - rotaryStartAngle;
    const float angle = rotaryStartAngle + sliderPosProportional * span;

    const float arcRadius = radius - 3.0f;
    const juce::PathStrokeType arcStroke(3.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    juce::Path background;
    background.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle,
                             true);
    g.setColour(p.border);
    g.strokePath(background, arcStroke);

    // A range around zero shows the value's distance from zero, not from the minimum.
    const float from =
        rangeSpansZero(slider)
            ? rotaryStartAngle + static_cast<float>(slider.valueToProportionOfLength(0.0)) * span
            : rotaryStartAngle;
    // With a range from -12 to 12 and no skew, 0 lies at proportion 0.5, so the arc starts at the
    // middle angle and runs backwards for negative values.
    juce::Path valueArc;
    valueArc.addCentredArc(centre.x, centre.y, arcRadius, arcRadius, 0.0f, from, angle, true);
    g.setColour(enabled ? slider.findColour(juce::Slider::rotarySliderFillColourId) : p.textMuted);
    g.strokePath(valueArc, arcStroke);

    const float bodyRadius = radius - 8.0f;
    // When the radius is 8 or less, a slider about 24 px or smaller, only the arcs are drawn.
    if (bodyRadius <= 0.0f) return;
    const auto body = juce::Rectangle<float>(2.0f * bodyRadius, 2.0f * bodyRadius).withCentre(centre);
    // The body shades from a lightened field colour at its top to the panel colour at its bottom.
    g.setGradientFill(juce::ColourGradient(p.field.brighter(0.15f), centre.x, body.getY(), p.panel, centre.x,
                                           body.getBottom(), false));
    g.fillEllipse(body);
    g.setColour(p.border.brighter(0.1f));
    g.drawEllipse(body, 1.0f);

    juce::Path pointer;
    // The pointer is built upright around the origin, from 3 px inside the body edge and 45 % of
    // the body radius long. It is then rotated to the value's angle and moved to the centre.
    pointer.addRoundedRectangle(-1.5f, -(bodyRadius - 3.0f), 3.0f, 0.45f * bodyRadius, 1.5f);
    pointer.applyTransform(juce::AffineTransform::rotation(angle).translated(centre));
    g.setColour(enabled ? p.text : p.textMuted);
    g.fillPath(pointer);
}

juce::Label* StudioLookAndFeel::createSliderTextBox(juce::Slider& slider) {
    // The base class builds the text box; only its font and colours are restyled here, and the
    // slider takes the returned label.
    auto* box = LookAndFeel_V4::createSliderTextBox(slider);
    box->setFont(uiFont(13.0f));
    box->setColour(juce::Label::textColourId, palette().textDim);
    box->setColour(juce::Label::outlineColourId, kTransparent);
    box->setColour(juce::Label::backgroundColourId, kTransparent);
    return box;
}

juce::Rectangle<int> StudioLookAndFeel::getTooltipBounds(const juce::String& tipText,
                                                         juce::Point<int> screenPos,
                                                         juce::Rectangle<int> parentArea) {
    // The tooltip is measured on the translated text, so its box fits what drawTooltip draws.
    return LookAndFeel_V4::getTooltipBounds(vmp::translate(tipText), screenPos, parentArea);
}

void StudioLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) {
    // The same translation as in getTooltipBounds, so the drawn text matches the measured box.
    LookAndFeel_V4::drawTooltip(g, vmp::translate(text), width, height);
}

}  // namespace vmp::ui
