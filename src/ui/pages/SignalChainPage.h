#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

#include "chain/ChainMeters.h"
#include "engine/EngineStatus.h"
#include "ui/Page.h"

namespace vmp::ui {

// The processing chain as thirteen blocks in chain order, each with its state,
// a bypass click and a gain-reduction bar. Message thread only.
class SignalChainPage : public Page {
  public:
    class Block;
    static constexpr int kBlockCount = 13;

    // What one block shows: the detail text is German, translated when drawn.
    struct BlockState {
        bool active = true;
        juce::String detail;
        float reductionDb = 0.0f;
    };

    // From the effective parameters, the engine's status and the chain meters.
    static BlockState describeBlock(int index, const ChainParams& effective, const EngineStatus& status,
                                    const ChainMeters& meters, bool cableRouting);
    // The bypass click of a block on the stored parameters; false for the
    // blocks a click leaves alone.
    static bool toggleBlock(int index, ChainParams& params);

    explicit SignalChainPage(AppState& state);
    ~SignalChainPage() override;

    // Message thread, every frame.
    void refresh() override;
    int contentHeightFor(int width) override;

    Block& block(int index) { return *blocks_[static_cast<size_t>(index)]; }

  private:
    std::array<std::unique_ptr<Block>, kBlockCount> blocks_;
    std::unique_ptr<juce::Label> hint_;
};

}  // namespace vmp::ui
