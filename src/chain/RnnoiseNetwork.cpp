/*
 * Thin wrapper over the C module handle. Creation yields null when the module cannot be made, and
 * each call's status is mapped to the class's results.
 */
#include "chain/RnnoiseNetwork.h"

#include "RnnoiseModule.h"

namespace vmp {

static_assert(RnnoiseNetwork::kFrameSize == VMP_RNNOISE_FRAME);

std::unique_ptr<RnnoiseNetwork> RnnoiseNetwork::create() {
    VmpRnnoiseModule* module = vmp_rnnoise_create();
    if (module == nullptr) return nullptr;
    return std::unique_ptr<RnnoiseNetwork>(new RnnoiseNetwork(module));
}

RnnoiseNetwork::~RnnoiseNetwork() {
    vmp_rnnoise_destroy(module_);
}

bool RnnoiseNetwork::reinitialise() noexcept {
    return vmp_rnnoise_reinit(module_) == 0;
}

float RnnoiseNetwork::processFrame(const float* in, float* out) noexcept {
    float probability = 0.0f;
    // A nonzero status becomes the negative probability that callers treat as broken.
    if (vmp_rnnoise_process(module_, in, out, &probability) != 0) return -1.0f;
    return probability;
}

int RnnoiseNetwork::trapCode() const noexcept {
    return vmp_rnnoise_trap_code(module_);
}

}  // namespace vmp
