// exp of a whole array in one loop that the compiler vectorises: the temperature
// factors of hundreds of rate constants are evaluated at every new temperature, and
// a call of the scalar library exp per element costs several times more.
//
// exp(x) = 2^n exp(r), n = round(x / ln 2), r = x - n ln 2 with ln 2 split in a high
// part exact in n and a low part (Cody & Waite), |r| <= ln 2 / 2; exp(r) by its Taylor
// series to r^13 (truncation below 1e-17 relative), summed by Horner's rule. The
// error is within a few units in the last place. Arguments outside [-700, 700] (and
// NaN) are left to std::exp, which handles overflow, underflow and subnormals.
// out[i] = exp(x[i]); x and out do not overlap.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "wide_loop.h"


namespace gaschem {
namespace exp_detail {

constexpr double kLimit = 700.0;

// exp(a) = 2^n p for |a| <= 2^20 ln 2: p = exp(r) in [0.7, 1.42], and the bits of
// a / ln 2 + 1.5 2^52, whose low bits hold n. Arithmetic only, no branch, so that
// loops over it vectorise.
inline double reducedExp(double a, std::uint64_t& shiftedBits) {
    constexpr double kLog2e = 1.4426950408889634;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 32 significant bits: n kLn2Hi is exact
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kRound = 6755399441055744.0;           // 1.5 * 2^52: adding it rounds to an integer
    const double shifted = a * kLog2e + kRound;
    const double k = shifted - kRound;
    const double r = (a - k * kLn2Hi) - k * kLn2Lo;
    double p = 1.0 / 6227020800.0;  // 1/13!
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    std::memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
    return p;
}

inline std::int64_t exponentOf(std::uint64_t shiftedBits) {
    return static_cast<std::int64_t>(shiftedBits - 0x4338000000000000ULL);
}

// 1 when |a| > limit or a is NaN, by integer arithmetic on the bits.
inline std::uint64_t outsideLimit(double a, std::uint64_t limitBits) {
    std::uint64_t absBits;
    std::memcpy(&absBits, &a, sizeof absBits);
    absBits &= 0x7fffffffffffffffULL;
    return (limitBits - absBits) >> 63;
}

inline std::uint64_t bitsOf(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

}  // namespace exp_detail

// out[i] = exp(x[i]); x and out do not overlap.
GASCHEM_WIDE_LOOP inline void expArray(const double* x, double* out, std::size_t n) {
    using namespace exp_detail;
    const std::uint64_t limitBits = bitsOf(kLimit);
    std::uint64_t outside = 0;
    for (std::size_t i = 0; i < n; ++i) {
        outside += outsideLimit(x[i], limitBits);
        std::uint64_t shiftedBits;
        const double p = reducedExp(x[i], shiftedBits);
        // 2^n from the integer in the low bits; garbage out of range, redone below.
        const std::uint64_t scaleBits = (shiftedBits - 0x4338000000000000ULL + 1023) << 52;
        double scale;
        std::memcpy(&scale, &scaleBits, sizeof scale);
        out[i] = p * scale;
    }
    if (outside == 0) return;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(std::fabs(x[i]) <= kLimit)) out[i] = std::exp(x[i]);
    }
}

// exp(x[i]) = mantissa[i] 2^exponent[i], mantissa in [0.7, 1.42], for products of
// exponentials that would leave the double range as values but not as a result.
// For |x| > 2^19 (and NaN) the mantissa is a NaN.
GASCHEM_WIDE_LOOP inline void expArraySplit(const double* x, double* mantissa, std::int64_t* exponent, std::size_t n) {
    using namespace exp_detail;
    const std::uint64_t limitBits = bitsOf(524288.0);
    std::uint64_t outside = 0;
    for (std::size_t i = 0; i < n; ++i) {
        outside += outsideLimit(x[i], limitBits);
        std::uint64_t shiftedBits;
        mantissa[i] = reducedExp(x[i], shiftedBits);
        exponent[i] = exponentOf(shiftedBits);
    }
    if (outside == 0) return;
    for (std::size_t i = 0; i < n; ++i) {
        if (!(std::fabs(x[i]) <= 524288.0)) {
            mantissa[i] = std::numeric_limits<double>::quiet_NaN();
            exponent[i] = 0;
        }
    }
}

}  // namespace gaschem
