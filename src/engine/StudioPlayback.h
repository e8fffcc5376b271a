#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "chain/HandOver.h"
#include "chain/VoiceChain.h"
#include "engine/PlaybackSource.h"
#include "engine/SpinLock.h"

namespace vmp {

// Plays a recorded pair of takes on the monitor output: the raw take, the
// processed take as recorded, or the raw take run anew through a studio chain
// with the current settings (Live). Live renders lazily into a buffer and
// reads it ahead by the chain's latency, so all three sources line up.
//
// The takes, the rendered buffer and the studio chain are guarded by the
// playback lock, which the monitor thread only tries. Everything else is a
// single atomic.
class StudioPlayback {
  public:
    // playbackLock must outlive this object.
    explicit StudioPlayback(SpinLock& playbackLock);

    // Message thread. Stops playback, installs the takes at position 0 and
    // prepares the studio chain for their rate. Allocates the whole Live
    // buffer here, so rendering never resizes it. sampleRate must be above 0.
    void setPlaybackBuffers(std::vector<float> original, std::vector<float> processed, double sampleRate);

    // Message thread. Returns whether playback was already on.
    bool start(bool loop) noexcept;
    // Any thread.
    void stop() noexcept { playing_.store(false); }
    bool isPlaying() const noexcept { return playing_.load(); }

    // Message thread; each takes effect at the next block, also while playing.
    void setSource(PlaybackSource source) noexcept { source_.store(source); }
    PlaybackSource source() const noexcept { return source_.load(); }
    void setGains(float originalGain, float processedGain) noexcept;
    // Makes the next Live block restart rendering at the position, for a
    // switch to Live that should not continue from stale rendered samples.
    void requestRerender() noexcept { rerenderRequest_.store(true); }

    // Message thread only (reads the take's length, which only it changes).
    // A seek during a block may be overwritten by that block's end.
    void setPosition(double fraction) noexcept;
    double position() const noexcept;

    // Message thread: the writer side of the studio chain's hand-overs.
    ParamsHandOver& paramsHandOver() noexcept { return params_; }
    NoiseProfileHandOver& noiseProfileHandOver() noexcept { return noiseProfile_; }

    // Monitor thread, while isPlaying(). Writes all n samples of out: the
    // samples produced, then silence. Returns how many were produced; 0 means
    // a silent block (lock taken, no take, or already at the end).
    int renderBlock(float* out, int n, double monitorRate, float monitorVolume) noexcept;

  private:
    struct Choice {
        const std::vector<float>* take;
        float gain;
    };

    int renderLocked(float* out, int n, double monitorRate, float monitorVolume) noexcept;
    Choice choose(PlaybackSource source) const noexcept;
    void beginLiveBlock(double position) noexcept;
    void restartRendering(std::size_t at) noexcept;
    float renderAt(double x) noexcept;
    void renderUpTo(std::size_t wanted) noexcept;
    void takeParams() noexcept;
    bool takeNoiseProfile() noexcept;
    void applyNoiseProfile() noexcept;
    std::size_t latency() const noexcept;

    SpinLock& lock_;

    // Guarded by lock_.
    std::vector<float> original_;
    std::vector<float> processed_;
    std::vector<float> rendered_;
    std::size_t renderedCount_ = 0;
    double sourceRate_ = 48000.0;
    VoiceChain chain_;
    // The last profile taken, set again after every prepare, which drops it.
    NoiseProfile noiseProfileInUse_;

    ParamsHandOver params_;
    NoiseProfileHandOver noiseProfile_;

    std::atomic<bool> playing_{false};
    std::atomic<bool> loop_{false};
    std::atomic<PlaybackSource> source_{PlaybackSource::Processed};
    std::atomic<double> position_{0.0};
    std::atomic<float> gainOriginal_{1.0f};
    std::atomic<float> gainProcessed_{1.0f};
    std::atomic<bool> rerenderRequest_{true};

    static_assert(std::atomic<double>::is_always_lock_free);
    static_assert(std::atomic<PlaybackSource>::is_always_lock_free);
};

}  // namespace vmp
