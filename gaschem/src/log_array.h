// log10 of a whole array in one loop that the compiler vectorises: the falloff
// broadening of every Troe reaction needs log10 Fcent at each temperature and
// log10 Pr at each state, and a call of the scalar library log10 per element costs
// several times more.
//
// x = 2^e m with m in [sqrt(1/2), sqrt(2)), taken from the bits; f = m - 1 is exact.
// With s = f / (2 + f), ln m = 2 atanh s = 2s + s R(s^2), R(z) = 2 z/3 + 2 z^2/5 + ...,
// whose terms to z^10 leave a truncation below 1e-17 relative (|s| <= 0.172); the sum
// is formed as ln m = f - s (f - R), whose leading term f is exact. Then ln x =
// e ln2_hi + (e ln2_lo + ln m), ln 2 split so that e ln2_hi is exact, and log10 x =
// ln x log10(e). The error is within two units in the last place. Arguments that are
// not positive normal finite numbers (0, negative, subnormal, inf, NaN) are left to
// std::log10.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "wide_loop.h"

namespace gaschem {
namespace log_detail {

// ln m for m = 1 + f in [sqrt(1/2), sqrt(2)).
inline double logMantissa(double f) {
    const double s = f / (2.0 + f);
    const double z = s * s;
    double R = 2.0 / 21.0;
    R = R * z + 2.0 / 19.0;
    R = R * z + 2.0 / 17.0;
    R = R * z + 2.0 / 15.0;
    R = R * z + 2.0 / 13.0;
    R = R * z + 2.0 / 11.0;
    R = R * z + 2.0 / 9.0;
    R = R * z + 2.0 / 7.0;
    R = R * z + 2.0 / 5.0;
    R = R * z + 2.0 / 3.0;
    R *= z;
    return f - s * (f - R);
}

// Not 0 when x is not a positive normal finite double: its bits less those of the
// smallest normal number reach (inf - smallest normal) = 1023 2^53 or wrap round.
// Shifts and adds only, so that loops over it vectorise without 64-bit compares.
inline std::uint64_t outsideNormal(std::uint64_t bits) {
    constexpr std::uint64_t kMinNormal = 0x0010000000000000ULL;
    return (((bits - kMinNormal) >> 53) + 1) >> 10;
}

}  // namespace log_detail

// out[i] = log10(x[i]); x and out do not overlap.
GASCHEM_WIDE_LOOP inline void log10Array(const double* x, double* out, std::size_t n) {
    using namespace log_detail;
    constexpr double kLn2Hi = 6.93147180369123816490e-01;  // 32 significant bits: e kLn2Hi is exact
    constexpr double kLn2Lo = 1.90821492927058770002e-10;
    constexpr double kLog10e = 0.43429448190325182765;
    // Adding sqrt(2)'s distance to 2 in the bits carries mantissas >= sqrt(2) into
    // the exponent; the mantissa bits then give m in [sqrt(1/2), sqrt(2)).
    constexpr std::uint64_t kSqrtHalfBits = 0x3fe6a09e667f3bcdULL;
    constexpr std::uint64_t kShift = 0x3ff0000000000000ULL - kSqrtHalfBits;
    constexpr std::uint64_t kMantissa = 0x000fffffffffffffULL;
    constexpr std::uint64_t kTwo52Bits = 0x4330000000000000ULL;  // 2^52: the exponent converted exactly
    std::uint64_t outside = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double xi = x[i];
        std::uint64_t bits;
        std::memcpy(&bits, &xi, sizeof bits);
        outside += outsideNormal(bits);
        const std::uint64_t shifted = bits + kShift;
        const std::uint64_t mBits = (shifted & kMantissa) + kSqrtHalfBits;
        const std::uint64_t eBits = kTwo52Bits | (shifted >> 52);
        double m, eBiased;
        std::memcpy(&m, &mBits, sizeof m);
        std::memcpy(&eBiased, &eBits, sizeof eBiased);
        const double e = eBiased - (4503599627370496.0 + 1023.0);
        out[i] = (e * kLn2Hi + (e * kLn2Lo + logMantissa(m - 1.0))) * kLog10e;
    }
    if (outside == 0) return;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, &x[i], sizeof bits);
        if (outsideNormal(bits)) out[i] = std::log10(x[i]);
    }
}

}  // namespace gaschem
