/*
 * Runs the live voice path over three device slots, input, cable and monitor, each with its own
 * device manager. The input callback hands each block to processInputBlock, which selects or mixes
 * channels, runs the live chain in pieces of at most kMaxBlock, feeds the scopes, calibration
 * capture and recording, and writes into the cable and monitor FIFOs; the output callbacks read
 * those FIFOs at their own device rates. Parameters and noise profiles cross from the control side
 * through hand-overs taken at block start, and atomics such as inputRunning_ and the per-output
 * match flags gate the audio callbacks while devices change.
 */
#include "engine/AudioEngine.h"

#include <algorithm>
#include <cmath>

#include "chain/SampleRate.h"
#include "platform/DeviceNames.h"

namespace vmp {
namespace {

// Headroom each FIFO keeps, in input samples: at 48 kHz the cable gets 144 and the monitor 96,
// while below about 21.3 kHz for the cable and 32 kHz for the monitor the 64-sample floor wins.
constexpr double kCableReserveSeconds = 0.003;
constexpr double kMonitorReserveSeconds = 0.002;
constexpr double kMinimumReserve = 64.0;

double reserveFor(double inputRate, double seconds) {
    return std::max(inputRate * seconds, kMinimumReserve);
}

// Null channel pointers are skipped rather than written.
void clearOutputs(float* const* outputs, int numOutputs, int numSamples) noexcept {
    for (int channel = 0; channel < numOutputs; ++channel)
        if (outputs[channel] != nullptr) std::fill(outputs[channel], outputs[channel] + numSamples, 0.0f);
}

// The same mono signal goes to every non-null output channel.
void copyToOutputs(const float* mono, float* const* outputs, int numOutputs, int numSamples) noexcept {
    for (int channel = 0; channel < numOutputs; ++channel)
        if (outputs[channel] != nullptr) std::copy(mono, mono + numSamples, outputs[channel]);
}

// Prefers the low-latency Windows Audio type, then plain Windows Audio, then the first type
// offered; an empty name when no type exists.
juce::String chooseDeviceType(juce::AudioDeviceManager& manager) {
    juce::StringArray offered;
    for (auto* type : manager.getAvailableDeviceTypes()) offered.add(type->getTypeName());
    for (const char* preferred : {"Windows Audio (Low Latency Mode)", "Windows Audio"})
        if (offered.contains(preferred)) return preferred;
    return offered.isEmpty() ? juce::String() : offered[0];
}

// Rescans before listing so the names are current; a type name not offered gives an empty list.
juce::StringArray deviceNames(juce::AudioDeviceManager& manager, const juce::String& typeName, bool inputs) {
    for (auto* type : manager.getAvailableDeviceTypes()) {
        if (type->getTypeName() != typeName) continue;
        type->scanForDevices();
        return type->getDeviceNames(inputs);
    }
    return {};
}

}  // namespace

// The chain is configured and prepared at the default rate so processing is valid before any
// device starts; all three managers report to changeListenerCallback.
AudioEngine::AudioEngine() {
    liveChain_.configure(defaultChainParams());
    prepareLiveChain(kDefaultSampleRate);
    for (DeviceSlot* slot : {&input_, &cable_, &monitor_}) slot->manager().addChangeListener(this);
    deviceType_ = chooseDeviceType(input_.manager());
    recorderThread_.startThread();
    startTimer(1000);
}

// The timer and recording stop first, listeners go before the slots close so closing calls nothing
// back into the engine, and the recorder thread gets up to 2 s to end.
AudioEngine::~AudioEngine() {
    stopTimer();
    stopRecording();
    for (DeviceSlot* slot : {&input_, &cable_, &monitor_}) {
        slot->manager().removeChangeListener(this);
        slot->close();
    }
    recorderThread_.stopThread(2000);
}

// Seconds from the high-resolution millisecond counter, used for block timestamps, FIFO reads and
// load measurement.
double AudioEngine::now() noexcept {
    return juce::Time::getMillisecondCounterHiRes() * 0.001;
}

// ---- device management ----

juce::StringArray AudioEngine::listDeviceTypes() {
    juce::StringArray names;
    for (auto* type : input_.manager().getAvailableDeviceTypes()) names.add(type->getTypeName());
    return names;
}

// Inputs are listed through the input manager and outputs through the cable manager, both for the
// current deviceType_.
juce::StringArray AudioEngine::listInputDevices() {
    return deviceNames(input_.manager(), deviceType_, true);
}

juce::StringArray AudioEngine::listOutputDevices() {
    return deviceNames(cable_.manager(), deviceType_, false);
}

// Empty when no output name passes isCableName, which refreshCableInstalled turns into
// cableInstalled_ false.
juce::String AudioEngine::findCableDevice() {
    for (const auto& name : listOutputDevices())
        if (isCableName(name)) return name;
    return {};
}

void AudioEngine::refreshCableInstalled() {
    cableInstalled_ = findCableDevice().isNotEmpty();
}

// An empty name always yields an empty result, whatever open returned. When a low-latency type
// fails, the failure is logged and the same device is tried once with plain Windows Audio; the
// callback is attached only after a successful open, and a failed attach becomes an error text.
juce::String AudioEngine::openDevice(DeviceSlot& slot, const juce::String& name) {
    auto error = slot.open(deviceType_, name, wantedSampleRate_, wantedBufferSize_);
    if (name.isEmpty()) return {};
    if (error.isNotEmpty() && deviceType_.containsIgnoreCase("Low Latency")) {
        juce::Logger::writeToLog(juce::String::fromUTF8("Low-Latency-Modus nicht möglich für ") + name +
                                 " (" + error + juce::String::fromUTF8(") – verwende Windows Audio."));
        error = slot.open("Windows Audio", name, wantedSampleRate_, wantedBufferSize_);
    }
    if (error.isEmpty() && !slot.attachCallback())
        error = juce::String::fromUTF8("Gerät konnte nicht geöffnet werden.");
    return error;
}

juce::String AudioEngine::setInputDevice(const juce::String& name) {
    // The wanted name is stored before opening, since startInput and changeListenerCallback
    // compare the running device against it; clearing inputLost_ marks the new choice as seen.
    input_.wanted = name;
    inputError_ = openDevice(input_, name);
    inputLost_ = false;
    if (onDevicesChanged) onDevicesChanged();
    return inputError_;
}

juce::String AudioEngine::setCableDevice(const juce::String& name) {
    cable_.wanted = name;
    cableError_ = openDevice(cable_, name);
    // The cable flag is refreshed because opening may change what the output list holds.
    refreshCableInstalled();
    if (onDevicesChanged) onDevicesChanged();
    return cableError_;
}

juce::String AudioEngine::setMonitorDevice(const juce::String& name) {
    monitor_.wanted = name;
    // The monitor's error is returned to the caller but not kept for getStatus.
    const auto error = openDevice(monitor_, name);
    if (onDevicesChanged) onDevicesChanged();
    return error;
}

// Reopens every slot with its remembered wanted name under the current type, rate and buffer size;
// the monitor's error is dropped.
void AudioEngine::reopenAll() {
    inputError_ = openDevice(input_, input_.wanted);
    cableError_ = openDevice(cable_, cable_.wanted);
    openDevice(monitor_, monitor_.wanted);
    if (onDevicesChanged) onDevicesChanged();
}

void AudioEngine::setDeviceType(const juce::String& name) {
    // The current type and any name not offered are ignored, so nothing is reopened for them.
    if (name == deviceType_ || !listDeviceTypes().contains(name)) return;
    deviceType_ = name;
    reopenAll();
}

void AudioEngine::setAudioFormat(double sampleRate, int bufferSize) {
    wantedSampleRate_ = sampleRate;
    wantedBufferSize_ = bufferSize;
    reopenAll();
}

// A manager that moved to a device of its own choosing (say, a new system
// default) is put back: only the wanted device may run in a slot.
void AudioEngine::changeListenerCallback(juce::ChangeBroadcaster* source) {
    // A slot whose device has a non-empty name other than the wanted one is closed; for the input
    // this also marks it lost and stops processing straight away.
    for (DeviceSlot* slot : {&input_, &cable_, &monitor_}) {
        if (source != &slot->manager()) continue;
        auto* current = slot->device();
        if (current != nullptr && current->getName().isNotEmpty() && current->getName() != slot->wanted) {
            slot->close();
            if (slot == &input_) {
                inputLost_ = true;
                inputRunning_.store(false);
            }
        }
    }
    refreshCableInstalled();
    if (onDevicesChanged) onDevicesChanged();
}

void AudioEngine::setCableRouting(bool on) {
    // exchange returns the old value, so the FIFO is reset only on a real change; switching on
    // twice keeps the buffered audio.
    if (cableRouting_.exchange(on) != on) cableFifo_.requestReset();
}

void AudioEngine::setMonitoring(bool on) {
    if (monitoring_.exchange(on) != on) monitorFifo_.requestReset();
}

// The live chain and the studio each get every parameter set through their own hand-over.
void AudioEngine::publishParams(const ChainParams& params) {
    liveParams_.publish(params);
    studio_.paramsHandOver().publish(params);
}

void AudioEngine::setNoiseProfile(const std::vector<float>& values) {
    NoiseProfile profile;
    // Values beyond kMaxNoiseProfileBins are cut off; an empty vector publishes count 0, which
    // applyLastNoiseProfile leaves unapplied.
    profile.count = static_cast<int>(std::min<size_t>(values.size(), kMaxNoiseProfileBins));
    std::copy_n(values.begin(), profile.count, profile.values.begin());
    noiseProfileSize_ = profile.count;
    liveNoiseProfile_.publish(profile);
    studio_.noiseProfileHandOver().publish(profile);
}

void AudioEngine::setPlaybackBuffers(std::vector<float> original, std::vector<float> processed,
                                     double sampleRate) {
    studio_.setPlaybackBuffers(std::move(original), std::move(processed), sampleRate);
}

// With no monitor open, uses the wanted monitor, else the type's default output, index 0 when the
// default index is negative; an out-of-range index gives an empty name and a cable name is
// skipped, so nothing opens then. The studio starts whether or not a device opened.
bool AudioEngine::startPlayback(bool loop) {
    if (!monitorOpen_) {
        juce::String name = monitor_.wanted;
        if (name.isEmpty()) {
            const auto outputs = listOutputDevices();
            int index = 0;
            for (auto* type : monitor_.manager().getAvailableDeviceTypes())
                if (type->getTypeName() == deviceType_)
                    index = std::max(type->getDefaultDeviceIndex(false), 0);
            name = outputs[index];
        }
        if (name.isNotEmpty() && !isCableName(name)) setMonitorDevice(name);
    }
    return studio_.start(loop);
}

void AudioEngine::startCalibrationCapture(double seconds) {
    // The capture runs at the current input sample rate.
    capture_.start(seconds, inputSampleRate_.load());
}

// Copies the last kScopeCopy samples ending at the write index; adding kScopeSize before the
// modulo keeps the index non-negative as long as kScopeCopy does not exceed kScopeSize, e.g. write
// index 10, copy 100 of size 1000 starts reading at (-90 + 1000) % 1000 = 910.
void AudioEngine::copyScope(int which, float* destination) const {
    const auto& ring = which == 0 ? rawScope_ : processedScope_;
    const int start = scopeIndex_.load(std::memory_order_relaxed) - kScopeCopy;
    for (int i = 0; i < kScopeCopy; ++i)
        destination[i] =
            ring[static_cast<size_t>((start + i + kScopeSize) % kScopeSize)].load(std::memory_order_relaxed);
}

// ---- demo input ----

void AudioEngine::startDemo() {
    // Closes the real input and fills the status fields as if an input and cable were open, then
    // prepares chain, noise profile, load meter and FIFOs as startInput does, with equal in and
    // out rates and fixed reserves; running is set last.
    demoMode_ = true;
    input_.close();
    inputOpen_ = true;
    inputName_ = "USB-Mikrofon (Demo)";
    inputSampleRate_.store(DemoVoice::kSampleRate);
    inputBufferSize_ = DemoVoice::kBlockSize;
    inputChannels_ = 1;
    inputBitDepth_ = 24;
    cableOpen_ = true;
    cableName_ = "CABLE Input (VB-Audio Virtual Cable)";
    cableSampleRate_ = DemoVoice::kSampleRate;
    takePendingLiveChanges();
    prepareLiveChain(DemoVoice::kSampleRate);
    applyLastNoiseProfile();
    load_.reset(DemoVoice::kSampleRate, DemoVoice::kBlockSize);
    cableFifo_.setRates(DemoVoice::kSampleRate, DemoVoice::kSampleRate, 144.0);
    cableFifo_.requestReset();
    monitorFifo_.setRates(DemoVoice::kSampleRate, DemoVoice::kSampleRate, 96.0);
    monitorFifo_.requestReset();
    inputRunning_.store(true);
}

void AudioEngine::feedDemoInput(double seconds) {
    // Feeds only whole blocks of kBlockSize; a trailing part shorter than one block is not
    // processed.
    if (!demoMode_) startDemo();
    const std::vector<float> voice = demoVoice_.generate(seconds);
    for (size_t at = 0; at + DemoVoice::kBlockSize <= voice.size(); at += DemoVoice::kBlockSize) {
        const float* channels[] = {voice.data() + at};
        processInputBlock(channels, 1, DemoVoice::kBlockSize);
    }
}

// ---- status ----

EngineStatus AudioEngine::getStatus() {
    EngineStatus s;
    s.inputOpen = inputOpen_;
    s.inputLost = inputLost_;
    s.inputName = inputName_;
    s.inputError = inputError_;
    s.inputSampleRate = inputSampleRate_.load();
    s.bufferSize = inputBufferSize_;
    s.inputChannels = inputChannels_;
    s.bitDepth = inputBitDepth_;
    s.cableInstalled = demoMode_ || cableInstalled_;
    s.cableOpen = cableOpen_;
    s.cableName = cableName_;
    s.cableError = cableError_;
    s.cableSampleRate = cableSampleRate_;
    s.monitorOpen = monitorOpen_;
    s.monitorName = monitorName_;
    s.monitorSampleRate = monitorSampleRate_;

    // Every millisecond figure below divides by this input rate.
    const double rate = rateOrDefault(s.inputSampleRate);
    // No block sizes on top of the devices' latencies: a FIFO's fill counts
    // from what the input has produced by now, so it already holds the wait
    // for the input block, and a device's output latency holds its queue.
    double inputLatencyMs = 0.0;
    if (auto* device = input_.device()) {
        inputLatencyMs = device->getInputLatencyInSamples() * 1000.0 / rate;
        // A negative xrun count is shown as 0.
        s.xruns = std::max(device->getXRunCount(), 0);
    }
    auto outputLatencyMs = [](juce::AudioIODevice* device) {
        if (device == nullptr || device->getCurrentSampleRate() <= 0.0) return 0.0;
        return device->getOutputLatencyInSamples() * 1000.0 / device->getCurrentSampleRate();
    };
    s.chainLatencyMs = static_cast<float>(liveLatencySamples_.load() * 1000.0 / rate);
    // The FIFO fill counts input samples, so it is converted with the FIFO's input rate; the floor
    // of 1 avoids dividing by zero before rates are set.
    s.cableBufferMs =
        static_cast<float>(cableFifo_.smoothedFill() * 1000.0 / std::max(cableFifo_.inRate(), 1.0));
    const double monitorBufferMs =
        monitorFifo_.smoothedFill() * 1000.0 / std::max(monitorFifo_.inRate(), 1.0);
    // E.g. 10 ms input latency, 5 ms chain, 3 ms FIFO and 10 ms cable output latency give 28 ms.
    s.latencyToCableMs = static_cast<float>(inputLatencyMs + s.chainLatencyMs + s.cableBufferMs +
                                            outputLatencyMs(cable_.device()));
    s.latencyToMonitorMs = static_cast<float>(monitorBufferMs + inputLatencyMs + s.chainLatencyMs +
                                              outputLatencyMs(monitor_.device()));
    // zeroRun_ counts consecutive exact-zero samples; more than ten seconds of them, 480000 at 48
    // kHz, flags digital silence while the input is open.
    s.digitalSilence =
        s.inputOpen && rate > 0.0 && zeroRun_.load() > static_cast<int>(s.inputSampleRate * 10.0);
    // Clamped to 0..1 so the status never shows a load above 100 %.
    s.cpuLoad = static_cast<float>(std::clamp(load_.getLoadAsProportion(), 0.0, 1.0));
    s.underruns = cableFifo_.underruns() + monitorFifo_.underruns();
    return s;
}

// ---- input path ----

void AudioEngine::InputCallback::audioDeviceAboutToStart(juce::AudioIODevice* device) {
    if (device != nullptr) engine_.startInput(*device);
}

void AudioEngine::InputCallback::audioDeviceStopped() {
    engine_.inputRunning_.store(false);
}

// Only flags the fault and logs the message.
void AudioEngine::InputCallback::audioDeviceError(const juce::String& message) {
    engine_.inputFault_.store(true);
    juce::Logger::writeToLog("Eingangsfehler: " + message);
}

void AudioEngine::InputCallback::audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs,
                                                                  float* const* outputs, int numOutputs,
                                                                  int numSamples,
                                                                  const juce::AudioIODeviceCallbackContext&) {
    // The input device's own outputs are silenced; processed audio leaves through the cable and
    // monitor devices.
    clearOutputs(outputs, numOutputs, numSamples);
    engine_.processInputBlock(inputs, numInputs, numSamples);
}

void AudioEngine::startInput(juce::AudioIODevice& device) {
    const double rate = device.getCurrentSampleRate();
    const int blockSize = device.getCurrentBufferSizeSamples();
    // Running is cleared first so the audio callback skips blocks while the chain, meter and FIFOs
    // are rebuilt.
    inputRunning_.store(false);
    inputFault_.store(false);
    inputSampleRate_.store(rate);
    takePendingLiveChanges();
    prepareLiveChain(rate);
    applyLastNoiseProfile();
    load_.reset(rate, blockSize);
    // Each FIFO converts from the new input rate to its output device's last known rate.
    cableFifo_.setRates(rate, cableDeviceRate_.load(), reserveFor(rate, kCableReserveSeconds));
    cableFifo_.requestReset();
    monitorFifo_.setRates(rate, monitorDeviceRate_.load(), reserveFor(rate, kMonitorReserveSeconds));
    monitorFifo_.requestReset();
    zeroRun_.store(0);
    // Last, so no block runs on a half-prepared chain.
    inputRunning_.store(device.getName() == input_.wanted);
}

// The latency is stored for getStatus, which reads it from another thread.
void AudioEngine::prepareLiveChain(double rate) {
    liveChain_.prepare(rate);
    liveLatencySamples_.store(liveChain_.latencySamples());
}

void AudioEngine::takePendingLiveChanges() noexcept {
    // Only a non-null result from takeNew reconfigures the chain, so blocks without changes skip
    // this work.
    if (const ChainParams* params = liveParams_.takeNew()) {
        liveChain_.configure(*params);
        liveLatencySamples_.store(liveChain_.latencySamples());
    }
    if (const NoiseProfile* profile = liveNoiseProfile_.takeNew()) {
        // The profile is kept so it can be reapplied after every prepare, as startInput and
        // startDemo do.
        lastNoiseProfile_ = *profile;
        applyLastNoiseProfile();
    }
}

void AudioEngine::applyLastNoiseProfile() noexcept {
    if (lastNoiseProfile_.count > 0)
        liveChain_.setNoiseProfile(lastNoiseProfile_.values.data(), lastNoiseProfile_.count);
}

void AudioEngine::processInputBlock(const float* const* channels, int numChannels, int numSamples) noexcept {
    // Blocks that arrive during startInput, after a stop or after the input was lost are dropped.
    if (!inputRunning_.load()) return;
    // Flush-to-zero while the chain runs (the states flush themselves too, for
    // offline rendering): denormals would cost many times a normal operation.
    const juce::ScopedNoDenormals noDenormals;
    const double started = now();
    callbackCount_.fetch_add(1);
    takePendingLiveChanges();
    // One timestamp for the whole block, so every piece written to the FIFOs carries the same
    // time.
    const double blockTime = now();
    const float* first = numChannels > 0 ? channels[0] : nullptr;
    const float* second = numChannels > 1 ? channels[1] : nullptr;
    // Pieces of at most kMaxBlock fit the fixed work buffers: if kMaxBlock were 256, a 1000-sample
    // block would run as 256, 256, 256 and 232.
    for (int done = 0; done < numSamples; done += kMaxBlock) {
        const int count = std::min(kMaxBlock, numSamples - done);
        processPiece(first ? first + done : nullptr, second ? second + done : nullptr, numChannels, count,
                     blockTime);
    }
    // Render time in ms against the block length drives the CPU load in getStatus.
    load_.registerRenderTime((now() - started) * 1000.0, numSamples);
}

void AudioEngine::selectChannel(const float* first, const float* second, int numChannels,
                                int count) noexcept {
    float* raw = raw_.data();
    // A lone second channel is moved into first, so first is null only when both are.
    if (first == nullptr) std::swap(first, second);
    if (first == nullptr || numChannels == 0) {
        std::fill(raw, raw + count, 0.0f);
        return;
    }
    const int choice = liveChain_.params().input.channel;
    // Choice 1, or a single channel, copies the first, choice 2 takes the second, anything else
    // averages both, e.g. 0.4 and 0.2 give 0.3.
    if (second == nullptr || choice == 1) {
        std::copy(first, first + count, raw);
    } else if (choice == 2) {
        std::copy(second, second + count, raw);
    } else {
        for (int i = 0; i < count; ++i) raw[i] = (first[i] + second[i]) * 0.5f;
    }
}

void AudioEngine::processPiece(const float* first, const float* second, int numChannels, int count,
                               double blockTime) noexcept {
    selectChannel(first, second, numChannels, count);
    const float* raw = raw_.data();
    // Only exact zeros extend the run; any non-zero sample resets it.
    const bool silent = std::all_of(raw, raw + count, [](float x) { return x == 0.0f; });
    if (silent)
        zeroRun_.fetch_add(count);
    else
        zeroRun_.store(0);
    // Calibration capture gets the selected input before any processing.
    capture_.tap(raw, count);

    // The chain works in place on a copy so raw_ stays unprocessed for the scopes and monitor.
    std::copy(raw, raw + count, processed_.data());
    liveChain_.process(processed_.data(), count);
    writeScopes(count);
    if (cableRouting_.load()) cableFifo_.write(processed_.data(), count, blockTime);
    // monitorProcessed_ chooses whether the monitor hears the processed or the raw voice.
    if (monitoring_.load())
        monitorFifo_.write(monitorProcessed_.load() ? processed_.data() : raw, count, blockTime);
    recordPiece(count);
}

void AudioEngine::writeScopes(int count) noexcept {
    // Each sample is atomic, but copyScope may read a mix of old and new samples while this loop
    // runs.
    int index = scopeIndex_.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i) {
        rawScope_[static_cast<size_t>(index)].store(raw_[static_cast<size_t>(i)], std::memory_order_relaxed);
        processedScope_[static_cast<size_t>(index)].store(processed_[static_cast<size_t>(i)],
                                                          std::memory_order_relaxed);
        index = (index + 1) % kScopeSize;
    }
    scopeIndex_.store(index, std::memory_order_relaxed);
}

// ---- output paths ----

void AudioEngine::OutputCallback::audioDeviceAboutToStart(juce::AudioIODevice* device) {
    // isCable_ tells startOutput which FIFO and match flag belong to this device.
    if (device != nullptr) engine_.startOutput(*device, isCable_);
}

void AudioEngine::OutputCallback::audioDeviceIOCallbackWithContext(
    const float* const*, int, float* const* outputs, int numOutputs, int numSamples,
    const juce::AudioIODeviceCallbackContext&) {
    // Flush-to-zero for this callback: a denormal anywhere in the output path
    // costs many times a normal operation.
    const juce::ScopedNoDenormals noDenormals;
    if (isCable_)
        engine_.renderCable(outputs, numOutputs, numSamples);
    else
        engine_.renderMonitor(outputs, numOutputs, numSamples);
}

void AudioEngine::startOutput(juce::AudioIODevice& device, bool isCable) {
    // The match flag lets a device that is not the wanted one be silenced by the render methods;
    // the FIFO maps the input rate, or a default, to this device's rate and is reset.
    const double rate = device.getCurrentSampleRate();
    const double in = rateOrDefault(inputSampleRate_.load());
    const bool matches = device.getName() == (isCable ? cable_.wanted : monitor_.wanted);
    OutputFifo& fifo = isCable ? cableFifo_ : monitorFifo_;
    (isCable ? cableMatches_ : monitorMatches_).store(matches);
    (isCable ? cableDeviceRate_ : monitorDeviceRate_).store(rate);
    fifo.setRates(in, rate, reserveFor(in, isCable ? kCableReserveSeconds : kMonitorReserveSeconds));
    fifo.requestReset();
}

void AudioEngine::renderCable(float* const* outputs, int numOutputs, int numSamples) noexcept {
    // Silence unless routing is on, the input runs, the device is the wanted cable and the block
    // fits cableOut_.
    if (!cableRouting_.load() || !inputRunning_.load() || !cableMatches_.load() || numSamples > kMaxBlock) {
        clearOutputs(outputs, numOutputs, numSamples);
        return;
    }
    // The read time is compared against the block times processPiece wrote.
    cableFifo_.read(cableOut_.data(), numSamples, now());
    copyToOutputs(cableOut_.data(), outputs, numOutputs, numSamples);
}

void AudioEngine::renderMonitor(float* const* outputs, int numOutputs, int numSamples) noexcept {
    // Cleared first so every early return leaves silence.
    clearOutputs(outputs, numOutputs, numSamples);
    if (numSamples > kMaxBlock || !monitorMatches_.load()) return;
    float* out = monitorOut_.data();
    // Studio playback takes the monitor while it plays, even when live monitoring is on.
    if (studio_.isPlaying()) {
        const int produced =
            studio_.renderBlock(out, numSamples, monitorDeviceRate_.load(), monitorVolume_.load());
        // When the studio produced nothing, the cleared outputs stay silent.
        if (produced > 0) copyToOutputs(out, outputs, numOutputs, numSamples);
        return;
    }
    if (!monitoring_.load() || !inputRunning_.load()) return;
    monitorFifo_.read(out, numSamples, now());
    const float volume = monitorVolume_.load();
    // Monitor volume scales only the live path here; the studio applies it inside renderBlock.
    for (int i = 0; i < numSamples; ++i) out[i] *= volume;
    copyToOutputs(out, outputs, numOutputs, numSamples);
}

}  // namespace vmp
