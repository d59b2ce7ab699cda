// One-off generator of the reduced collision integrals of the Stockmayer (12-6-3)
// potential, averaged over the orientations of the two dipoles as Monchick & Mason,
// J. Chem. Phys. 35 (1961) 1676, define them; it writes src/stockmayer_table.h.
//
// Method, in reduced units (energies in eps, lengths in sigma):
//  * For a fixed relative orientation the potential is central,
//      V(r) = 4 (r^-12 - r^-6 + d r^-3),   d = -(delta*/2) zeta,
//    zeta = 2 cos t1 cos t2 - sin t1 sin t2 cos p, so that d lies in [-delta*, delta*]
//    and delta* = mu^2 / (2 eps sigma^3) is the largest dipole-dipole energy at
//    contact over 4 eps.
//  * Deflection angle chi(E, b) = pi - 2 b int_rm^inf dr / (r^2 sqrt(1 - b^2/r^2 - V/E)),
//    rm the outermost turning point, by Gauss-Legendre quadrature after u = rm/r,
//    u = 1 - w^2, which removes the inverse square-root singularity at rm.
//  * Cross sections Q(l)(E) = 2 pi int (1 - cos^l chi) b db over b in Gauss panels,
//    normalised by the rigid-sphere value (pi for l = 1, 2 pi / 3 for l = 2).
//  * Omega(l,s)*(T*) = 1/((s+1)! T*^(s+2)) int exp(-E/T*) E^(s+1) Q(l)*(E) dE by the
//    trapezoidal rule in ln E (exponentially convergent for this integrand).
//  * Orientation average: the integrals are computed on a grid of d, interpolated
//    by cubics in d, and averaged over cos t1, cos t2 (uniform in [-1, 1]) and p
//    (uniform in [0, pi]) by Gauss-Legendre quadrature. The ratios B*, C* are formed
//    from the averaged integrals (A* = Omega22*/Omega11* needs no table of its own).
// At delta* = 0 the results agree with the Lennard-Jones correlations of Neufeld,
// Janzen & Aziz (1972) to 0.16 % for 0.3 <= T* <= 100 (printed to stderr); the rows
// T* = 0.1 and 0.2 lie below the range of that check. Doubling the quadrature in
// chi, b, E, d or the orientations moves Omega22* at T* = 0.87, delta* = 1.22 (water
// at 500 K) by less than 1e-4.
//
// Built with the library (target stockmayer_integrals); run by hand, about 30 s:
//   build/gaschem/stockmayer_integrals > gaschem/src/stockmayer_table.h
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Gauss {
    std::vector<double> x, w;  // on [0, 1]
};

Gauss gaussLegendre(int n) {
    Gauss g;
    for (int i = 0; i < n; ++i) {
        double z = std::cos(Pi * (i + 0.75) / (n + 0.5)), dp = 0.0;
        for (int it = 0; it < 100; ++it) {
            double p0 = 1.0, p1 = z;
            for (int k = 2; k <= n; ++k) {
                const double p2 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p0) / k;
                p0 = p1;
                p1 = p2;
            }
            dp = n * (z * p1 - p0) / (z * z - 1.0);
            const double dz = p1 / dp;
            z -= dz;
            if (std::fabs(dz) < 1e-15) break;
        }
        g.x.push_back(0.5 * (1.0 - z));
        g.w.push_back(1.0 / ((1.0 - z * z) * dp * dp));
    }
    return g;
}

double potential(double r, double d) {
    const double i3 = 1.0 / (r * r * r), i6 = i3 * i3;
    return 4.0 * (i6 * i6 - i6 + d * i3);
}

// 1 - b^2/r^2 - V(r)/E: positive where the trajectory may go.
double radial(double r, double b, double E, double d) { return 1.0 - b * b / (r * r) - potential(r, d) / E; }

double deflection(double E, double b, double d, const Gauss& g) {
    if (b == 0.0) return Pi;
    // Outermost turning point: step inwards until the radial function turns
    // negative, then bisect.
    double hi = b + 10.0, lo = hi;
    while (radial(lo, b, E, d) > 0.0) {
        hi = lo;
        lo *= 0.98;
    }
    for (int it = 0; it < 200 && hi - lo > 1e-14 * hi; ++it) {
        const double mid = 0.5 * (lo + hi);
        (radial(mid, b, E, d) > 0.0 ? hi : lo) = mid;
    }
    const double rm = hi, beta = b / rm;
    double integral = 0.0;
    for (std::size_t n = 0; n < g.x.size(); ++n) {
        const double w = g.x[n], u = 1.0 - w * w;
        const double G = 1.0 - beta * beta * u * u - potential(rm / u, d) / E;
        if (G > 0.0) integral += g.w[n] * 2.0 * w / std::sqrt(G);
    }
    return Pi - 2.0 * beta * integral;
}

// Reduced cross sections Q(1)*, Q(2)* at energy E.
void crossSections(double E, double d, const Gauss& gb, const Gauss& gchi, double& q1, double& q2) {
    double s1 = 0.0, s2 = 0.0, b0 = 0.0;
    int quiet = 0;
    for (int panel = 0; panel < 100000 && quiet < 3; ++panel) {
        const double width = b0 < 6.0 ? 0.04 : 0.05 * b0;
        double p1 = 0.0, p2 = 0.0, largest = 0.0;
        for (std::size_t n = 0; n < gb.x.size(); ++n) {
            const double b = b0 + width * gb.x[n];
            const double c = std::cos(deflection(E, b, d, gchi));
            p1 += gb.w[n] * (1.0 - c) * b;
            p2 += gb.w[n] * (1.0 - c * c) * b;
            largest = std::fmax(largest, 1.0 - c);
        }
        s1 += width * p1;
        s2 += width * p2;
        b0 += width;
        quiet = largest < 1e-12 && b0 > 3.0 ? quiet + 1 : 0;
    }
    q1 = 2.0 * s1;  // 2 pi int / pi
    q2 = 3.0 * s2;  // 2 pi int / (2 pi / 3)
}

}  // namespace

int main() {
    const Gauss gb = gaussLegendre(8), gchi = gaussLegendre(64), gor = gaussLegendre(24);
    // The reduced temperatures of the Monchick-Mason tables; their dipole strengths
    // (0, 0.25, 0.5, 0.75, 1, 1.5, 2, 2.5) with 1.25, 1.75 and 2.25 added, which
    // takes the error of quadratic interpolation in delta* below 0.05 %.
    const std::vector<double> tstar = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.2, 1.4, 1.6,
                                       1.8, 2.0, 2.5, 3.0, 3.5, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 12.0,
                                       14.0, 16.0, 18.0, 20.0, 25.0, 30.0, 35.0, 40.0, 50.0, 75.0, 100.0};
    const std::vector<double> dstar = {0.0, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0, 2.25, 2.5};
    // Energy grid in ln E, and the d grid of the fixed-orientation integrals.
    const double lnEmin = std::log(1e-3), lnEmax = std::log(8e3), dlnE = 0.08;
    const int nE = static_cast<int>((lnEmax - lnEmin) / dlnE) + 1;
    const int nd = 41;
    const double dmax = 2.5, dd = 2.0 * dmax / (nd - 1);
    const std::size_t nt = tstar.size();
    // omega[s][id][it]: s = 0 Omega11, 1 Omega12, 2 Omega13, 3 Omega22.
    std::vector<std::vector<std::vector<double>>> omega(4, std::vector<std::vector<double>>(nd, std::vector<double>(nt)));
    for (int id = 0; id < nd; ++id) {
        const double d = -dmax + id * dd;
        std::vector<double> Q1(nE), Q2(nE), E(nE);
        for (int n = 0; n < nE; ++n) {
            E[n] = std::exp(lnEmin + n * dlnE);
            crossSections(E[n], d, gb, gchi, Q1[n], Q2[n]);
        }
        for (std::size_t it = 0; it < nt; ++it) {
            const double T = tstar[it];
            double o[4] = {0, 0, 0, 0};
            for (int n = 0; n < nE; ++n) {
                const double x = E[n] / T, wgt = (n == 0 || n == nE - 1 ? 0.5 : 1.0) * dlnE * std::exp(-x);
                o[0] += wgt * x * x * x * Q1[n] / 2.0;          // s = 1: E^3 / (2! T^3)
                o[1] += wgt * x * x * x * x * Q1[n] / 6.0;      // s = 2
                o[2] += wgt * x * x * x * x * x * Q1[n] / 24.0; // s = 3
                o[3] += wgt * x * x * x * x * Q2[n] / 6.0;      // Omega22: s = 2
            }
            for (int s = 0; s < 4; ++s) omega[s][id][it] = o[s];
        }
        std::fprintf(stderr, "d = %.3f done\n", d);
    }
    // Cubic Lagrange interpolation in d.
    auto atD = [&](int s, std::size_t it, double d) {
        double pos = (d + dmax) / dd;
        int i0 = static_cast<int>(std::floor(pos)) - 1;
        if (i0 < 0) i0 = 0;
        if (i0 > nd - 4) i0 = nd - 4;
        double v = 0.0;
        for (int a = 0; a < 4; ++a) {
            double l = 1.0;
            for (int c = 0; c < 4; ++c)
                if (c != a) l *= (pos - (i0 + c)) / static_cast<double>(a - c);
            v += l * omega[s][i0 + a][it];
        }
        return v;
    };
    std::printf("// Reduced collision integrals of the Stockmayer potential, averaged over dipole\n"
                "// orientations (the model of Monchick & Mason, J. Chem. Phys. 35 (1961) 1676),\n"
                "// computed by tools/stockmayer_integrals.cpp, which documents the method.\n"
                "// Rows: reduced temperature T*; columns: reduced dipole moment delta*.\n"
                "// The library takes Omega(2,2)* from the published table (monchick_mason_table.h);\n"
                "// omega22 here is the independent check of that table.\n"
                "#pragma once\n\nnamespace gaschem {\nnamespace transport_detail {\nnamespace stockmayer {\n\n");
    std::printf("constexpr int NumT = %zu, NumDelta = %zu;\n", nt, dstar.size());
    std::printf("constexpr double tstar[NumT] = {");
    for (std::size_t it = 0; it < nt; ++it) std::printf("%s%g", it ? ", " : "", tstar[it]);
    std::printf("};\nconstexpr double deltaStar[NumDelta] = {");
    for (std::size_t j = 0; j < dstar.size(); ++j) std::printf("%s%g", j ? ", " : "", dstar[j]);
    std::printf("};\n");
    const char* names[4] = {"omega11", "omega22", "bstar", "cstar"};
    std::vector<std::vector<std::vector<double>>> out(4, std::vector<std::vector<double>>(nt, std::vector<double>(dstar.size())));
    for (std::size_t it = 0; it < nt; ++it)
        for (std::size_t j = 0; j < dstar.size(); ++j) {
            double avg[4] = {0, 0, 0, 0};
            for (std::size_t a = 0; a < gor.x.size(); ++a)
                for (std::size_t b = 0; b < gor.x.size(); ++b)
                    for (std::size_t c = 0; c < gor.x.size(); ++c) {
                        const double c1 = 2.0 * gor.x[a] - 1.0, c2 = 2.0 * gor.x[b] - 1.0, p = Pi * gor.x[c];
                        const double zeta = 2.0 * c1 * c2 - std::sqrt((1 - c1 * c1) * (1 - c2 * c2)) * std::cos(p);
                        const double wgt = gor.w[a] * gor.w[b] * gor.w[c];
                        for (int s = 0; s < 4; ++s) avg[s] += wgt * atD(s, it, -0.5 * dstar[j] * zeta);
                    }
            out[0][it][j] = avg[0];
            out[1][it][j] = avg[3];
            out[2][it][j] = (5.0 * avg[1] - 4.0 * avg[2]) / avg[0];
            out[3][it][j] = avg[1] / avg[0];
        }
    for (int q = 0; q < 4; ++q) {
        std::printf("constexpr double %s[NumT][NumDelta] = {\n", names[q]);
        for (std::size_t it = 0; it < nt; ++it) {
            std::printf("    {");
            for (std::size_t j = 0; j < dstar.size(); ++j) std::printf("%s%.5f", j ? ", " : "", out[q][it][j]);
            std::printf("},\n");
        }
        std::printf("};\n");
    }
    std::printf("\n}  // namespace stockmayer\n}  // namespace transport_detail\n}  // namespace gaschem\n");
    // Check against the Lennard-Jones correlations of Neufeld et al. (1972).
    for (std::size_t it = 0; it < nt; ++it) {
        const double t = tstar[it];
        const double n11 = 1.06036 / std::pow(t, 0.15610) + 0.19300 * std::exp(-0.47635 * t) +
                           1.03587 * std::exp(-1.52996 * t) + 1.76474 * std::exp(-3.89411 * t);
        const double n22 = 1.16145 / std::pow(t, 0.14874) + 0.52487 * std::exp(-0.77320 * t) +
                           2.16178 * std::exp(-2.43787 * t) -
                           6.435e-4 * std::pow(t, 0.14874) * std::sin(18.0323 * std::pow(t, -0.76830) - 7.27371);
        std::fprintf(stderr, "T* %6.2f  O11 %.5f (Neufeld %.5f, %+.3f %%)  O22 %.5f (Neufeld %.5f, %+.3f %%)  B* %.4f C* %.4f\n",
                     t, out[0][it][0], n11, 100 * (out[0][it][0] / n11 - 1), out[1][it][0], n22,
                     100 * (out[1][it][0] / n22 - 1), out[2][it][0], out[3][it][0]);
    }
    return 0;
}
