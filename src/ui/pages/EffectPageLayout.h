#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "ui/controls/Knob.h"

namespace vmp::ui {

class Knob;
class Page;
class Section;

// The section flow of the effect pages: each section goes to the column whose
// top is smallest (the leftmost of equal ones). columns < 1 picks one column
// below 1151 px and two from there on. Returns the lowest column top.
// Message thread only.
int layoutSections(const std::vector<Section*>& sections, int width, int top, int columns);

// One knob of an effect section, bound to the registry field key.
struct KnobSpec {
    const char* caption;  // UTF-8 German
    const char* key;
    double minimum;
    double maximum;
    double step;
    const char* suffix;
    double skewMidpoint;  // kNoSkew for a linear knob
    int decimals;
    bool frequencyDisplay;
    int width;
    const char* tooltip;  // UTF-8 German, or empty
};

// Creates the knobs in order as items of the section, binds each to its key
// and keeps them in knobs. Message thread only.
void addBoundKnobs(Page& page, Section& section, std::initializer_list<KnobSpec> specs,
                   std::vector<std::unique_ptr<Knob>>& knobs);

// Fills the box with German items (UTF-8) under ids 1, 2, 3 …
void addComboItems(juce::ComboBox& box, std::initializer_list<const char*> items);

}  // namespace vmp::ui
