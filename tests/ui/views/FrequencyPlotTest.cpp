// The shared frequency axis, the grid and the spectrum drawing.
#include "ui/views/FrequencyPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ui/controls/ControlTestSupport.h"

namespace vmp::ui {
namespace {

TEST(FrequencyAxis, MapsTwentyHertzToTwentyKilohertzLogarithmically) {
    const std::pair<double, float> cases[] = {
        {20.0, 100.0f}, {200.0, 200.0f}, {2000.0, 300.0f},  {20000.0, 400.0f},
        {10.0, 100.0f}, {0.0, 100.0f},   {40000.0, 400.0f}, {std::sqrt(20.0 * 20000.0), 250.0f},
    };
    for (const auto& [hz, x] : cases) EXPECT_NEAR(frequencyToX(hz, 100.0f, 300.0f), x, 1e-3) << hz;
}

TEST(FrequencyAxis, MapsPositionsBackClampedToTheRange) {
    const std::pair<float, double> cases[] = {
        {100.0f, 20.0}, {200.0f, 200.0}, {400.0f, 20000.0}, {0.0f, 20.0}, {900.0f, 20000.0},
    };
    for (const auto& [x, hz] : cases) EXPECT_NEAR(xToFrequency(x, 100.0f, 300.0f), hz, hz * 1e-5) << x;
    EXPECT_EQ(xToFrequency(50.0f, 0.0f, 0.0f), 20.0);
}

class SpectrumDrawing : public test::LookTest {
  protected:
    // Draws in red into a transparent image; the plot is 100 px high for
    // −100 … 0 dB, so a level of L dB lies at y = 10 − L.
    juce::Image draw(const std::vector<float>& values, bool filled) {
        juce::Image image(juce::Image::ARGB, 420, 120, true);
        juce::Graphics g(image);
        drawSpectrum(g, values, 48000.0 / 4096.0, area_, -100.0f, 0.0f, juce::Colours::red, filled);
        return image;
    }

    // The topmost coloured pixel of a column, or -1.
    static int topOf(const juce::Image& image, int x) {
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getAlpha() > 100) return y;
        return -1;
    }

    const juce::Rectangle<float> area_{10.0f, 10.0f, 400.0f, 100.0f};
};

TEST_F(SpectrumDrawing, AFlatSpectrumIsAStraightLineAtItsLevel) {
    const juce::Image image = draw(std::vector<float>(2049, -30.0f), false);
    for (const int x : {20, 150, 300, 400}) {
        EXPECT_GT(image.getPixelAt(x, 40).getAlpha(), 100) << x;
        EXPECT_EQ(image.getPixelAt(x, 60).getAlpha(), 0) << x;
    }
}

TEST_F(SpectrumDrawing, ANarrowPeakAtAHighFrequencyStaysVisible) {
    std::vector<float> values(2049, -90.0f);
    values[1500] = -10.0f;  // 17.6 kHz, where one pixel column spans several bins
    const juce::Image image = draw(values, false);
    const int x = juce::roundToInt(frequencyToX(1500 * 48000.0 / 4096.0, area_.getX(), area_.getWidth()));
    int highest = image.getHeight();
    for (int column = x - 3; column <= x + 3; ++column)
        if (const int top = topOf(image, column); top >= 0) highest = std::min(highest, top);
    EXPECT_LE(highest, 21);
    EXPECT_EQ(topOf(image, x - 60), 100 - 1);
}

TEST_F(SpectrumDrawing, FilledSpectraShadeDownToTheBottomAndEmptyOnesDrawNothing) {
    const juce::Image filled = draw(std::vector<float>(2049, -50.0f), true);
    EXPECT_GT(filled.getPixelAt(200, 70).getAlpha(), 0);
    EXPECT_EQ(filled.getPixelAt(200, 50).getAlpha(), 0);

    const juce::Image empty = draw({}, true);
    for (int y = 0; y < empty.getHeight(); y += 5)
        for (int x = 0; x < empty.getWidth(); x += 5) ASSERT_EQ(empty.getPixelAt(x, y).getAlpha(), 0);
}

TEST_F(SpectrumDrawing, TheGridDrawsAVerticalLineAtEachDecadeMark) {
    juce::Image image(juce::Image::ARGB, 420, 130, true);
    {
        juce::Graphics g(image);
        drawFrequencyGrid(g, area_, -90.0f, 0.0f, 15.0f);
    }
    // The 1 px line centred on the position covers most of this column.
    const int x1k = static_cast<int>(frequencyToX(1000.0, area_.getX(), area_.getWidth()));
    EXPECT_GT(image.getPixelAt(x1k, 37).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(x1k + 5, 37).getAlpha(), 0);
    // Level lines every 15 dB: 0 dB at the top edge, −45 dB in the middle.
    EXPECT_GT(image.getPixelAt(200, 60).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(207, 67).getAlpha(), 0);
}

}  // namespace
}  // namespace vmp::ui
