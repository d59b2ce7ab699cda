// Reduced collision integrals.
//
// Lennard-Jones (12-6) part: the correlations of Neufeld, Janzen & Aziz,
// J. Chem. Phys. 57 (1972) 1100, which reproduce the tabulated integrals to about
// 0.1 % for 0.3 <= T* <= 100 and extrapolate smoothly beyond.
// Polar (Stockmayer) part: the orientation-averaged integrals of the 12-6-3
// potential in the model of Monchick & Mason, J. Chem. Phys. 35 (1961) 1676, with
// delta* = mu^2 / (2 eps sigma^3) (Gaussian units; mu^2 / (4 pi eps0 2 eps sigma^3)
// in SI). A polar integral is the Lennard-Jones correlation times the ratio of the
// polar to the non-polar value at the same T*; at delta* = 0 the ratio is exactly
// one and the Lennard-Jones values are used unchanged.
//  * Omega(2,2)*, which sets the viscosity: their published table
//    (monchick_mason_table.h, delta* = 0 ... 2.5 in 8 columns). At each T* row the
//    ratio is a least-squares polynomial of degree 6 in delta* through the seven
//    polar columns, held to 1 at delta* = 0; it meets the table to 0.05 % (0.23 %
//    at T* = 0.1). Tried on the finer grid of the quadrature below, this fit
//    recovers the columns between the published ones to 0.06 % for
//    0.5 <= T* <= 100, where three-point interpolation on the coarse columns is up to
//    0.3 % off: the dipole's effect is far from quadratic in delta* between 1 and 2.5.
//  * Omega(1,1)*, B* and C*: the quadrature of tools/stockmayer_integrals.cpp
//    (stockmayer_table.h, delta* every 0.25), interpolated quadratically in delta*
//    through the three nearest columns.
// Between the T* rows both are interpolated quadratically in ln T* through the
// three nearest rows; beyond the tables' ranges of T* and delta* the end values hold.
//
// The Lennard-Jones higher integrals follow from the temperature derivative of the
// lower ones, which is exact for the Chapman-Cowling definition:
//   Omega(l,s+1)* = Omega(l,s)* [1 + (1/(s+2)) d ln Omega(l,s)* / d ln T*];
// the polar B* and C* take the table's ratios on top of them.
#include <algorithm>
#include <array>
#include <cmath>

#include <Eigen/Dense>

#include "gaschem.h"
#include "monchick_mason_table.h"
#include "stockmayer_table.h"
#include "transport_internal.h"

namespace gaschem {
namespace transport_detail {

namespace {

double omega11LennardJones(double t) {
    return 1.06036 / std::pow(t, 0.15610) + 0.19300 * std::exp(-0.47635 * t) +
           1.03587 * std::exp(-1.52996 * t) + 1.76474 * std::exp(-3.89411 * t);
}

double omega22LennardJones(double t) {
    return 1.16145 / std::pow(t, 0.14874) + 0.52487 * std::exp(-0.77320 * t) +
           2.16178 * std::exp(-2.43787 * t) -
           6.435e-4 * std::pow(t, 0.14874) * std::sin(18.0323 * std::pow(t, -0.76830) - 7.27371);
}

// Quadratic Lagrange interpolation of value(i) given at the n >= 3 ascending nodes
// x[], through the three nodes nearest to v; v is clamped to the nodes' range.
template <class Value>
double interpolateQuadratic(const double* x, int n, double v, Value value) {
    v = std::clamp(v, x[0], x[n - 1]);
    // The interval [x[j], x[j+1]] holding v, and the nearer of its two neighbours.
    int j = 0;
    while (j < n - 2 && v > x[j + 1]) ++j;
    const int a = j + 2 > n - 1 || (j > 0 && v - x[j - 1] < x[j + 2] - v) ? j - 1 : j;
    const int b = a + 1, c = a + 2;
    return value(a) * (v - x[b]) * (v - x[c]) / ((x[a] - x[b]) * (x[a] - x[c])) +
           value(b) * (v - x[a]) * (v - x[c]) / ((x[b] - x[a]) * (x[b] - x[c])) +
           value(c) * (v - x[a]) * (v - x[b]) / ((x[c] - x[a]) * (x[c] - x[b]));
}

template <std::size_t N>
std::array<double, N> logarithms(const double (&x)[N]) {
    std::array<double, N> l{};
    for (std::size_t i = 0; i < N; ++i) l[i] = std::log(x[i]);
    return l;
}

// Stockmayer-to-Lennard-Jones ratio of a quantity of stockmayer_table.h at (T*, delta*).
double polarRatio(const double (&table)[stockmayer::NumT][stockmayer::NumDelta], double tstar, double deltaStar) {
    using namespace stockmayer;
    static const auto lnTable = logarithms(stockmayer::tstar);
    auto ratioAtRow = [&](int row) {
        return interpolateQuadratic(stockmayer::deltaStar, NumDelta, deltaStar,
                                    [&](int col) { return table[row][col] / table[row][0]; });
    };
    return interpolateQuadratic(lnTable.data(), NumT, std::log(tstar), ratioAtRow);
}

// Omega(2,2)* ratio of the published table: per row the coefficients c of
// ratio - 1 = delta* (c0 + c1 delta* + ... + c5 delta*^5).
constexpr int RatioFitTerms = 6;
using RatioFit = std::array<double, RatioFitTerms>;

std::array<RatioFit, monchick_mason::NumT> fitOmega22Ratios() {
    using namespace monchick_mason;
    std::array<RatioFit, NumT> fits{};
    Eigen::MatrixXd A(NumDelta - 1, RatioFitTerms);
    Eigen::VectorXd b(NumDelta - 1);
    for (int row = 0; row < NumT; ++row) {
        for (int col = 1; col < NumDelta; ++col) {
            const double d = monchick_mason::deltaStar[col];
            double p = d;
            for (int n = 0; n < RatioFitTerms; ++n, p *= d) A(col - 1, n) = p;
            b(col - 1) = monchick_mason::omega22[row][col] / monchick_mason::omega22[row][0] - 1.0;
        }
        const Eigen::VectorXd c = A.colPivHouseholderQr().solve(b);
        std::copy(c.data(), c.data() + RatioFitTerms, fits[static_cast<std::size_t>(row)].begin());
    }
    return fits;
}

double omega22PolarRatio(double tstar, double deltaStar) {
    using namespace monchick_mason;
    static const auto lnTable = logarithms(monchick_mason::tstar);
    static const auto fits = fitOmega22Ratios();
    const double d = std::min(deltaStar, monchick_mason::deltaStar[NumDelta - 1]);
    auto ratioAtRow = [&](int row) {
        return 1.0 + d * evalPolynomial(fits[static_cast<std::size_t>(row)].data(), RatioFitTerms - 1, d);
    };
    return interpolateQuadratic(lnTable.data(), NumT, std::log(tstar), ratioAtRow);
}

}  // namespace

double omega11(double tstar, double deltaStar) {
    const double lj = omega11LennardJones(tstar);
    return deltaStar > 0.0 ? lj * polarRatio(stockmayer::omega11, tstar, deltaStar) : lj;
}

double omega22(double tstar, double deltaStar) {
    const double lj = omega22LennardJones(tstar);
    return deltaStar > 0.0 ? lj * omega22PolarRatio(tstar, deltaStar) : lj;
}

CollisionIntegrals collisionIntegrals(double tstar, double deltaStar) {
    // Logarithmic derivatives of the Lennard-Jones correlation by central
    // differences in ln T*; it is smooth, so h = 1e-3 gives about seven digits.
    const double h = 1e-3;
    const double up = std::exp(h), down = std::exp(-h);
    auto omega12 = [&](double t) {
        const double dlog = (std::log(omega11LennardJones(t * up)) - std::log(omega11LennardJones(t * down))) / (2 * h);
        return omega11LennardJones(t) * (1.0 + dlog / 3.0);
    };
    const double o11 = omega11LennardJones(tstar);
    const double o12 = omega12(tstar);
    const double dlog12 = (std::log(omega12(tstar * up)) - std::log(omega12(tstar * down))) / (2 * h);
    const double o13 = o12 * (1.0 + dlog12 / 4.0);
    CollisionIntegrals c;
    c.omega11 = omega11(tstar, deltaStar);
    c.omega22 = omega22(tstar, deltaStar);
    c.astar = c.omega22 / c.omega11;
    c.bstar = (5.0 * o12 - 4.0 * o13) / o11;
    c.cstar = o12 / o11;
    if (deltaStar > 0.0) {
        c.bstar *= polarRatio(stockmayer::bstar, tstar, deltaStar);
        c.cstar *= polarRatio(stockmayer::cstar, tstar, deltaStar);
    }
    return c;
}

std::vector<double> fitPolynomialLnT(const std::vector<double>& T,
                                     const std::vector<double>& value, int degree) {
    const Eigen::Index n = static_cast<Eigen::Index>(T.size());
    Eigen::MatrixXd A(n, degree + 1);
    Eigen::VectorXd b(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double x = std::log(T[static_cast<std::size_t>(i)]);
        double p = 1.0;
        for (int j = 0; j <= degree; ++j) {
            A(i, j) = p;
            p *= x;
        }
        b(i) = value[static_cast<std::size_t>(i)];
    }
    const Eigen::VectorXd c = A.colPivHouseholderQr().solve(b);
    return std::vector<double>(c.data(), c.data() + c.size());
}

}  // namespace transport_detail
}  // namespace gaschem
