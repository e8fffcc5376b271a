/*
 * Plays a loaded take on the monitor output: the original, the processed recording, or Live, which
 * feeds the original through its own chain using the current parameters and noise profile. The
 * message thread loads buffers, seeks and sets gains under the shared SpinLock; the audio thread
 * only tries the lock and plays silence when it is busy. Position counts samples of the original
 * and advances by sourceRate / monitorRate per output sample. Live output is rendered ahead into
 * rendered_ in order, and a seek or a jump beyond kRenderMargin resets the chain and restarts
 * rendering at the new position.
 */
#include "engine/StudioPlayback.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vmp {
namespace {

// Room for the chain's delay to grow after the buffer was sized, and the
// largest jump of the read position that rendering follows without restarting.
constexpr std::size_t kRenderMargin = 4096;
// Rendering goes in pieces this long, so a block renders little more than it reads.
constexpr std::size_t kRenderPiece = 256;

// Linear interpolation between data[k] and data[k + 1], k = whole(x).
float interpolate(const float* data, double x) noexcept {
    // Reads data[k + 1], so callers keep x below length - 1.
    const auto k = static_cast<std::size_t>(x);
    const auto fraction = static_cast<float>(x - static_cast<double>(k));
    return data[k] + (data[k + 1] - data[k]) * fraction;
}

}  // namespace

StudioPlayback::StudioPlayback(SpinLock& playbackLock) : lock_(playbackLock), params_(defaultChainParams()) {
    chain_.configure(defaultChainParams());
}

void StudioPlayback::setPlaybackBuffers(std::vector<float> original, std::vector<float> processed,
                                        double sampleRate) {
    playing_.store(false);
    SpinLock::Guard guard(lock_);
    original_ = std::move(original);
    processed_ = std::move(processed);
    sourceRate_ = sampleRate;
    position_.store(0.0);
    takeParams();
    chain_.prepare(sampleRate);
    takeNoiseProfile();
    applyNoiseProfile();
    // Room for every original sample plus the chain's delay plus the margin; renderAt returns
    // silence for anything beyond.
    rendered_.assign(original_.size() + latency() + kRenderMargin, 0.0f);
    renderedCount_ = 0;
    // The next live block then restarts rendering at the position instead of trusting
    // renderedCount_.
    rerenderRequest_.store(true);
}

bool StudioPlayback::start(bool loop) noexcept {
    loop_.store(loop);
    // Returns whether playback was already running.
    return playing_.exchange(true);
}

void StudioPlayback::setGains(float originalGain, float processedGain) noexcept {
    gainOriginal_.store(originalGain);
    gainProcessed_.store(processedGain);
}

void StudioPlayback::setPosition(double fraction) noexcept {
    const double clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    // Example: 0.5 of a 48000-sample take stores 24000.
    position_.store(static_cast<double>(original_.size()) * clamped);
    rerenderRequest_.store(true);
}

double StudioPlayback::position() const noexcept {
    const double length = std::max(static_cast<double>(original_.size()), 1.0);
    return std::clamp(position_.load() / length, 0.0, 1.0);
}

int StudioPlayback::renderBlock(float* out, int n, double monitorRate, float monitorVolume) noexcept {
    int produced = 0;
    if (lock_.tryLock()) {
        produced = renderLocked(out, n, monitorRate, monitorVolume);
        lock_.unlock();
    }
    // Whatever was not produced, including a whole block while the lock is busy, is zero-filled.
    if (n > produced) std::fill(out + produced, out + n, 0.0f);
    return produced;
}

int StudioPlayback::renderLocked(float* out, int n, double monitorRate, float monitorVolume) noexcept {
    if (original_.empty()) return 0;
    const PlaybackSource source = source_.load();
    const bool live = source == PlaybackSource::Live;
    const Choice choice = choose(source);
    const float gain = choice.gain * monitorVolume;
    const auto length = static_cast<double>(choice.take->size());
    // Example: a 48000 Hz take on a 44100 Hz monitor steps about 1.088 source samples per output
    // sample.
    const double step = sourceRate_ / std::max(monitorRate, 1.0);
    const bool loop = loop_.load();
    double position = position_.load();
    if (live) beginLiveBlock(position);

    int produced = 0;
    for (; produced < n; ++produced) {
        // Stops one sample short of the end because interpolation needs the next sample.
        if (position >= length - 1.0) {
            // A take of one sample has nothing to interpolate, looped or not.
            if (!loop || length < 2.0) {
                playing_.store(false);
                break;
            }
            position = 0.0;
            // A live loop back to the start resets the chain, since the rendered samples no longer
            // follow on.
            if (live) restartRendering(0);
        }
        const float sample = live ? renderAt(position) : interpolate(choice.take->data(), position);
        out[produced] = sample * gain;
        position += step;
    }
    position_.store(position);
    return produced;
}

// Live reads the original's length; its samples come from the rendered buffer.
StudioPlayback::Choice StudioPlayback::choose(PlaybackSource source) const noexcept {
    if (source == PlaybackSource::Original) return {&original_, gainOriginal_.load()};
    // Processed falls back to the original when no processed take exists; Processed and Live both
    // use the processed gain.
    const bool recorded = source == PlaybackSource::Processed && !processed_.empty();
    return {recorded ? &processed_ : &original_, gainProcessed_.load()};
}

void StudioPlayback::beginLiveBlock(double position) noexcept {
    takeParams();
    if (takeNoiseProfile()) applyNoiseProfile();
    const auto k = static_cast<std::size_t>(position);
    // Output for input k sits at k + latency, and interpolation needs one more, hence + 2.
    const std::size_t wanted = k + latency() + 2;
    const bool requested = rerenderRequest_.exchange(false);
    const std::size_t gap = renderedCount_ > wanted ? renderedCount_ - wanted : wanted - renderedCount_;
    // Example: rendered to 10000, a seek to need 30000 is a gap of 20000 > 4096, so the chain
    // restarts rather than render 20000 samples in one block.
    if (requested || gap > kRenderMargin) restartRendering(k);
}

void StudioPlayback::restartRendering(std::size_t at) noexcept {
    chain_.reset();
    renderedCount_ = at;
}

// The chain's output for input sample k sits at k + latency in the rendered buffer.
float StudioPlayback::renderAt(double x) noexcept {
    const std::size_t lat = latency();
    const std::size_t wanted = static_cast<std::size_t>(x) + lat + 2;
    // Also bounds renderUpTo, which therefore never runs past the buffer's end.
    if (wanted >= rendered_.size()) return 0.0f;
    renderUpTo(wanted);
    // Offsetting by the latency makes index x read rendered_[x + latency], the chain's output for
    // input x.
    return interpolate(rendered_.data() + lat, x);
}

void StudioPlayback::renderUpTo(std::size_t wanted) noexcept {
    while (renderedCount_ < wanted) {
        // Past the original's end the chain is fed zeros, which lets its delayed tail come out.
        const std::size_t m = std::min(kRenderPiece, rendered_.size() - renderedCount_);
        float* piece = rendered_.data() + renderedCount_;
        for (std::size_t j = 0; j < m; ++j) {
            const std::size_t at = renderedCount_ + j;
            piece[j] = at < original_.size() ? original_[at] : 0.0f;
        }
        chain_.process(piece, static_cast<int>(m));
        renderedCount_ += m;
    }
}

void StudioPlayback::takeParams() noexcept {
    // takeNew hands over a pointer only when new parameters were published, so the chain is
    // reconfigured only on change.
    if (const ChainParams* p = params_.takeNew()) chain_.configure(*p);
}

bool StudioPlayback::takeNoiseProfile() noexcept {
    // Copied into noiseProfileInUse_, so the chain keeps the last profile until a newer one
    // arrives; returns whether there was one.
    const NoiseProfile* profile = noiseProfile_.takeNew();
    if (profile == nullptr) return false;
    noiseProfileInUse_ = *profile;
    return true;
}

void StudioPlayback::applyNoiseProfile() noexcept {
    chain_.setNoiseProfile(noiseProfileInUse_.values.data(), noiseProfileInUse_.count);
}

std::size_t StudioPlayback::latency() const noexcept {
    // Read fresh each time, so a delay change after configure moves where renderAt looks.
    return static_cast<std::size_t>(chain_.latencySamples());
}

}  // namespace vmp
