/*
 * Maps frequencies onto a logarithmic 20 Hz … 20 kHz x axis and draws the shared grid and spectrum
 * curves on it. frequencyToX and xToFrequency are inverses over that span. The spectrum path uses
 * xToFrequency to find which FFT bins each pixel column covers. drawFrequencyGrid and drawSpectrum
 * take the same area and dB range, so a caller passing both the same values gets curves aligned
 * with the level lines. Levels outside the range are clamped onto the area's edges.
 */
#include "ui/views/FrequencyPlot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "i18n/Translation.h"
#include "ui/look/Palette.h"

namespace vmp::ui {

namespace {

constexpr double kLowHz = 20.0;
constexpr double kHighHz = 20000.0;
// The span's ratio, 1000. Axis position p maps to 20 · 1000^p Hz, so 1 kHz sits at log(50) /
// log(1000) ≈ 0.566 of the width.
constexpr double kDecades = kHighHz / kLowHz;
constexpr std::array<int, 8> kGridHz{50, 100, 200, 500, 1000, 2000, 5000, 10000};

// Integer division: 2000 gives "2k". Every grid value is either below 1000 or a whole multiple of
// it.
juce::String frequencyLabel(int hz) {
    return hz < 1000 ? juce::String(hz) : juce::String(hz / 1000) + "k";
}

// Linear dB to y, with minDb on the bottom edge and maxDb on the top. Levels beyond the range are
// clamped onto the edges, and callers keep maxDb above minDb.
float levelToY(float db, juce::Rectangle<float> area, float minDb, float maxDb) {
    return area.getBottom() - (std::clamp(db, minDb, maxDb) - minDb) * area.getHeight() / (maxDb - minDb);
}

// The loudest bin between the frequencies of two pixel columns.
float loudestBin(const std::vector<float>& values, double binWidthHz, double lowHz, double highHz) {
    const int last = static_cast<int>(values.size()) - 1;
    // Starts at bin 1 whenever there is more than one bin, so the DC bin never shows. With a
    // single bin, first and end are both 0.
    const int first = std::clamp(static_cast<int>(std::floor(lowHz / binWidthHz)), std::min(1, last), last);
    // Clamped to at least first, so a column whose edges fall inside one bin still reads that bin.
    // At 48 kHz the bins are 11.72 Hz wide, and 20 … 20.2 Hz reads bin 1 only.
    const int end = std::clamp(static_cast<int>(std::floor(highHz / binWidthHz)), first, last);
    // The loop always reads at least one bin, so this start value only survives if every covered
    // bin is below -200 dB.
    float level = -200.0f;
    for (int k = first; k <= end; ++k) level = std::max(level, values[static_cast<size_t>(k)]);
    return level;
}

juce::Path spectrumPath(const std::vector<float>& values, double binWidthHz, juce::Rectangle<float> area,
                        float minDb, float maxDb) {
    juce::Path path;
    const float x0 = area.getX();
    const float width = area.getWidth();
    // One point every second pixel column, including the right edge. Each point takes the loudest
    // bin up to two columns on, so narrow peaks at high frequencies, where many bins share a
    // column, are not lost.
    for (int i = 0; static_cast<float>(i) <= width; i += 2) {
        const float x = x0 + static_cast<float>(i);
        const float level =
            loudestBin(values, binWidthHz, xToFrequency(x, x0, width), xToFrequency(x + 2.0f, x0, width));
        const float y = levelToY(level, area, minDb, maxDb);
        if (i == 0)
            path.startNewSubPath(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}

}  // namespace

float frequencyToX(double frequency, float x0, float width) {
    // Clamped to the axis span first: below 20 Hz lands on x0, above 20 kHz on x0 + width.
    const double position = std::log(std::clamp(frequency, kLowHz, kHighHz) / kLowHz) / std::log(kDecades);
    return x0 + width * static_cast<float>(position);
}

double xToFrequency(float x, float x0, float width) {
    // A zero or negative width maps every x to 20 Hz instead of dividing by it.
    const double position = width > 0.0f ? std::clamp(static_cast<double>((x - x0) / width), 0.0, 1.0) : 0.0;
    return kLowHz * std::pow(kDecades, position);
}

void drawFrequencyGrid(juce::Graphics& g, juce::Rectangle<float> area, float minDb, float maxDb,
                       float stepDb) {
    const auto& colours = palette();
    const float bottom = area.getBottom();
    g.setFont(uiFont(10.0f));
    for (const int hz : kGridHz) {
        const float x = frequencyToX(hz, area.getX(), area.getWidth());
        g.setColour(colours.border.withAlpha(static_cast<juce::uint8>(0x99)));
        g.fillRect(x - 0.5f, area.getY(), 1.0f, area.getHeight());
        g.setColour(colours.textMuted);
        g.drawText(vmp::translate(frequencyLabel(hz)),
                   juce::Rectangle<float>(x - 20.0f, bottom + 1.0f, 40.0f, 12.0f),
                   juce::Justification::centred, false);
    }
    // The frequency lines are already drawn, so an empty level range or zero step still shows
    // them.
    if (stepDb <= 0.0f || maxDb <= minDb) return;
    // Steps up from minDb while the level stays within maxDb plus a small tolerance for float
    // drift. With -90 … 0 and a step of 15, this draws seven lines.
    for (int step = 0;; ++step) {
        const float level = minDb + static_cast<float>(step) * stepDb;
        if (level > maxDb + 0.01f) break;
        const float y = levelToY(level, area, minDb, maxDb);
        const bool zero = std::abs(level) < 0.01f;
        g.setColour(zero ? colours.border.brighter(0.2f)
                         : colours.border.withAlpha(static_cast<juce::uint8>(0x73)));
        g.fillRect(area.getX(), y - 0.5f, area.getWidth(), 1.0f);
        g.setColour(colours.textMuted);
        g.drawText(vmp::translate(juce::String(juce::roundToInt(level))),
                   juce::Rectangle<float>(area.getX() - 34.0f, y - 6.0f, 30.0f, 12.0f),
                   juce::Justification::centredRight, false);
    }
}

void drawSpectrum(juce::Graphics& g, const std::vector<float>& values, double binWidthHz,
                  juce::Rectangle<float> area, float minDb, float maxDb, juce::Colour colour, bool filled) {
    // Draws nothing for an empty spectrum, a non-positive bin width or an empty level range.
    if (values.empty() || binWidthHz <= 0.0 || maxDb <= minDb) return;
    const juce::Path path = spectrumPath(values, binWidthHz, area, minDb, maxDb);
    if (filled) {
        // The fill closes the curve down to the area's bottom corners and fades from top to
        // bottom. The stroke follows it, so the line stays on top.
        juce::Path fill(path);
        fill.lineTo(area.getRight(), area.getBottom());
        fill.lineTo(area.getX(), area.getBottom());
        fill.closeSubPath();
        g.setGradientFill(juce::ColourGradient(colour.withAlpha(static_cast<juce::uint8>(0x59)), 0.0f,
                                               area.getY(), colour.withAlpha(static_cast<juce::uint8>(0x05)),
                                               0.0f, area.getBottom(), false));
        g.fillPath(fill);
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(1.4f));
}

}  // namespace vmp::ui
