/*
 * Serialises plan destruction with plan creation through one process-wide mutex, and returns
 * FFTW-allocated buffers through fftwf_free.
 */
#include "chain/Fftw.h"

#include <fftw3.h>

namespace vmp {

std::mutex& fftwPlannerMutex() {
    static std::mutex mutex;
    return mutex;
}

void FftwPlanDeleter::operator()(fftwf_plan_s* plan) const noexcept {
    const std::lock_guard<std::mutex> lock(fftwPlannerMutex());
    fftwf_destroy_plan(plan);
}

void FftwFree::operator()(void* memory) const noexcept {
    fftwf_free(memory);
}

}  // namespace vmp
