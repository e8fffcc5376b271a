#include "PulseAudioDevice.h"

#include <poll.h>

#include <algorithm>
#include <limits>

#include "PulseDeviceList.h"
#include "PulseServerState.h"

#include <cstdio>
namespace vmp {
struct DbgRec {
    double t;
    long a;
    long b;
    int lat;
};
static DbgRec g_dbg[2][40000];
static int g_n[2];
namespace {

constexpr int kMinBlock = 16;
constexpr int kMaxBlock = 16384;
constexpr int kDefaultBlock = 512;
constexpr double kFallbackRate = 48000.0;
// The playback stream keeps two blocks queued: one playing, one ready. It
// never waits for a refill after an underrun (no prebuffering), so the
// device's clock keeps running and the callbacks stay at the device's rate.
constexpr uint32_t kPlaybackBlocks = 2;
// An input keeps at most this much unread audio queued; a callback that falls
// further behind loses audio, which counts as an overrun.
constexpr size_t kBacklogBlocks = 8;
constexpr double kMinBacklogSeconds = 0.1;
// The pacing corrects drift against the device's clock once per window.
constexpr double kWindowSeconds = 0.5;
constexpr int kMinWindowTicks = 8;
// Late by more than this, the pacing clock restarts from now.
constexpr int kStallPeriods = 4;

const juce::String kServerLostText = "Verbindung zum Audioserver verloren.";

constexpr pa_stream_flags_t kStreamFlags =
    static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE |
                                   PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);

// Texts are UTF-8 in the source; the framework's String reads plain literals as ASCII.
juce::String withName(const char* text, const juce::String& name) {
    return juce::String::fromUTF8(text) + name;
}

bool streamSettled(pa_stream* stream) {
    return pa_stream_get_state(stream) != PA_STREAM_CREATING &&
           pa_stream_get_state(stream) != PA_STREAM_UNCONNECTED;
}

}  // namespace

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
    return isInput_ ? juce::StringArray() : channelNames();
}

juce::StringArray PulseAudioDevice::getInputChannelNames() {
    return isInput_ ? channelNames() : juce::StringArray();
}

juce::StringArray PulseAudioDevice::channelNames() const {
    if (deviceChannels_ == 1) return {"Mono"};
    return {"Links", "Rechts"};
}

juce::Array<double> PulseAudioDevice::getAvailableSampleRates() {
    juce::Array<double> rates{8000.0,  11025.0, 16000.0, 22050.0, 24000.0,  32000.0,
                              44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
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
    if (!state) return PulseConnection::kNoServerText;
    const PulseDeviceList devices(*state);
    const PulseDeviceEntry* entry = devices.find(getName(), isInput_);
    if (entry == nullptr) return withName("Audiogerät nicht gefunden: ", getName());

    deviceChannels_ = std::clamp(entry->channels, 1, kMaxChannels);
    nativeRate_ = entry->sampleRate;
    activeChannels_ = channels;
    activeChannels_.setRange(deviceChannels_, std::max(0, activeChannels_.getHighestBit() + 1), false);
    activeCount_ = activeChannels_.countNumberOfSetBits();
    if (activeCount_ == 0) return withName("Keine Kanäle ausgewählt: ", getName());

    sampleRate_ = sampleRate > 0.0 ? std::round(sampleRate) : (nativeRate_ > 0 ? nativeRate_ : kFallbackRate);
    blockSize_ = bufferSize > 0 ? std::clamp(bufferSize, kMinBlock, kMaxBlock) : kDefaultBlock;
    lostText_ = withName("Audiogerät nicht mehr verfügbar: ", getName());
    return connectStream(entry->pulseName);
}

juce::String PulseAudioDevice::connectStream(const juce::String& pulseName) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(sampleRate_),
                              static_cast<uint8_t>(deviceChannels_)};
    if (!pa_sample_spec_valid(&spec))
        return withName("Abtastrate wird nicht unterstützt: ", juce::String(sampleRate_));
    pa_channel_map map;
    pa_channel_map_init_auto(&map, spec.channels, PA_CHANNEL_MAP_DEFAULT);
    stream_ = pa_stream_new(connection_->context(), isInput_ ? "Aufnahme" : "Wiedergabe", &spec, &map);
    if (stream_ == nullptr) return withName("Audiogerät konnte nicht geöffnet werden: ", getName());

    blockBytes_ = static_cast<size_t>(blockSize_) * pa_frame_size(&spec);
    backlogBytes_ = std::max(blockBytes_ * kBacklogBlocks,
                             pa_usec_to_bytes(static_cast<pa_usec_t>(kMinBacklogSeconds * 1e6), &spec));
    const auto block = static_cast<uint32_t>(blockBytes_);
    constexpr uint32_t kServerChoice = static_cast<uint32_t>(-1);
    const char* device = pulseName.toRawUTF8();
    int result;
    if (isInput_) {
        const pa_buffer_attr attr{static_cast<uint32_t>(backlogBytes_), kServerChoice, kServerChoice,
                                  kServerChoice, block};
        result = pa_stream_connect_record(stream_, device, &attr, kStreamFlags);
    } else {
        const pa_buffer_attr attr{kServerChoice, block * kPlaybackBlocks, 0, block, kServerChoice};
        pa_stream_set_underflow_callback(stream_, countXRun, this);
        pa_stream_set_overflow_callback(stream_, countXRun, this);
        result = pa_stream_connect_playback(stream_, device, &attr, kStreamFlags, nullptr, nullptr);
    }
    if (result < 0 || !connection_->waitUntil([this] { return streamSettled(stream_); }) ||
        pa_stream_get_state(stream_) != PA_STREAM_READY)
        return withName("Audiogerät konnte nicht geöffnet werden: ", getName()) + " (" +
               connection_->lastErrorText() + ")";
    // The server may have chosen another target than the one asked for.
    const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_);
    targetBytes_ = granted != nullptr && !isInput_ ? granted->tlength : blockBytes_ * kPlaybackBlocks;
    prepareBuffers();
    return {};
}

void PulseAudioDevice::prepareBuffers() {
    planar_.setSize(deviceChannels_, blockSize_);
    planar_.clear();
    interleaved_.assign(static_cast<size_t>(blockSize_ * deviceChannels_), 0.0f);
    // Room for the server's whole backlog plus the block being assembled.
    ringFrames_ = backlogBytes_ / (sizeof(float) * static_cast<size_t>(deviceChannels_)) +
                  static_cast<size_t>(blockSize_);
    ring_.assign(isInput_ ? ringFrames_ * static_cast<size_t>(deviceChannels_) : 0, 0.0f);
    activePointers_.fill(nullptr);
    int next = 0;
    for (int channel = 0; channel < deviceChannels_; ++channel)
        if (activeChannels_[channel])
            activePointers_[static_cast<size_t>(next++)] = planar_.getWritePointer(channel);
    // What the buffers hold until the I/O thread measures the real latency.
    latencySamples_ = (isInput_ ? 1 : static_cast<int>(kPlaybackBlocks)) * blockSize_;
    xruns_ = 0;
}

void PulseAudioDevice::close() {
    stop();
    if (stream_ != nullptr) {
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
    stop();
    callback->audioDeviceAboutToStart(this);
    callback_ = callback;
    playing_ = true;
    // Real-time where the system allows it, at the lowest such priority, so
    // the thread never preempts the sound server's own real-time threads.
    if (!startRealtimeThread({0, 0}) && !startThread(juce::Thread::Priority::highest)) {
        lastError_ = "Audio-Thread konnte nicht gestartet werden.";
        stop();
    }
}

void PulseAudioDevice::stop() {
    auto* callback = callback_;
    if (callback == nullptr) return;
    joinIoThread();
    playing_ = false;
    callback_ = nullptr;
    pauseStream();
    callback->audioDeviceStopped();
    {
        int k = isInput_ ? 1 : 0;
        FILE* f = fopen(isInput_ ? "/tmp/dbg_in.txt" : "/tmp/dbg_out.txt", "w");
        fprintf(f, "tlength %zu block %zu\n", targetBytes_, blockBytes_);
        for (int i = 0; i < g_n[k]; ++i)
            fprintf(f, "%.6f %ld %ld %d\n", g_dbg[k][i].t, g_dbg[k][i].a, g_dbg[k][i].b, g_dbg[k][i].lat);
        fclose(f);
        g_n[k] = 0;
    }
}

void PulseAudioDevice::joinIoThread() {
    signalThreadShouldExit();
    pa_mainloop_wakeup(connection_->mainloop());
    waitForThreadToExit(-1);
}

// Corking keeps the stream (and its place on the server) while no callback
// runs; the queue is flushed so a restart never plays or delivers old audio.
void PulseAudioDevice::pauseStream() {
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
    period_ =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(blockSize_ / sampleRate_));
    windowLength_ = std::max(kMinWindowTicks, static_cast<int>(sampleRate_ * kWindowSeconds / blockSize_));
    windowTicks_ = 0;
    windowExtreme_ = isInput_ ? std::numeric_limits<size_t>::max() : 0;
    ringRead_ = 0;
    ringFill_ = 0;
    waitingForInput_ = isInput_;
    auto* mainloop = connection_->mainloop();
    pa_mainloop_set_poll_func(mainloop, pollUntilDeadline, this);
    // An output fills its buffer before it plays, so it does not start with an underrun.
    if (!isInput_) prefill();
    if (auto* uncork = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(uncork);
    deadline_ = Clock::now() + period_;
    bool healthy = true;
    while (!threadShouldExit()) {
        if (isInput_) pullBlocks();
        const auto now = Clock::now();
        if (isInput_ && waitingForInput_) {
            // Half a period after the audio arrived, so the source's own
            // chunking may jitter either way without starving a callback.
            if (ringFill_ >= static_cast<size_t>(blockSize_)) {
                waitingForInput_ = false;
                deadline_ = now + period_ / 2;
            }
        } else if (now >= deadline_) {
            const long before = isInput_ ? (long)ringFill_ : (long)pa_stream_writable_size(stream_);
            isInput_ ? recordTick(now) : playTick();
            measureLatency();
            {
                int k = isInput_ ? 1 : 0;
                if (g_n[k] < 40000)
                    g_dbg[k][g_n[k]++] = {
                        std::chrono::duration<double>(Clock::now().time_since_epoch()).count(), before,
                        isInput_ ? (long)ringFill_ : (long)pa_stream_writable_size(stream_),
                        latencySamples_.load()};
            }
            deadline_ += period_;
            // After a stall the clock starts afresh instead of catching up in a burst.
            if (now - deadline_ > period_ * kStallPeriods) deadline_ = now + period_;
            continue;
        }
        if (pa_mainloop_iterate(mainloop, 1, nullptr) < 0 || !streamIsHealthy()) {
            healthy = false;
            break;
        }
    }
    pa_mainloop_set_poll_func(mainloop, nullptr, nullptr);
    if (!healthy) fail();
}

// Waits for the server's events but no longer than the next block's deadline;
// runs on the I/O thread inside pa_mainloop_iterate.
int PulseAudioDevice::pollUntilDeadline(pollfd* fds, unsigned long count, int timeoutMs, void* device) {
    auto* self = static_cast<PulseAudioDevice*>(device);
    const bool paced = !(self->isInput_ && self->waitingForInput_);
    timespec limit{};
    timespec* wait = nullptr;
    if (paced) {
        const auto left = std::max(Clock::duration::zero(), self->deadline_ - Clock::now());
        auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        if (timeoutMs >= 0) nanos = std::min<long long>(nanos, static_cast<long long>(timeoutMs) * 1000000LL);
        limit.tv_sec = static_cast<time_t>(nanos / 1000000000LL);
        limit.tv_nsec = static_cast<long>(nanos % 1000000000LL);
        wait = &limit;
    } else if (timeoutMs >= 0) {
        limit.tv_sec = timeoutMs / 1000;
        limit.tv_nsec = static_cast<long>(timeoutMs % 1000) * 1000000L;
        wait = &limit;
    }
    return ppoll(fds, static_cast<nfds_t>(count), wait, nullptr);
}

bool PulseAudioDevice::streamIsHealthy() const {
    return pa_context_get_state(connection_->context()) == PA_CONTEXT_READY &&
           pa_stream_get_state(stream_) == PA_STREAM_READY;
}

void PulseAudioDevice::fail() {
    playing_ = false;
    const bool serverLost = pa_context_get_state(connection_->context()) != PA_CONTEXT_READY;
    callback_->audioDeviceError(serverLost ? kServerLostText : lostText_);
}

// The server's request plus one block: the sink consumes in its own chunks,
// and the extra block keeps the queue from running dry between them.
void PulseAudioDevice::prefill() {
    const size_t writable = pa_stream_writable_size(stream_);
    size_t blocks = writable == static_cast<size_t>(-1) ? 0 : writable / blockBytes_;
    for (++blocks; blocks > 0 && !threadShouldExit(); --blocks) renderBlock();
}

void PulseAudioDevice::renderBlock() {
    const juce::AudioIODeviceCallbackContext context{};
    planar_.clear();
    callback_->audioDeviceIOCallbackWithContext(nullptr, 0, activePointers_.data(), activeCount_, blockSize_,
                                                context);
    for (int frame = 0; frame < blockSize_; ++frame)
        for (int channel = 0; channel < deviceChannels_; ++channel)
            interleaved_[static_cast<size_t>(frame * deviceChannels_ + channel)] =
                planar_.getSample(channel, frame);
    // Writing past the server's request is allowed: it only lengthens the queue.
    pa_stream_write(stream_, interleaved_.data(), blockBytes_, nullptr, 0, PA_SEEK_RELATIVE);
}

// One block per period. The device's clock may run slightly apart from the
// monotonic one: a queue that ran dry gets one block more, and a window in
// which it never dropped below its target skips one.
void PulseAudioDevice::playTick() {
    size_t free = pa_stream_writable_size(stream_);
    if (free == static_cast<size_t>(-1)) free = 0;
    windowExtreme_ = std::max(windowExtreme_, free);
    if (++windowTicks_ >= windowLength_) {
        const bool overfull = windowExtreme_ == 0;
        windowTicks_ = 0;
        windowExtreme_ = 0;
        if (overfull) return;
    }
    renderBlock();
    if (free >= targetBytes_ && !threadShouldExit()) renderBlock();
}

void PulseAudioDevice::pullBlocks() {
    size_t readable = pa_stream_readable_size(stream_);
    // A queue that reached its bound lost audio: the callback fell behind.
    if (readable != static_cast<size_t>(-1) && readable + blockBytes_ > backlogBytes_) ++xruns_;
    const auto channels = static_cast<size_t>(deviceChannels_);
    while (readable != static_cast<size_t>(-1) && readable > 0 && !threadShouldExit()) {
        const void* data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(stream_, &data, &bytes) < 0 || bytes == 0) return;
        const auto* frames = static_cast<const float*>(data);
        const size_t count = bytes / (sizeof(float) * channels);
        for (size_t i = 0; i < count; ++i) {
            if (ringFill_ == ringFrames_) {
                // Full ring: the oldest audio goes, as with the server's own queue.
                ringRead_ = (ringRead_ + 1) % ringFrames_;
                --ringFill_;
                ++xruns_;
            }
            float* slot = ring_.data() + ((ringRead_ + ringFill_) % ringFrames_) * channels;
            // A hole (no data but a length) is delivered as silence.
            for (size_t channel = 0; channel < channels; ++channel)
                slot[channel] = frames != nullptr ? frames[i * channels + channel] : 0.0f;
            ++ringFill_;
        }
        pa_stream_drop(stream_);
        readable = pa_stream_readable_size(stream_);
    }
}

// One block per period while audio is there; a window in which at least two
// blocks always waited (the source runs faster, or a stall left a backlog)
// hands one over early. Without a block the clock waits for the source.
void PulseAudioDevice::recordTick(Clock::time_point now) {
    const auto block = static_cast<size_t>(blockSize_);
    if (ringFill_ < block) {
        waitingForInput_ = true;
        windowTicks_ = 0;
        windowExtreme_ = std::numeric_limits<size_t>::max();
        deadline_ = now;
        return;
    }
    windowExtreme_ = std::min(windowExtreme_, ringFill_);
    deliverBlock();
    if (++windowTicks_ >= windowLength_) {
        const bool backlog = windowExtreme_ >= 2 * block;
        windowTicks_ = 0;
        windowExtreme_ = std::numeric_limits<size_t>::max();
        if (backlog && ringFill_ >= block && !threadShouldExit()) deliverBlock();
    }
}

void PulseAudioDevice::deliverBlock() {
    const juce::AudioIODeviceCallbackContext context{};
    const auto channels = static_cast<size_t>(deviceChannels_);
    for (int frame = 0; frame < blockSize_; ++frame) {
        const float* slot = ring_.data() + ringRead_ * channels;
        for (size_t channel = 0; channel < channels; ++channel)
            planar_.setSample(static_cast<int>(channel), frame, slot[channel]);
        ringRead_ = (ringRead_ + 1) % ringFrames_;
    }
    ringFill_ -= static_cast<size_t>(blockSize_);
    callback_->audioDeviceIOCallbackWithContext(activePointers_.data(), activeCount_, nullptr, 0, blockSize_,
                                                context);
}

void PulseAudioDevice::measureLatency() {
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream_, &latency, &negative) == 0)
        latencySamples_ =
            (negative != 0 ? 0 : static_cast<int>(static_cast<double>(latency) * sampleRate_ / 1e6)) +
            (isInput_ ? static_cast<int>(ringFill_) : 0);
}

void PulseAudioDevice::countXRun(pa_stream*, void* device) {
    ++static_cast<PulseAudioDevice*>(device)->xruns_;
}

}  // namespace vmp
