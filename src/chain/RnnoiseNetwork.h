#pragma once

#include <memory>

struct VmpRnnoiseModule;

namespace vmp {

// The RNNoise denoiser with its built-in model, one independent instance per
// object. Only creation allocates; instances may run on different threads at once.
class RnnoiseNetwork {
  public:
    static constexpr int kFrameSize = 480;

    // Any thread but the audio thread. Null when the network cannot be built.
    static std::unique_ptr<RnnoiseNetwork> create();
    ~RnnoiseNetwork();
    RnnoiseNetwork(const RnnoiseNetwork&) = delete;
    RnnoiseNetwork& operator=(const RnnoiseNetwork&) = delete;

    // Audio thread. Returns the network to its initial state without leaking its
    // old one (the allocation stays inside the module's own heap); false once broken.
    bool reinitialise() noexcept;

    // Audio thread. 480 samples in 16-bit scale in and out; returns the voice
    // probability 0 … 1, or a negative value (and silence) once broken.
    float processFrame(const float* in, float* out) noexcept;

    // Any thread. 0 while healthy; else the code of the trap that stopped the
    // network, which then stays silent until destroyed.
    int trapCode() const noexcept;

  private:
    explicit RnnoiseNetwork(VmpRnnoiseModule* module) : module_(module) {}
    VmpRnnoiseModule* module_;
};

}  // namespace vmp
