/*
 * A framework audio device for one PulseAudio source or sink, in one direction only. open()
 * connects, finds the device in the server's state and connects a corked stream. start() runs a
 * high-priority thread that uncorks the stream and, on each mainloop iteration, writes or reads
 * whole blocks of blockSize_ frames, converting between PulseAudio's interleaved floats and the
 * callback's planar channels. stop() joins that thread, then corks and flushes the stream. close()
 * disconnects it and drops the connection. Failures seen on the I/O thread reach the callback
 * through audioDeviceError.
 */
#include "PulseAudioDevice.h"

#include <algorithm>

#include "PulseDeviceList.h"
#include "PulseServerState.h"

namespace vmp {
namespace {

constexpr int kMinBlock = 16;
constexpr int kMaxBlock = 16384;
constexpr int kDefaultBlock = 512;
// Used when neither a requested nor the device's native rate is known.
constexpr double kFallbackRate = 48000.0;
// The playback stream keeps two blocks queued: one playing, one ready. It
// never waits for a refill after an underrun (no prebuffering), so the
// device's clock keeps running and the callbacks stay at the device's rate.
constexpr uint32_t kPlaybackBlocks = 2;
// An input that lags this far behind counts as overrun and its queue stays
// bounded. Half a second rides out a stalled machine without losing audio.
constexpr size_t kBacklogBlocks = 8;
// The larger of the two bounds applies: at 512 frames and 48 kHz, 8 blocks give 4096 frames while
// half a second gives 24000, so 24000 is used.
constexpr double kMinBacklogSeconds = 0.5;

const juce::String kServerLostText = "Verbindung zum Audioserver verloren.";

// Starting corked lets run() prefill before audio flows. With DONT_MOVE a removed device ends the
// stream instead of moving it elsewhere. The timing flags keep pa_stream_get_latency answerable
// without explicit updates.
constexpr pa_stream_flags_t kStreamFlags =
    static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                   PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);

// Texts are UTF-8 in the source; the framework's String reads plain literals as ASCII.
juce::String withName(const char* text, const juce::String& name) {
    return juce::String::fromUTF8(text) + name;
}

// True once the stream is ready or has failed; used as the wait condition after connecting.
bool streamSettled(pa_stream* stream) {
    return pa_stream_get_state(stream) != PA_STREAM_CREATING &&
           pa_stream_get_state(stream) != PA_STREAM_UNCONNECTED;
}

}  // namespace

// These values are placeholders until openStream replaces them with the server's.
PulseAudioDevice::PulseAudioDevice(const juce::String& deviceName, bool isInput, int channels, int nativeRate)
    : juce::AudioIODevice(deviceName, "PulseAudio"),
      juce::Thread("PulseAudio I/O"),
      isInput_(isInput),
      deviceChannels_(std::clamp(channels, 1, kMaxChannels)),
      nativeRate_(nativeRate) {}

PulseAudioDevice::~PulseAudioDevice() {
    close();
}

juce::StringArray PulseAudioDevice::getOutputChannelNames() {
    return isInput_ ? juce::StringArray() : getInputChannelNames();
}

juce::StringArray PulseAudioDevice::getInputChannelNames() {
    if (deviceChannels_ == 1) return {"Mono"};
    return {"Links", "Rechts"};
}

juce::Array<double> PulseAudioDevice::getAvailableSampleRates() {
    juce::Array<double> rates{8000.0,  11025.0, 16000.0, 22050.0, 24000.0,  32000.0,
                              44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    // The device's own rate is always offered, even when it is not one of the standard rates.
    if (nativeRate_ > 0) rates.addIfNotAlreadyThere(nativeRate_);
    rates.sort();
    return rates;
}

juce::Array<int> PulseAudioDevice::getAvailableBufferSizes() {
    return {64, 96, 128, 192, 256, 384, 480, 512, 768, 960, 1024, 1536, 2048, 3072, 4096};
}

int PulseAudioDevice::getDefaultBufferSize() {
    return kDefaultBlock;
}

juce::String PulseAudioDevice::open(const juce::BigInteger& inputChannels,
                                    const juce::BigInteger& outputChannels, double sampleRate,
                                    int bufferSizeSamples) {
    // A reopen first releases the previous stream. After an error, close() again so a half-built
    // connection does not stay open.
    close();
    lastError_ = openStream(isInput_ ? inputChannels : outputChannels, sampleRate, bufferSizeSamples);
    if (lastError_.isNotEmpty()) close();
    return lastError_;
}

juce::String PulseAudioDevice::openStream(const juce::BigInteger& channels, double sampleRate,
                                          int bufferSize) {
    connection_ = std::make_unique<PulseConnection>();
    if (auto error = connection_->connect(); error.isNotEmpty()) return error;
    const auto state = readServerState(*connection_);
    // An empty server state means the server could not be read.
    if (!state) return PulseConnection::kNoServerText;
    const PulseDeviceList devices(*state);
    const PulseDeviceEntry* entry = devices.find(getName(), isInput_);
    if (entry == nullptr) return withName("Audiogerät nicht gefunden: ", getName());

    deviceChannels_ = std::clamp(entry->channels, 1, kMaxChannels);
    nativeRate_ = entry->sampleRate;
    activeChannels_ = channels;
    // Clears the requested bits the device has no channel for: on a stereo device, a mask of 0b111
    // has its highest bit at 2, so setRange(2, 3) leaves 0b011. An empty mask gives a range of
    // length 0.
    activeChannels_.setRange(deviceChannels_, std::max(0, activeChannels_.getHighestBit() + 1), false);
    activeCount_ = activeChannels_.countNumberOfSetBits();
    if (activeCount_ == 0) return withName("Keine Kanäle ausgewählt: ", getName());

    // A requested rate is rounded; 0 or below falls back to the native rate, then to 48 kHz.
    sampleRate_ = sampleRate > 0.0 ? std::round(sampleRate) : (nativeRate_ > 0 ? nativeRate_ : kFallbackRate);
    // 0 or below picks 512; any other size is clamped to 16..16384 frames.
    blockSize_ = bufferSize > 0 ? std::clamp(bufferSize, kMinBlock, kMaxBlock) : kDefaultBlock;
    lostText_ = withName("Audiogerät nicht mehr verfügbar: ", getName());
    return connectStream(entry->pulseName);
}

juce::String PulseAudioDevice::connectStream(const juce::String& pulseName) {
    // The stream always carries every device channel; inactive ones are sent as zeros or skipped
    // on input.
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(sampleRate_),
                              static_cast<uint8_t>(deviceChannels_)};
    if (!pa_sample_spec_valid(&spec))
        return withName("Abtastrate wird nicht unterstützt: ", juce::String(sampleRate_));
    pa_channel_map map;
    pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    stream_ = pa_stream_new(connection_->context(), isInput_ ? "Aufnahme" : "Wiedergabe", &spec, &map);
    if (stream_ == nullptr) return withName("Audiogerät konnte nicht geöffnet werden: ", getName());

    // For example, 512 frames × 2 channels × 4 bytes gives 4096 bytes.
    blockBytes_ = static_cast<size_t>(blockSize_) * pa_frame_size(&spec);
    const size_t backlogBytes =
        std::max(blockBytes_ * kBacklogBlocks, pa_usec_to_bytes(pa_usec_t(kMinBacklogSeconds * 1e6), &spec));
    backlogFrames_ = static_cast<int>(backlogBytes / pa_frame_size(&spec));
    const auto block = static_cast<uint32_t>(blockBytes_);
    // (uint32)-1 in a buffer attribute leaves that value to the server.
    constexpr uint32_t kServerChoice = static_cast<uint32_t>(-1);
    const char* device = pulseName.toRawUTF8();
    int result;
    if (isInput_) {
        // Record stream: the maximum length bounds the backlog, and a fragment size of one block
        // makes data arrive in blocks.
        const pa_buffer_attr attr{static_cast<uint32_t>(backlogBytes), kServerChoice, kServerChoice,
                                  kServerChoice, block};
        result = pa_stream_connect_record(stream_, device, &attr, kStreamFlags);
    } else {
        // Playback: a target length of two blocks, no prebuffering, and a refill request once one
        // block is free.
        const pa_buffer_attr attr{kServerChoice, block * kPlaybackBlocks, 0, block, kServerChoice};
        // Only playback counts xruns through callbacks; input overruns are counted in pullBlocks
        // and measureLatency.
        pa_stream_set_underflow_callback(stream_, countXRun, this);
        pa_stream_set_overflow_callback(stream_, countXRun, this);
        result = pa_stream_connect_playback(stream_, device, &attr, kStreamFlags, nullptr, nullptr);
    }
    // Blocks until the stream is ready or has failed. Any failure returns an error, and open()
    // then closes.
    if (result < 0 || !connection_->waitUntil([this] { return streamSettled(stream_); }) ||
        pa_stream_get_state(stream_) != PA_STREAM_READY)
        return withName("Audiogerät konnte nicht geöffnet werden: ", getName()) + " (" +
               connection_->lastErrorText() + ")";
    prepareBuffers();
    return {};
}

void PulseAudioDevice::prepareBuffers() {
    planar_.setSize(deviceChannels_, blockSize_);
    planar_.clear();
    interleaved_.assign(static_cast<size_t>(blockSize_ * deviceChannels_), 0.0f);
    activePointers_.fill(nullptr);
    // Active channels are packed to the front: on stereo with only the right channel active,
    // activePointers_[0] is the right channel's buffer.
    int next = 0;
    for (int channel = 0; channel < deviceChannels_; ++channel)
        if (activeChannels_[channel])
            activePointers_[static_cast<size_t>(next++)] = planar_.getWritePointer(channel);
    // An estimate until measureLatency reports: one block for input, two for output (1024 samples
    // for 512-frame blocks).
    const double seconds = (isInput_ ? 1.0 : kPlaybackBlocks) * blockSize_ / sampleRate_;
    latencySamples_ = static_cast<int>(seconds * sampleRate_);
    xruns_ = 0;
    lagging_ = false;
}

void PulseAudioDevice::close() {
    // The I/O thread must be gone before the stream is torn down.
    stop();
    if (stream_ != nullptr) {
        // Cleared before disconnecting so no callback reaches this device afterwards.
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_set_overflow_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }
    connection_.reset();
}

bool PulseAudioDevice::isOpen() {
    return stream_ != nullptr;
}

void PulseAudioDevice::start(juce::AudioIODeviceCallback* callback) {
    if (callback == nullptr || !isOpen()) return;
    // Starting again with a new callback stops the old one first, which then gets
    // audioDeviceStopped.
    stop();
    // A partly collected input block from an earlier run is discarded.
    collected_ = 0;
    callback->audioDeviceAboutToStart(this);
    callback_ = callback;
    playing_ = true;
    // Prefers a realtime thread and falls back to the highest normal priority; if both fail,
    // stop() undoes the start.
    if (!startRealtimeThread({}) && !startThread(juce::Thread::Priority::highest)) {
        lastError_ = "Audio-Thread konnte nicht gestartet werden.";
        stop();
    }
}

void PulseAudioDevice::stop() {
    auto* callback = callback_;
    // No callback means no thread and possibly no connection, so nothing is touched.
    if (callback == nullptr) return;
    joinIoThread();
    playing_ = false;
    callback_ = nullptr;
    pauseStream();
    callback->audioDeviceStopped();
}

void PulseAudioDevice::joinIoThread() {
    signalThreadShouldExit();
    // The thread may be blocked in pa_mainloop_iterate; the wakeup lets it notice the exit request
    // at once.
    pa_mainloop_wakeup(connection_->mainloop());
    waitForThreadToExit(-1);
}

// Corking keeps the stream (and its place on the server) while no callback
// runs; the queue is flushed so a restart never plays or delivers old audio.
void PulseAudioDevice::pauseStream() {
    // A stream that has failed cannot be corked or flushed.
    if (pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    connection_->complete(pa_stream_cork(stream_, 1, nullptr, nullptr));
    connection_->complete(pa_stream_flush(stream_, nullptr, nullptr));
}

bool PulseAudioDevice::isPlaying() {
    return playing_;
}

juce::String PulseAudioDevice::getLastError() {
    return lastError_;
}

int PulseAudioDevice::getCurrentBufferSizeSamples() {
    return blockSize_;
}

double PulseAudioDevice::getCurrentSampleRate() {
    // Before open, the native or fallback rate is reported.
    if (sampleRate_ > 0.0) return sampleRate_;
    return nativeRate_ > 0 ? nativeRate_ : kFallbackRate;
}

int PulseAudioDevice::getCurrentBitDepth() {
    return 32;
}

juce::BigInteger PulseAudioDevice::getActiveOutputChannels() const {
    return isInput_ ? juce::BigInteger() : activeChannels_;
}

juce::BigInteger PulseAudioDevice::getActiveInputChannels() const {
    return isInput_ ? activeChannels_ : juce::BigInteger();
}

int PulseAudioDevice::getOutputLatencyInSamples() {
    return isInput_ ? 0 : latencySamples_.load();
}

int PulseAudioDevice::getInputLatencyInSamples() {
    return isInput_ ? latencySamples_.load() : 0;
}

int PulseAudioDevice::getXRunCount() const noexcept {
    return xruns_;
}

void PulseAudioDevice::run() {
    // An output fills its buffer before it plays, so it does not start with an underrun.
    if (!isInput_) pushBlocks();
    // The uncork is not waited for; its operation is released at once, and a null operation is
    // skipped.
    if (auto* uncork = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(uncork);
    while (!threadShouldExit()) {
        if (isInput_) {
            pullBlocks();
            measureLatency();
        } else {
            pushBlocks();
        }
        // The blocking iteration sleeps until the stream or a wakeup needs attention. A negative
        // result or an unhealthy stream ends the thread.
        if (pa_mainloop_iterate(connection_->mainloop(), 1, nullptr) < 0 || !streamIsHealthy()) {
            fail();
            // callback_ stays set after a failure, so a later stop() still joins the thread and
            // reports audioDeviceStopped.
            return;
        }
    }
}

bool PulseAudioDevice::streamIsHealthy() const {
    return pa_context_get_state(connection_->context()) == PA_CONTEXT_READY &&
           pa_stream_get_state(stream_) == PA_STREAM_READY;
}

void PulseAudioDevice::fail() {
    playing_ = false;
    // A context that is no longer ready means the whole server went away, not just this device.
    const bool serverLost = pa_context_get_state(connection_->context()) != PA_CONTEXT_READY;
    callback_->audioDeviceError(serverLost ? kServerLostText : lostText_);
}

void PulseAudioDevice::pushBlocks() {
    const juce::AudioIODeviceCallbackContext context{};
    size_t writable = pa_stream_writable_size(stream_);
    // Only whole blocks are written: 6000 writable bytes with 4096-byte blocks give one block, and
    // the rest waits. (size_t)-1 signals an error.
    while (writable != static_cast<size_t>(-1) && writable >= blockBytes_ && !threadShouldExit()) {
        // Taken just before a block goes out: the wait of its first sample.
        // Taken after it or between blocks, the reading would hold part of
        // the new block too, on average about half of it.
        measureLatency();
        // Cleared each time so inactive channels, and any samples the callback leaves untouched,
        // go out as silence.
        planar_.clear();
        callback_->audioDeviceIOCallbackWithContext(nullptr, 0, activePointers_.data(), activeCount_,
                                                    blockSize_, context);
        // Interleaved index is frame × channels + channel.
        for (int frame = 0; frame < blockSize_; ++frame)
            for (int channel = 0; channel < deviceChannels_; ++channel)
                interleaved_[static_cast<size_t>(frame * deviceChannels_ + channel)] =
                    planar_.getSample(channel, frame);
        // A failed write ends this round; the health check after the iteration picks up a broken
        // stream.
        if (pa_stream_write(stream_, interleaved_.data(), blockBytes_, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        writable -= blockBytes_;
    }
}

void PulseAudioDevice::pullBlocks() {
    size_t readable = pa_stream_readable_size(stream_);
    // A queue that reached its bound lost audio: the callback fell behind.
    const size_t frameBytes = sizeof(float) * static_cast<size_t>(deviceChannels_);
    // Counts one xrun when the queued data is more than the backlog minus one block: with a
    // 24000-frame backlog and 512-frame blocks, that is over 23488 frames.
    if (readable != static_cast<size_t>(-1) && readable + static_cast<size_t>(blockSize_) * frameBytes >
                                                   static_cast<size_t>(backlogFrames_) * frameBytes)
        ++xruns_;
    while (readable != static_cast<size_t>(-1) && readable > 0 && !threadShouldExit()) {
        const void* data = nullptr;
        size_t bytes = 0;
        // An error or an empty peek ends the round.
        if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0) return;
        // A hole (no data but a length) is delivered as silence.
        collect(static_cast<const float*>(data),
                bytes / (sizeof(float) * static_cast<size_t>(deviceChannels_)));
        // The fragment is dropped after it is used, holes included.
        pa_stream_drop(stream_);
        readable = pa_stream_readable_size(stream_);
    }
}

void PulseAudioDevice::collect(const float* frames, size_t count) {
    const juce::AudioIODeviceCallbackContext context{};
    const auto channels = static_cast<size_t>(deviceChannels_);
    while (count > 0) {
        // Fills the current block first: with 400 of 512 frames collected and a 300-frame
        // fragment, 112 frames complete the block, the callback runs, and 188 frames start the
        // next one.
        const auto take = std::min(count, static_cast<size_t>(blockSize_ - collected_));
        for (size_t channel = 0; channel < channels; ++channel) {
            float* destination = planar_.getWritePointer(static_cast<int>(channel), collected_);
            for (size_t i = 0; i < take; ++i)
                destination[i] = frames != nullptr ? frames[i * channels + channel] : 0.0f;
        }
        if (frames != nullptr) frames += take * channels;
        count -= take;
        collected_ += static_cast<int>(take);
        if (collected_ < blockSize_) continue;
        collected_ = 0;
        callback_->audioDeviceIOCallbackWithContext(activePointers_.data(), activeCount_, nullptr, 0,
                                                    blockSize_, context);
    }
}

// For an input the latency is also how far the callback lags behind the
// source; lagging beyond the backlog limit counts as one overrun.
void PulseAudioDevice::measureLatency() {
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &latency, &negative) != 0) return;
    const int samples =
        negative != 0 ? 0 : static_cast<int>(static_cast<double>(latency) * sampleRate_ / 1e6);
    latencySamples_ = samples;
    if (!isInput_) return;
    const bool lagging = samples > backlogFrames_;
    // Only the start of a lagging stretch counts, so one long lag is one overrun.
    if (lagging && !lagging_) ++xruns_;
    lagging_ = lagging;
}

// A static entry point for PulseAudio; connectStream registers it with the device as user data.
void PulseAudioDevice::countXRun(pa_stream*, void* device) {
    ++static_cast<PulseAudioDevice*>(device)->xruns_;
}

}  // namespace vmp
