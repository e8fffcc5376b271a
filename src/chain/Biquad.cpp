/*
 * Designs second-order filter coefficients from a band type, frequency, Q and gain, normalised so
 * a0 is 1, and computes their magnitude response at any frequency.
 */
#include "chain/Biquad.h"

#include <algorithm>
#include <complex>
#include <numbers>

#include "chain/ChainParams.h"

namespace vmp {
namespace {

BiquadCoefficients normalised(double b0, double b1, double b2, double a0, double a1, double a2) noexcept {
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

}  // namespace

double clampDesignFrequency(double freq, double sampleRate) noexcept {
    // Keeps the frequency between 5 Hz and 0.49 of the sample rate, so w0 stays inside (0, π).
    return std::min(std::max(freq, 5.0), 0.49 * sampleRate);
}

BiquadCoefficients designBiquad(int type, double sampleRate, double freq, double q, double gainDb) noexcept {
    const double f = clampDesignFrequency(freq, sampleRate);
    // Q is floored at 0.05, which keeps alpha finite.
    const double Q = std::max(q, 0.05);
    // A is the square root of the linear gain: +6 dB gives A ≈ 1.41, and the bell's centre gain A²
    // ≈ 2.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w0 = 2.0 * std::numbers::pi * f / sampleRate;
    const double cs = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * Q);
    // s appears only in the two shelf formulas.
    const double s = 2.0 * std::sqrt(A) * alpha;

    switch (static_cast<EqBandType>(type)) {
        case EqBandType::Bell:
            return normalised(1.0 + alpha * A, -2.0 * cs, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cs,
                              1.0 - alpha / A);
        case EqBandType::LowShelf:
            return normalised(A * ((A + 1.0) - (A - 1.0) * cs + s), 2.0 * A * ((A - 1.0) - (A + 1.0) * cs),
                              A * ((A + 1.0) - (A - 1.0) * cs - s), (A + 1.0) + (A - 1.0) * cs + s,
                              -2.0 * ((A - 1.0) + (A + 1.0) * cs), (A + 1.0) + (A - 1.0) * cs - s);
        case EqBandType::HighShelf:
            return normalised(A * ((A + 1.0) + (A - 1.0) * cs + s), -2.0 * A * ((A - 1.0) + (A + 1.0) * cs),
                              A * ((A + 1.0) + (A - 1.0) * cs - s), (A + 1.0) - (A - 1.0) * cs + s,
                              2.0 * ((A - 1.0) - (A + 1.0) * cs), (A + 1.0) - (A - 1.0) * cs - s);
        case EqBandType::HighPass:
            return normalised((1.0 + cs) / 2.0, -(1.0 + cs), (1.0 + cs) / 2.0, 1.0 + alpha, -2.0 * cs,
                              1.0 - alpha);
        case EqBandType::LowPass:
            return normalised((1.0 - cs) / 2.0, 1.0 - cs, (1.0 - cs) / 2.0, 1.0 + alpha, -2.0 * cs,
                              1.0 - alpha);
        case EqBandType::BandPass:
            return normalised(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * cs, 1.0 - alpha);
        case EqBandType::Notch:
            return normalised(1.0, -2.0 * cs, 1.0, 1.0 + alpha, -2.0 * cs, 1.0 - alpha);
    }
    // A type outside the listed cases returns value-initialised coefficients.
    return {};
}

// Evaluates the transfer function at z = e^(jω) with a0 taken as 1. The denominator and the ratio
// are floored at 1e-12, so the result never falls below -240 dB.
double biquadResponseDb(const BiquadCoefficients& c, double frequency, double sampleRate) noexcept {
    const double omega = 2.0 * std::numbers::pi * frequency / sampleRate;
    const std::complex<double> z1 = std::polar(1.0, -omega);
    const std::complex<double> z2 = std::polar(1.0, -2.0 * omega);
    const double numerator = std::abs(c.b0 + c.b1 * z1 + c.b2 * z2);
    const double denominator = std::max(std::abs(1.0 + c.a1 * z1 + c.a2 * z2), 1e-12);
    return 20.0 * std::log10(std::max(numerator / denominator, 1e-12));
}

}  // namespace vmp
