// The spectrum view: the processed spectrum always, the original on request.
#include "ui/views/SpectrumView.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "tests/ui/controls/ControlTestSupport.h"
#include "ui/views/FrequencyPlot.h"
#include "ui/views/SpectrumAnalysis.h"

namespace vmp::ui {
namespace {

using test::nearColour;
using test::render;

class SpectrumViewTest : public test::LookTest {
  protected:
    // The raw signal a full-scale sine at 3 kHz (bin 256), the processed one silent.
    SpectrumViewTest() {
        std::vector<float> raw(4096), processed(4096, 0.0f);
        for (size_t i = 0; i < raw.size(); ++i)
            raw[i] = static_cast<float>(
                std::sin(2.0 * std::numbers::pi * 256.0 * static_cast<double>(i) / 4096.0));
        analysis_.update(raw.data(), processed.data(), 48000.0);
        view_.setBounds(0, 0, 472, 234);  // plot (36, 10, 400, 200)
    }

    // The topmost pixel of a column near the colour, or -1.
    static int topOf(const juce::Image& image, int x, juce::Colour colour) {
        for (int y = 10; y < 210; ++y)
            if (nearColour(image.getPixelAt(x, y), colour, 40)) return y;
        return -1;
    }

    SpectrumAnalysis analysis_;
    SpectrumView view_{analysis_};
};

TEST_F(SpectrumViewTest, ShowsTheOriginalSpectrumOnlyWhenAsked) {
    const int x3k = juce::roundToInt(frequencyToX(3000.0, 36.0f, 400.0f));

    const int without = topOf(render(view_), x3k, palette().textMuted);
    view_.setShowOriginal(true);
    EXPECT_TRUE(view_.showsOriginal());
    const int with = topOf(render(view_), x3k, palette().textMuted);

    // The 0 dB peak reaches the top of the plot; without the original nothing
    // grey rises above the −90 dB floor there.
    EXPECT_GE(with, 10);
    EXPECT_LE(with, 16);
    EXPECT_TRUE(without < 0 || without > 200) << without;
}

}  // namespace
}  // namespace vmp::ui
