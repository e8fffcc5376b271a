// The saved state and a microphone's profile as the settings file holds
// them. Both are read by the same code; the profile path also hands the
// noise profile to the engine, so it is the one driven here.
#include "engine/AudioEngine.h"
#include "fuzz/ChainCheck.h"
#include "fuzz/FuzzSupport.h"
#include "state/AppState.h"

namespace {

const juce::String kMicrophone = "Fuzz Microphone";

// Made once: the engine opens no device until told to.
vmp::AppState& appState() {
    static vmp::AppState* state = [] {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        auto* engine = new vmp::AudioEngine();
        return new vmp::AppState(*engine, vmp::fuzz::scratchFolder());
    }();
    return *state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& state = appState();
    state.settings().setValue(vmp::micProfileKey(kMicrophone), vmp::fuzz::textOf(data, size));
    if (state.loadMicProfile(kMicrophone)) vmp::fuzz::checkReadParams(state.params(), state.noiseProfile());
    return 0;
}
