// The engine's watchdog: once a second it publishes the state of the three
// slots, reopens an input that stalled or failed, and reconnects a wanted
// microphone or cable when the system lists it again. It never picks another
// device. Message thread.
#include "engine/AudioEngine.h"

namespace vmp {

void AudioEngine::timerCallback() {
    // The demo voice stands in for the devices; there is nothing to watch.
    if (demoMode_) return;
    watchInput();
    watchCable();
    watchMonitor();
}

void AudioEngine::watchInput() {
    const juce::String wanted = input_.wanted;
    if (input_.isRunning(wanted)) {
        auto* device = input_.device();
        inputOpen_ = true;
        inputLost_ = false;
        inputName_ = device->getName();
        inputSampleRate_.store(device->getCurrentSampleRate());
        inputBufferSize_ = device->getCurrentBufferSizeSamples();
        inputChannels_ = device->getActiveInputChannels().countNumberOfSetBits();
        inputBitDepth_ = device->getCurrentBitDepth();

        const std::int64_t count = callbackCount_.load();
        stallTicks_ = count == lastCallbackCount_ ? stallTicks_ + 1 : 0;
        lastCallbackCount_ = count;
        if (stallTicks_ >= 3 || inputFault_.load()) {
            juce::Logger::writeToLog(
                juce::String::fromUTF8("Eingang reagiert nicht – Gerät wird neu geöffnet."));
            stallTicks_ = 0;
            setInputDevice(wanted);
        }
        return;
    }
    if (inputOpen_ && wanted.isNotEmpty()) inputLost_ = true;
    inputOpen_ = false;
    if (wanted.isEmpty() || ++missingInputTicks_ % 2 != 0) return;
    // A device the system lists may still refuse to open (a sound server
    // plug-in without its server): only one that opened is back.
    if (listInputDevices().contains(wanted) && setInputDevice(wanted).isEmpty())
        juce::Logger::writeToLog(juce::String::fromUTF8("Mikrofon wieder verfügbar – verbinde neu: ") +
                                 wanted);
}

void AudioEngine::watchCable() {
    refreshCableInstalled();
    const juce::String wanted = cable_.wanted;
    cableOpen_ = cable_.isRunning(wanted);
    cableName_ = wanted;
    cableSampleRate_ = cableOpen_ ? cable_.device()->getCurrentSampleRate() : 0.0;
    if (cableOpen_ || wanted.isEmpty() || ++missingCableTicks_ % 3 != 0) return;
    if (listOutputDevices().contains(wanted)) setCableDevice(wanted);
}

// A lost monitor stays closed until the user or an operation opens one again.
void AudioEngine::watchMonitor() {
    const juce::String wanted = monitor_.wanted;
    monitorOpen_ = monitor_.isRunning(wanted);
    monitorName_ = wanted;
    monitorSampleRate_ = monitorOpen_ ? monitor_.device()->getCurrentSampleRate() : 0.0;
}

}  // namespace vmp
