#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vmp::ui {

// The logarithmic 20 Hz … 20 kHz axis shared by the spectrum and equaliser
// plots: a plot of width `width` starting at x0.
float frequencyToX(double frequency, float x0, float width);
double xToFrequency(float x, float x0, float width);

// Frequency lines with labels below the area, level lines every stepDb with
// labels left of it.
void drawFrequencyGrid(juce::Graphics& g, juce::Rectangle<float> area, float minDb, float maxDb,
                       float stepDb);

// A spectrum in dB (bin k at k · binWidthHz), one point per second pixel
// column taking the loudest bin it covers; nothing for an empty spectrum.
void drawSpectrum(juce::Graphics& g, const std::vector<float>& values, double binWidthHz,
                  juce::Rectangle<float> area, float minDb, float maxDb, juce::Colour colour, bool filled);

}  // namespace vmp::ui
