#include "chain/VocalLeveler.h"

#include "chain/CleanSample.h"
#include "chain/Decibels.h"
#include "chain/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace vmp {
namespace {

constexpr double kPowerTimeSeconds = 0.3;
// Rising slower than falling keeps a sudden loud phrase from staying too loud for long.
constexpr double kUpDbPerSecond = 3.0;
constexpr double kDownDbPerSecond = 6.0;
constexpr float kMinPower = 1e-9f;

}  // namespace

void VocalLeveler::prepare(double sampleRate) noexcept {
    sampleRate_ = sampleRate;
    powerCoef_ = smoothingCoefficient(kPowerTimeSeconds, sampleRate_);
    // A non-positive rate would make the steps infinite; the gain then simply stays.
    upStepDb_ = sampleRate_ > 0.0 ? static_cast<float>(kUpDbPerSecond / sampleRate_) : 0.0f;
    downStepDb_ = sampleRate_ > 0.0 ? static_cast<float>(kDownDbPerSecond / sampleRate_) : 0.0f;
    reset();
}

float VocalLeveler::process(float x, bool voiceActive) noexcept {
    // The level follows the signal even while off, so switching on starts from a true reading.
    power_ = (1.0f - powerCoef_) * x * x + powerCoef_ * power_;
    flushTinyState(power_);
    if (!p_.enabled) {
        gainDb_ = 0.0f;
        return x;
    }
    if (voiceActive && power_ > kMinPower) {
        const float limit = std::max(p_.maxGainDb, 0.0f);
        const float wanted = std::clamp(p_.targetDb - powerToDb(power_, kMinPower), -limit, limit);
        if (wanted > gainDb_)
            gainDb_ = std::min(gainDb_ + upStepDb_, wanted);
        else
            gainDb_ = std::max(gainDb_ - downStepDb_, wanted);
    }
    return dbToGain(gainDb_) * x;
}

void VocalLeveler::reset() noexcept {
    power_ = 0.0f;
    gainDb_ = 0.0f;
}

}  // namespace vmp
