// exp of a whole array in one loop that the compiler vectorises: the temperature
// factors of hundreds of rate constants are evaluated at every new temperature, and
// a call of the scalar library exp per element costs several times more.
//
// exp(x) = 2^m 2^(j/32) exp(r): y = x / ln 2, m = round(y), n = round(32 y) = 32 m + j
// with j in [-16, 16], r = x - n ln2/32 with ln2/32 split in a high part exact in n and a low
// part (Cody & Waite), |r| <= ln2/64. 2^(j/32) comes from a table (correctly rounded
// values), exp(r) - 1 from its Taylor series to r^6 (truncation below 4e-18
// relative), and exp(x) = 2^m (t + t (exp(r) - 1)). The error is within two units
// in the last place. Arguments outside [-700, 700] (and NaN) are left to std::exp,
// which handles overflow, underflow and subnormals.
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

// 2^(j/32) for j = -16 ... 16, padded to 64 places so that the masked index of an
// argument out of range (whose result is redone) stays inside.
constexpr double kTwoToJ32[64] = {
    0x1.6a09e667f3bcdp-1, 0x1.71f75e8ec5f74p-1, 0x1.7a11473eb0187p-1, 0x1.82589994cce13p-1,
    0x1.8ace5422aa0dbp-1, 0x1.93737b0cdc5e5p-1, 0x1.9c49182a3f090p-1, 0x1.a5503b23e255dp-1,
    0x1.ae89f995ad3adp-1, 0x1.b7f76f2fb5e47p-1, 0x1.c199bdd85529cp-1, 0x1.cb720dcef9069p-1,
    0x1.d5818dcfba487p-1, 0x1.dfc97337b9b5fp-1, 0x1.ea4afa2a490dap-1, 0x1.f50765b6e4540p-1,
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0,
};

// exp(a) = 2^m p for |a| <= 2^19: p in [0.7, 1.42], and m as a two's complement
// word. Arithmetic only, no branch, so that loops over it vectorise.
inline double reducedExp(double a, std::uint64_t& m) {
    constexpr double kLog2e = 1.4426950408889634;
    constexpr double kLn2Hi = 0x1.62e43p-6;                // ln2/32 to 27 bits: n kLn2Hi is exact
    constexpr double kLn2Lo = -0x1.05c610ca86c39p-34;      // ln2/32 - kLn2Hi
    constexpr double kRound = 6755399441055744.0;           // 1.5 * 2^52: adding it rounds to an integer
    const double y = a * kLog2e;
    // 32 y is exact, so that n and m are the roundings of the same number.
    const double shiftedM = y + kRound, shiftedN = 32.0 * y + kRound;
    const double k = shiftedN - kRound;
    const double r = (a - k * kLn2Hi) - k * kLn2Lo;
    double q = 1.0 / 720.0;
    q = q * r + 1.0 / 120.0;
    q = q * r + 1.0 / 24.0;
    q = q * r + 1.0 / 6.0;
    q = q * r + 0.5;
    q = q * r + 1.0;
    q *= r;  // exp(r) - 1
    // m and n from the low bits of the shifted values, j + 16 = n - 32 m + 16.
    std::uint64_t mBits, nBits;
    std::memcpy(&mBits, &shiftedM, sizeof mBits);
    std::memcpy(&nBits, &shiftedN, sizeof nBits);
    m = mBits - 0x4338000000000000ULL;
    const std::uint64_t index = (nBits - 0x4338000000000000ULL - (m << 5) + 16) & 63;
    const double t = kTwoToJ32[index];
    return t + t * q;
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
        std::uint64_t m;
        const double p = reducedExp(x[i], m);
        // 2^m; garbage out of range, redone below.
        const std::uint64_t scaleBits = (m + 1023) << 52;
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
        std::uint64_t m;
        mantissa[i] = reducedExp(x[i], m);
        exponent[i] = static_cast<std::int64_t>(m);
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
