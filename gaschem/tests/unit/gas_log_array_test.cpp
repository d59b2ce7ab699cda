// The array log10 of the Troe broadening against the C library's log10: within two
// units in the last place over the positive normal numbers, exact at 1, and the
// library's own result for 0, negative, subnormal, infinite and NaN arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "../../src/log_array.h"

TEST(GasLogArray, MatchesTheLibraryLog10ToTwoUlp) {
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> exponent(-707.0, 707.0), nearOne(-0.5, 0.5);
    std::vector<double> x(40000), y(x.size());
    // Half over the whole double range, half about 1, where ln m is smallest.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = i % 2 ? std::exp(exponent(random)) : 1.0 + nearOne(random);
    // Where the mantissa switches range (sqrt 2), powers of ten and two, the ends of
    // the normal range.
    const double special[] = {std::sqrt(2.0), std::nextafter(std::sqrt(2.0), 0.0), std::sqrt(0.5), 10.0, 1e-300,
                              1e300, 0.5, 2.0, std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                              std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), 1.0};
    for (std::size_t i = 0; i < std::size(special); ++i) x[i] = special[i];
    gaschem::log10Array(x.data(), y.data(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double e = std::log10(x[i]);
        EXPECT_LE(std::fabs(y[i] - e), 2.0 * std::fabs(std::nextafter(e, INFINITY) - e)) << "x = " << x[i];
    }
    EXPECT_EQ(y[std::size(special) - 1], 0.0);
}

TEST(GasLogArray, OutsideThePositiveNormalsGivesTheLibraryResult) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> x = {0.0, -0.0, -1.0, 4.9e-324, 1e-310, inf, -inf, 100.0};
    std::vector<double> y(x.size());
    gaschem::log10Array(x.data(), y.data(), x.size());
    for (std::size_t i = 0; i < 5; ++i) {
        if (std::isnan(std::log10(x[i]))) EXPECT_TRUE(std::isnan(y[i])) << "x = " << x[i];
        else EXPECT_EQ(y[i], std::log10(x[i])) << "x = " << x[i];
    }
    EXPECT_EQ(y[5], inf);
    EXPECT_TRUE(std::isnan(y[6]));
    std::vector<double> nan = {std::nan("")}, out(1);
    gaschem::log10Array(nan.data(), out.data(), 1);
    EXPECT_TRUE(std::isnan(out[0]));
    EXPECT_NEAR(y[7], 2.0, 4.5e-16);
}
