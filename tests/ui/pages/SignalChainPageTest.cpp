// The signal chain page: the blocks' state from parameters, status and
// meters, the bypass clicks, the painting rules and the grid layout.
#include "ui/pages/SignalChainPage.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/controls/ControlTestSupport.h"
#include "ui/look/Palette.h"
#include "ui/pages/SignalChainPageBlock.h"

namespace vmp::ui {
namespace {

using test::mouseAt;
using test::render;

juce::String utf8(const char* text) {
    return juce::String::fromUTF8(text);
}

struct DetailCase {
    // Each case runs setUp on default-built parameters, status and meters. It then calls
    // describeBlock with cableRouting and checks the expected active flag, detail text and
    // reduction.
    const char* what;
    int block;
    std::function<void(ChainParams&, EngineStatus&, ChainMeters&)> setUp;
    bool cableRouting;
    bool active;
    const char* detail;
    float reductionDb;
};

TEST(SignalChainBlocks, DescribeEachStageFromParametersStatusAndMeters) {
    const DetailCase cases[] = {
        {"input gain", 0, [](ChainParams& p, EngineStatus&, ChainMeters&) { p.input.gainDb = 4.26f; }, true,
         true, "4.3 dB Gain", 0.0f},
        {"muted input", 0, [](ChainParams& p, EngineStatus&, ChainMeters&) { p.input.mute = true; }, true,
         false, "0.0 dB Gain", 0.0f},
        {"high-pass 24 dB", 1,
         [](ChainParams& p, EngineStatus&, ChainMeters&) {
             p.highPass.freq = 80.0f;
             // Slope 2 reads "24 dB/Okt" and slope 1 reads "12 dB/Okt".
             p.highPass.slope = 2;
         },
         true, true, "80 Hz, 24 dB/Okt", 0.0f},
        {"high-pass 12 dB", 1,
         [](ChainParams& p, EngineStatus&, ChainMeters&) {
             // At 1000 Hz and above the frequency is shown in kHz with two decimals: 1500 becomes
             // "1.50 kHz".
             p.highPass.freq = 1500.0f;
             p.highPass.slope = 1;
         },
         true, true, "1.50 kHz, 12 dB/Okt", 0.0f},
        {"hum at 60 Hz", 2,
         [](ChainParams& p, EngineStatus&, ChainMeters&) {
             p.hum.enabled = true;
             p.hum.baseFreq = 60.0f;
             // Four harmonics show as the base frequency plus three overtones.
             p.hum.harmonics = 4;
         },
         true, true, "60 Hz + 3 Oberwellen", 0.0f},
        {"light suppression", 3,
         [](ChainParams& p, EngineStatus& s, ChainMeters& m) {
             p.noise.level = 1;
             s.chainLatencyMs = 10.0f;
             // The reduction is taken from the noise meter, and the latency from the chain's
             // status.
             m.noiseReductionDb = -6.5f;
         },
         true, true, "Leicht · Latenz 10.0 ms", -6.5f},
        {"suppression off", 3, [](ChainParams& p, EngineStatus&, ChainMeters&) { p.noise.level = 0; }, true,
         false, "Aus · Latenz 0.0 ms", 0.0f},
        {"gate", 4,
         [](ChainParams& p, EngineStatus&, ChainMeters& m) {
             p.gate.thresholdDb = -45.0f;
             // The gate's reduction comes from its gain meter.
             m.gateGainDb = -12.0f;
         },
         true, true, "Schwelle -45.0 dB", -12.0f},
        {"leveler", 5, [](ChainParams& p, EngineStatus&, ChainMeters&) { p.leveler.enabled = true; }, true,
         true, "Ziel -20.0 dB", 0.0f},
        {"equaliser with a band at 0 dB", 6,
         [](ChainParams& p, EngineStatus&, ChainMeters&) {
             for (auto& band : p.eq.band) band = EqBand{};
             // A band counts only when it is on and its gain is not zero. Bands 0 and 3 qualify,
             // band 1 has 0 dB and band 2 is off: 2 bands.
             p.eq.band[0] = {true, 0, 100.0f, 3.0f, 1.0f};
             p.eq.band[1] = {true, 0, 200.0f, 0.0f, 1.0f};
             p.eq.band[2] = {false, 0, 300.0f, -4.0f, 1.0f};
             p.eq.band[3] = {true, 0, 400.0f, -0.5f, 1.0f};
         },
         true, true, "2 Bänder wirksam", 0.0f},
        {"de-esser", 7,
         [](ChainParams& p, EngineStatus&, ChainMeters& m) {
             p.deEsser.freq = 6500.0f;
             m.deEsserReductionDb = -3.0f;
         },
         true, true, "6.50 kHz", -3.0f},
        {"compressor turns its reduction's sign", 8,
         [](ChainParams& p, EngineStatus&, ChainMeters& m) {
             p.comp.ratio = 3.0f;
             p.comp.thresholdDb = -22.0f;
             // A positive reduction of 5 from the meter is shown as -5.
             m.compReductionDb = 5.0f;
         },
         true, true, "3.0:1 ab -22.0 dB", -5.0f},
        {"enhancer", 9, [](ChainParams& p, EngineStatus&, ChainMeters&) { p.enhancer.presenceDb = 1.5f; },
         true, true, "Präsenz 1.5 dB", 0.0f},
        {"output is always active", 10,
         [](ChainParams& p, EngineStatus&, ChainMeters&) { p.output.gainDb = -2.0f; }, true, true, "-2.0 dB",
         0.0f},
        {"limiter", 11,
         [](ChainParams& p, EngineStatus&, ChainMeters& m) {
             // A bypassed limiter still reports its meter's reduction.
             p.limiter.enabled = false;
             m.limiterGainDb = -1.0f;
         },
         true, false, "Obergrenze -1.0 dBFS", -1.0f},
#if JUCE_LINUX
        {"virtual microphone connected", 12,
         [](ChainParams&, EngineStatus& s, ChainMeters&) {
             s.cableOpen = true;
             // The total latency is shown to one decimal: 72.46 becomes "72.5".
             s.latencyToCableMs = 72.46f;
         },
         true, true, "Velmora Pro Microphone · 72.5 ms gesamt", 0.0f},
#else
        {"virtual microphone connected", 12,
         [](ChainParams&, EngineStatus& s, ChainMeters&) {
             s.cableOpen = true;
             s.latencyToCableMs = 72.46f;
         },
         true, true, "CABLE Output · 72.5 ms gesamt", 0.0f},
#endif
        {"cable open but routing off", 12,
         [](ChainParams&, EngineStatus& s, ChainMeters&) { s.cableOpen = true; }, false, false,
         "nicht verbunden", 0.0f},
        {"routing on but cable closed", 12, [](ChainParams&, EngineStatus&, ChainMeters&) {}, true, false,
         "nicht verbunden", 0.0f},
    };
    for (const auto& c : cases) {
        // The values are built fresh for each case, so no case sees another's changes.
        ChainParams params;
        EngineStatus status;
        ChainMeters meters;
        c.setUp(params, status, meters);
        const auto state = SignalChainPage::describeBlock(c.block, params, status, meters, c.cableRouting);
        EXPECT_EQ(state.active, c.active) << c.what;
        EXPECT_EQ(state.detail, utf8(c.detail)) << c.what;
        EXPECT_FLOAT_EQ(state.reductionDb, c.reductionDb) << c.what;
    }
}

class SignalChainPageTest : public test::StateLookTest {
  protected:
    void SetUp() override {
        page_ = std::make_unique<SignalChainPage>(*state_);
        page_->setSize(1083, 803);
        // One refresh is needed so the blocks show the state before any test reads them.
        page_->refresh();
    }

    // Only a release at (50, 30), inside the block, is sent. That counts as a click here.
    void click(int index) {
        auto& block = page_->block(index);
        block.mouseUp(mouseAt(block, {50.0f, 30.0f}));
    }

    std::unique_ptr<SignalChainPage> page_;
};

TEST_F(SignalChainPageTest, BlocksStandInChainOrder) {
    const char* titles[] = {
        "Eingang",    "Hochpass",  "Brummfilter",        "Rauschunterdrückung", "Expander/Gate",
        "Auto-Pegel", "Equalizer", "De-Esser",           "Kompressor",          "Enhancer",
        "Ausgang",    "Limiter",   "Virtuelles Mikrofon"};
    for (int i = 0; i < SignalChainPage::kBlockCount; ++i)
        EXPECT_EQ(page_->block(i).title(), utf8(titles[i])) << i;
}

TEST_F(SignalChainPageTest, AClickTogglesExactlyTheBlocksOwnSwitch) {
    using Get = std::function<double(const ChainParams&)>;
    const std::pair<int, Get> cases[] = {
        {0, [](const ChainParams& p) { return p.input.mute; }},
        {1, [](const ChainParams& p) { return p.highPass.enabled; }},
        {2, [](const ChainParams& p) { return p.hum.enabled; }},
        {4, [](const ChainParams& p) { return p.gate.enabled; }},
        {5, [](const ChainParams& p) { return p.leveler.enabled; }},
        {6, [](const ChainParams& p) { return p.eq.enabled; }},
        {7, [](const ChainParams& p) { return p.deEsser.enabled; }},
        {8, [](const ChainParams& p) { return p.comp.enabled; }},
        {9, [](const ChainParams& p) { return p.enhancer.enabled; }},
        {11, [](const ChainParams& p) { return p.limiter.enabled; }},
    };
    for (const auto& [index, get] : cases) {
        const ChainParams before = state_->params();
        click(index);
        ChainParams expected = before;
        // Applying toggleBlock to a copy gives the expected parameters. It returns true for each
        // of these blocks.
        ASSERT_TRUE(SignalChainPage::toggleBlock(index, expected));
        EXPECT_NE(get(state_->params()), get(before)) << index;
        EXPECT_TRUE(state_->params() == expected) << "only the block's own field changes: " << index;
        // A second click must restore the parameters exactly.
        click(index);
        EXPECT_TRUE(state_->params() == before) << index;
    }
}

TEST_F(SignalChainPageTest, AReleaseOffTheBlockOrWithAnotherButtonIsNoClick) {
    auto& block = page_->block(1);
    const bool before = state_->params().highPass.enabled;
    // A release left of the block, at x = -20, and one with the right button, must both leave the
    // switch as it was.
    block.mouseUp(mouseAt(block, {-20.0f, 30.0f}));
    block.mouseUp(mouseAt(block, {50.0f, 30.0f}, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(state_->params().highPass.enabled, before);
}

TEST_F(SignalChainPageTest, SuppressionComesBackBalancedNotAtItsOldLevel) {
    state_->editParams([](ChainParams& p) { p.noise.level = 1; });
    // Level 1 switches off to 0, and the next click brings back level 2, not 1.
    click(3);
    EXPECT_EQ(state_->params().noise.level, 0);
    click(3);
    EXPECT_EQ(state_->params().noise.level, 2);
}

TEST_F(SignalChainPageTest, OutputAndVirtualMicrophoneIgnoreClicks) {
    const ChainParams before = state_->params();
    // The modified flag must also stay as it was.
    const bool modified = state_->isModified();
    click(10);
    click(12);
    EXPECT_TRUE(state_->params() == before);
    EXPECT_EQ(state_->isModified(), modified);
}

TEST_F(SignalChainPageTest, RefreshShowsTheEffectiveParameters) {
    state_->editParams([](ChainParams& p) {
        p.gate.enabled = false;
        p.output.gainDb = 0.0f;
        // The output macro at 100 should move the effective gain away from the stored 0 dB.
        p.macros.output = 100.0f;
    });
    page_->refresh();
    EXPECT_FALSE(page_->block(4).isActive());
    const auto& stored = state_->params();
    const float effectiveGain = applyMacros(stored, macroValues(stored)).output.gainDb;
    // This guard ensures the check below cannot pass merely because macro and stored gain agree.
    ASSERT_NE(juce::String(effectiveGain, 1), "0.0") << "the output macro must move the gain for this check";
    EXPECT_EQ(page_->block(10).detail(), juce::String(effectiveGain, 1) + " dB");
}

class SignalChainBlockTest : public test::LookTest {};

TEST_F(SignalChainBlockTest, ChangesOnlyBeyondATenthOfADecibelOrOnFlagAndText) {
    SignalChainPage::Block block("Kompressor", {});
    EXPECT_TRUE(block.setState({true, "a", -3.0f}));
    // -3.08 lies within 0.1 dB of -3.0: setState reports no change, and -3.0 stays stored. -3.2 is
    // 0.2 dB away and counts as a change.
    EXPECT_FALSE(block.setState({true, "a", -3.08f}));
    EXPECT_FLOAT_EQ(block.reductionDb(), -3.0f);
    EXPECT_TRUE(block.setState({true, "a", -3.2f}));
    EXPECT_TRUE(block.setState({true, "b", -3.2f}));
    EXPECT_TRUE(block.setState({false, "b", -3.2f}));
}

// The bar's row: orange pixels where the reduction bar would stand.
int orangePixelsInBarRow(SignalChainPage::Block& block) {
    const auto image = render(block);
    // For the 74 px high block this is row 65.
    const int y = block.getHeight() - 4 - 7 + 2;
    int count = 0;
    // Pixels within 8 of the palette's orange are counted.
    for (int x = 0; x < image.getWidth(); ++x)
        if (test::nearColour(image.getPixelAt(x, y), palette().orange, 8)) ++count;
    return count;
}

TEST_F(SignalChainBlockTest, BypassedShowsNoBarWhateverItsReduction) {
    SignalChainPage::Block block("Kompressor", {});
    block.setSize(210, 74);
    block.setState({true, "3.0:1 ab -22.0 dB", -10.0f});
    const int half = orangePixelsInBarRow(block);
    // At -10 dB about half the 186 px track (206 - 20) is orange, and at -40 dB the whole track.
    // At -0.15 dB, and when bypassed at any value, none is.
    EXPECT_NEAR(half, (206 - 20) / 2, 3);
    block.setState({true, "3.0:1 ab -22.0 dB", -40.0f});
    EXPECT_NEAR(orangePixelsInBarRow(block), 206 - 20, 3);
    block.setState({true, "3.0:1 ab -22.0 dB", -0.15f});
    EXPECT_EQ(orangePixelsInBarRow(block), 0);
    block.setState({false, "3.0:1 ab -22.0 dB", -10.0f});
    EXPECT_EQ(orangePixelsInBarRow(block), 0);
}

TEST_F(SignalChainPageTest, GridFollowsTheWidth) {
    struct Case {
        int width, columns, height;
    };
    // Every case fits a pitch of 224 px across (210 plus 14) and 88 px down (74 plus 14), with
    // columns = (width - 26) / 224 rounded down, from 1 to 13, and height = rows * 88 + 100. For
    // example, 1083 gives 4 columns, ceil(13 / 4) = 4 rows and a height of 452.
    for (const auto& c : {Case{700, 3, 540}, Case{1083, 4, 452}, Case{200, 1, 1244}, Case{3000, 13, 188}}) {
        EXPECT_EQ(page_->contentHeightFor(c.width), c.height) << c.width;
        EXPECT_EQ(page_->block(c.columns - 1).getBounds(),
                  juce::Rectangle<int>(20 + (c.columns - 1) * 224, 20, 210, 74))
            << c.width;
        // With 13 columns every block is in the first row, so there is no next row to check.
        if (c.columns < 13) {
            // The second row starts at 20 + 88 = 108.
            EXPECT_EQ(page_->block(c.columns).getY(), 108) << c.width;
        }
    }
}

}  // namespace
}  // namespace vmp::ui
