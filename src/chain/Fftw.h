#pragma once

#include <memory>
#include <mutex>

struct fftwf_plan_s;

namespace vmp {

// FFTW's planner keeps global state: making and destroying plans must not
// overlap between threads (chains and analyses prepare on several threads).
std::mutex& fftwPlannerMutex();

// Destroys a plan under the planner lock.
struct FftwPlanDeleter {
    void operator()(fftwf_plan_s* plan) const noexcept;
};
struct FftwFree {
    void operator()(void* memory) const noexcept;
};
using FftwPlan = std::unique_ptr<fftwf_plan_s, FftwPlanDeleter>;

}  // namespace vmp
