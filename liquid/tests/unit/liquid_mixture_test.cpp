// Mixture routines: pure-fluid limits, phase equilibrium, thermodynamic consistency,
// warm starts and the failure statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../../src/thermo.h"
#include "liquidprops.h"

using namespace liquid;

namespace {

const double equimolar[2] = {0.5, 0.5};

// Molar liquid and vapour roots and fugacities f_i = x_i phi_i P of a saturation point.
void fugacities(double T, double P, const double x[2], Phase phase, double f[2]) {
    double rho = 0.0;
    ASSERT_EQ(mixtureDensity(T, P, x, phase, rho), Status::Ok);
    MixtureState s{};
    ASSERT_EQ(mixtureProperties(T, rho, x, s), Status::Ok);
    EXPECT_NEAR(s.p, P, 1e-8 * P);
    for (int i = 0; i < 2; ++i) f[i] = x[i] * std::exp(s.lnPhi[i]) * P;
}

}  // namespace

// The mixture flashes (equal fugacities, K-factor Newton) must reproduce the pure-fluid
// saturation (equal Gibbs energies, Newton in T) when one mole fraction is zero.
TEST(LiquidMixture, PureLimitsReproduceThePureFluids) {
    struct Row {
        Fluid fluid;
        double z[2];
        double P;
    };
    const Row rows[] = {
        {Fluid::Propane, {1.0, 0.0}, 101325.0},
        {Fluid::Propane, {1.0, 0.0}, 20e5},
        {Fluid::Heptane, {0.0, 1.0}, 101325.0},
        {Fluid::Heptane, {0.0, 1.0}, 20e5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.P);
        resetWarmStart();
        PureSaturation pure{};
        ASSERT_EQ(pureSaturationAtP(r.fluid, r.P, pure), Status::Ok);
        SaturationPoint bubble{}, dew{};
        ASSERT_EQ(bubblePoint(r.P, r.z, bubble), Status::Ok);
        ASSERT_EQ(dewPoint(r.P, r.z, dew), Status::Ok);
        EXPECT_NEAR(bubble.T, pure.T, 1e-7);
        EXPECT_NEAR(dew.T, pure.T, 1e-7);
        EXPECT_NEAR(bubble.h, pure.hLiquid, 1e-6 * std::fabs(pure.hVapour));
        EXPECT_NEAR(dew.h, pure.hVapour, 1e-6 * std::fabs(pure.hVapour));
        for (int i = 0; i < 2; ++i) {
            EXPECT_DOUBLE_EQ(bubble.incipient[i], r.z[i]);
            EXPECT_DOUBLE_EQ(dew.incipient[i], r.z[i]);
        }
        double rho = 0.0;
        ASSERT_EQ(liquidDensity(pure.T - 1e-6, r.P, r.z, rho), Status::Ok);
        EXPECT_NEAR(rho, pure.rhoLiquid, 1e-5 * rho);
        double T = 0.0;
        if (r.fluid == Fluid::Propane) {
            ASSERT_EQ(propaneSaturationTemperature(r.P, T), Status::Ok);
            EXPECT_NEAR(T, pure.T, 1e-8);
        }
    }
}

// Equimolar mixture at 1 kPa, 1 bar and 20 bar: bubble below dew, both between the pure
// boiling points, the incipient phases enriched in the right component, and equal
// fugacities of each component in the two phases at the solution.
TEST(LiquidMixture, EquimolarBubbleAndDewPoints) {
    for (double P : {1e3, 1e5, 20e5}) {
        SCOPED_TRACE(P);
        resetWarmStart();
        PureSaturation propane{}, heptane{};
        ASSERT_EQ(pureSaturationAtP(Fluid::Propane, P, propane), Status::Ok);
        ASSERT_EQ(pureSaturationAtP(Fluid::Heptane, P, heptane), Status::Ok);
        SaturationPoint bubble{}, dew{};
        ASSERT_EQ(bubblePoint(P, equimolar, bubble), Status::Ok);
        ASSERT_EQ(dewPoint(P, equimolar, dew), Status::Ok);
        EXPECT_GT(bubble.T, propane.T);
        EXPECT_LT(bubble.T, dew.T);
        EXPECT_LT(dew.T, heptane.T);
        EXPECT_GT(bubble.incipient[0], 0.5);  // vapour richer in propane
        EXPECT_LT(dew.incipient[0], 0.5);     // liquid richer in heptane
        EXPECT_NEAR(bubble.incipient[0] + bubble.incipient[1], 1.0, 1e-12);

        double fL[2], fV[2];
        fugacities(bubble.T, P, equimolar, Phase::Liquid, fL);
        fugacities(bubble.T, P, bubble.incipient, Phase::Vapour, fV);
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(fL[i], fV[i], 1e-8 * fL[i]);
        fugacities(dew.T, P, dew.incipient, Phase::Liquid, fL);
        fugacities(dew.T, P, equimolar, Phase::Vapour, fV);
        for (int i = 0; i < 2; ++i) EXPECT_NEAR(fL[i], fV[i], 1e-8 * fL[i]);

        double hv = 0.0;
        ASSERT_EQ(heatOfVaporisation(P, equimolar, hv), Status::Ok);
        EXPECT_DOUBLE_EQ(hv, dew.h - bubble.h);
        EXPECT_GT(hv, 0.0);
    }
}

// ln phi_i from the Kunz & Wagner composition derivatives against a central difference
// of n R alpha_r in the mole numbers at constant T and V.
TEST(LiquidMixture, FugacityCoefficientsMatchNumericalDerivative) {
    using namespace liquid::detail;
    struct Row {
        double T, rho, x0;  // K, mol/m^3
    };
    const Row rows[] = {{300.0, 9000.0, 0.5}, {380.0, 900.0, 0.9}, {450.0, 6000.0, 0.2}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x0);
        const double x[2] = {r.x0, 1.0 - r.x0};
        const double V = 1.0 / r.rho;  // volume of one mole
        auto nRalpha = [&](double n0, double n1) {
            const double n = n0 + n1, xn[2] = {n0 / n, n1 / n};
            const MixtureEval m = evaluate(r.T, n / V, xn);
            return n * m.R * m.ar.a;
        };
        const MixtureEval m = evaluate(r.T, r.rho, x);
        double lnPhi[2];
        fugacity(m, x, lnPhi);
        const double h = 1e-5;
        for (int i = 0; i < 2; ++i) {
            const double dn0 = i == 0 ? h : 0.0, dn1 = i == 1 ? h : 0.0;
            const double dA = (nRalpha(x[0] + dn0, x[1] + dn1) - nRalpha(x[0] - dn0, x[1] - dn1)) /
                              (2.0 * h);  // mu_i^r / T
            const double Ri = fluid(i).R, Z = 1.0 + m.ar.a_d;
            const double expected = dA / Ri - std::log(Z) - std::log(m.R / Ri);
            EXPECT_NEAR(lnPhi[i], expected, 1e-7);
        }
    }
}

// c_p equals (dh/dT)_P along the liquid root, and the root satisfies p(T, rho) = P.
TEST(LiquidMixture, HeatCapacityAndDensityAreConsistent) {
    struct Row {
        double T, P, z0;
    };
    const Row rows[] = {{300.0, 20e5, 0.5}, {298.15, 101325.0, 0.0}, {250.0, 5e5, 1.0},
                        {340.0, 30e5, 0.8}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.T);
        const double z[2] = {r.z0, 1.0 - r.z0};
        const double M = molarMass(z);
        double rho = 0.0, cp = 0.0;
        ASSERT_EQ(liquidDensity(r.T, r.P, z, rho), Status::Ok);
        ASSERT_EQ(liquidCp(r.T, r.P, z, cp), Status::Ok);
        MixtureState s{};
        ASSERT_EQ(mixtureProperties(r.T, rho / M, z, s), Status::Ok);
        EXPECT_NEAR(s.p, r.P, 1e-9 * r.P);
        // the liquid is the densest root: denser than any vapour root at the same state
        double rhoV = 0.0;
        if (mixtureDensity(r.T, r.P, z, Phase::Vapour, rhoV) == Status::Ok) {
            EXPECT_LT(rhoV, 0.5 * rho / M);
        }

        const double dT = 1e-3;
        double h[2];
        for (int k = 0; k < 2; ++k) {
            const double T = r.T + (k == 0 ? -dT : dT);
            double rhoT = 0.0;
            ASSERT_EQ(mixtureDensity(T, r.P, z, Phase::Liquid, rhoT), Status::Ok);
            MixtureState sT{};
            ASSERT_EQ(mixtureProperties(T, rhoT, z, sT), Status::Ok);
            h[k] = sT.h / M;
        }
        EXPECT_NEAR(cp, (h[1] - h[0]) / (2.0 * dT), 1e-6 * cp);
    }
}

// The component order matters: swapping the mole fractions changes the liquid.
TEST(LiquidMixture, SwappingMoleFractionsChangesTheResults) {
    const double a[2] = {0.3, 0.7}, b[2] = {0.7, 0.3};
    double rhoA, rhoB, cpA, cpB, hvA, hvB;
    ASSERT_EQ(liquidDensity(300.0, 20e5, a, rhoA), Status::Ok);
    ASSERT_EQ(liquidDensity(300.0, 20e5, b, rhoB), Status::Ok);
    ASSERT_EQ(liquidCp(300.0, 20e5, a, cpA), Status::Ok);
    ASSERT_EQ(liquidCp(300.0, 20e5, b, cpB), Status::Ok);
    ASSERT_EQ(heatOfVaporisation(20e5, a, hvA), Status::Ok);
    ASSERT_EQ(heatOfVaporisation(20e5, b, hvB), Status::Ok);
    EXPECT_GT(rhoA, rhoB * 1.05);  // more heptane: denser
    EXPECT_GT(std::fabs(cpA - cpB), 0.01 * cpA);
    EXPECT_GT(std::fabs(hvA - hvB), 0.01 * hvA);
}

// A warm start (previous solution kept per thread) gives the cold-start answer.
TEST(LiquidMixture, WarmStartsAgreeWithColdStarts) {
    const double P = 20e5, Pnear = 20.02e5, T = 300.0, Tnear = 300.3;
    SaturationPoint coldB{}, coldD{}, warmB{}, warmD{};
    double coldRho, warmRho, coldT, warmT;
    resetWarmStart();
    ASSERT_EQ(bubblePoint(Pnear, equimolar, coldB), Status::Ok);
    ASSERT_EQ(dewPoint(Pnear, equimolar, coldD), Status::Ok);
    ASSERT_EQ(liquidDensity(Tnear, Pnear, equimolar, coldRho), Status::Ok);
    ASSERT_EQ(propaneSaturationTemperature(Pnear, coldT), Status::Ok);
    resetWarmStart();
    SaturationPoint first{};
    double rho, Tsat;
    ASSERT_EQ(bubblePoint(P, equimolar, first), Status::Ok);
    ASSERT_EQ(dewPoint(P, equimolar, first), Status::Ok);
    ASSERT_EQ(liquidDensity(T, P, equimolar, rho), Status::Ok);
    ASSERT_EQ(propaneSaturationTemperature(P, Tsat), Status::Ok);
    ASSERT_EQ(bubblePoint(Pnear, equimolar, warmB), Status::Ok);
    ASSERT_EQ(dewPoint(Pnear, equimolar, warmD), Status::Ok);
    ASSERT_EQ(liquidDensity(Tnear, Pnear, equimolar, warmRho), Status::Ok);
    ASSERT_EQ(propaneSaturationTemperature(Pnear, warmT), Status::Ok);
    EXPECT_NEAR(warmB.T, coldB.T, 1e-8);
    EXPECT_NEAR(warmD.T, coldD.T, 1e-8);
    EXPECT_NEAR(warmB.h, coldB.h, 1e-6);
    EXPECT_NEAR(warmD.incipient[0], coldD.incipient[0], 1e-10);
    EXPECT_NEAR(warmRho, coldRho, 1e-10 * coldRho);
    EXPECT_NEAR(warmT, coldT, 1e-8);
    // Following the saturation lines up in pressure with warm starts gives the cold results.
    for (double z0 : {0.1, 0.5, 0.9}) {
        const double z[2] = {z0, 1.0 - z0};
        double Pk = 1e4;
        SaturationPoint seqB{}, seqD{};
        resetWarmStart();
        for (int k = 0; k < 12; ++k, Pk *= 1.5) {
            SCOPED_TRACE(Pk);
            ASSERT_EQ(bubblePoint(Pk, z, seqB), Status::Ok);
            ASSERT_EQ(dewPoint(Pk, z, seqD), Status::Ok);
        }
        Pk /= 1.5;
        resetWarmStart();
        SaturationPoint freshB{}, freshD{};
        ASSERT_EQ(bubblePoint(Pk, z, freshB), Status::Ok);
        ASSERT_EQ(dewPoint(Pk, z, freshD), Status::Ok);
        EXPECT_NEAR(seqB.T, freshB.T, 1e-8);
        EXPECT_NEAR(seqD.T, freshD.T, 1e-8);
    }
    // a different composition must not reuse the stored result
    const double other[2] = {0.2, 0.8};
    SaturationPoint otherB{};
    ASSERT_EQ(bubblePoint(Pnear, other, otherB), Status::Ok);
    EXPECT_GT(otherB.T, warmB.T + 10.0);
}

// States without a solution report it, and leave the outputs untouched.
TEST(LiquidMixture, ImpossibleStatesReportFailure) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double heptane[2] = {0.0, 1.0}, propane[2] = {1.0, 0.0};
    const double notSummingToOne[2] = {0.5, 0.6}, negative[2] = {-0.1, 1.1},
                 nanZ[2] = {nan, 0.5};
    struct LiquidRow {
        double T, P;
        const double* z;
        Status expected;
    };
    const LiquidRow liquids[] = {
        {600.0, 1e5, heptane, Status::AboveCritical},      // above Tc = 540.13 K
        {530.0, 1e5, heptane, Status::NoLiquidRoot},       // liquid spinodal above 1 bar
        {360.0, 1e5, propane, Status::NoLiquidRoot},
        {450.0, 1e5, equimolar, Status::NoLiquidRoot},
        {nan, 1e5, equimolar, Status::InvalidInput},
        {300.0, inf, equimolar, Status::InvalidInput},
        {300.0, -1.0, equimolar, Status::InvalidInput},
        {300.0, 0.0, equimolar, Status::InvalidInput},
        {5000.0, 1e5, equimolar, Status::InvalidInput},
        {300.0, 1e5, notSummingToOne, Status::InvalidInput},
        {300.0, 1e5, negative, Status::InvalidInput},
        {300.0, 1e5, nanZ, Status::InvalidInput},
        {300.0, 1e5, nullptr, Status::InvalidInput},
    };
    for (const LiquidRow& r : liquids) {
        SCOPED_TRACE(r.T);
        double rho = -1.0, cp = -1.0;
        EXPECT_EQ(liquidDensity(r.T, r.P, r.z, rho), r.expected);
        EXPECT_EQ(liquidCp(r.T, r.P, r.z, cp), r.expected);
        EXPECT_EQ(rho, -1.0);
        EXPECT_EQ(cp, -1.0);
    }
    struct SatRow {
        double P;
        const double* z;
        Status expected;
    };
    const SatRow sats[] = {
        {50e5, propane, Status::AboveCritical},  // above Pc = 4.2512 MPa
        {30e5, heptane, Status::AboveCritical},  // above Pc = 2.736 MPa
        {nan, equimolar, Status::InvalidInput},
        {-5.0, equimolar, Status::InvalidInput},
        {1e5, notSummingToOne, Status::InvalidInput},
    };
    for (const SatRow& r : sats) {
        SCOPED_TRACE(r.P);
        SaturationPoint b{-1.0, {-1.0, -1.0}, -1.0}, d = b;
        double hv = -1.0;
        EXPECT_EQ(bubblePoint(r.P, r.z, b), r.expected);
        EXPECT_EQ(dewPoint(r.P, r.z, d), r.expected);
        EXPECT_EQ(heatOfVaporisation(r.P, r.z, hv), r.expected);
        EXPECT_EQ(b.T, -1.0);
        EXPECT_EQ(d.T, -1.0);
        EXPECT_EQ(hv, -1.0);
    }
    // Above the mixture's two-phase envelope (about 5.2 MPa for the equimolar mixture);
    // asking twice gives the same answer, and the failure does not spoil the next state.
    resetWarmStart();
    SaturationPoint cold{};
    ASSERT_EQ(bubblePoint(20e5, equimolar, cold), Status::Ok);
    SaturationPoint b{};
    const Status above = bubblePoint(80e5, equimolar, b);
    EXPECT_NE(above, Status::Ok);
    EXPECT_EQ(bubblePoint(80e5, equimolar, b), above);
    EXPECT_NE(dewPoint(80e5, equimolar, b), Status::Ok);
    ASSERT_EQ(bubblePoint(20.01e5, equimolar, b), Status::Ok);
    ASSERT_EQ(bubblePoint(20e5, equimolar, b), Status::Ok);
    EXPECT_NEAR(b.T, cold.T, 1e-8);

    double T = -1.0;
    EXPECT_EQ(propaneSaturationTemperature(42.6e5, T), Status::AboveCritical);
    EXPECT_EQ(propaneSaturationTemperature(nan, T), Status::InvalidInput);
    EXPECT_EQ(T, -1.0);
    PureSaturation s{};
    EXPECT_EQ(pureSaturationAtT(Fluid::Propane, 400.0, s), Status::AboveCritical);
    EXPECT_EQ(pureSaturationAtP(Fluid::Heptane, 1e-3, s), Status::NoLiquidRoot);  // below triple point
    EXPECT_STRNE(statusMessage(Status::NoLiquidRoot), statusMessage(Status::NotConverged));
}

// The heat taken up per kg of a component leaving the liquid, against the published
// enthalpy of vaporisation of n-heptane at 298.15 K, 36.57 kJ/mol (Majer and Svoboda,
// Enthalpies of Vaporization of Organic Compounds, IUPAC Chemical Data Series 32,
// Blackwell 1985; the value of the NIST Chemistry WebBook). The library's quantity ends
// in the ideal gas, the measured one in the saturated vapour at 6.1 kPa; the
// difference, the vapour's enthalpy departure, is a few tenths of a per cent there.
TEST(LiquidMixture, ComponentHeatOfVaporisationOfPureHeptane) {
    const double heptane[2] = {0.0, 1.0};
    const double T = 298.15;
    PureSaturation sat{};
    ASSERT_EQ(pureSaturationAtT(Fluid::Heptane, T, sat), Status::Ok);
    double L[2];
    ASSERT_EQ(componentHeatsOfVaporisation(T, sat.P, heptane, L), Status::Ok);
    const double published = 36.57e3 / fluidConstants(Fluid::Heptane).molarMass;  // J/kg
    EXPECT_NEAR(L[1] / published, 1.0, 0.01) << L[1];
    // absent propane: its infinite-dilution value, of the size of its latent heat
    EXPECT_GT(L[0], 2e5);
    EXPECT_LT(L[0], 6e5);
}

// The same quantity computed another way: the partial molar enthalpy as the change of
// a liquid batch's enthalpy H = (n_0 + n_1) h(x) when a little of one component is
// taken out at fixed T and P (a difference in the amount, not in the mole fraction),
// and the ideal-gas enthalpy as the pure fluid's enthalpy at a vanishing density.
TEST(LiquidMixture, ComponentHeatsOfVaporisationAreThePartialEnthalpyDefects) {
    struct Row {
        double T, P, x0;
    };
    const Row rows[] = {{300.0, 10 * 101325.0, 0.3}, {350.0, 10 * 101325.0, 0.05}, {420.0, 30e5, 0.1}};
    for (const Row& r : rows) {
        const double z[2] = {r.x0, 1.0 - r.x0};
        double L[2];
        ASSERT_EQ(componentHeatsOfVaporisation(r.T, r.P, z, L), Status::Ok) << r.T;
        auto batchEnthalpy = [&](double n0, double n1) {
            const double x[2] = {n0 / (n0 + n1), n1 / (n0 + n1)};
            double rho = 0.0;
            EXPECT_EQ(mixtureDensity(r.T, r.P, x, Phase::Liquid, rho), Status::Ok);
            MixtureState s{};
            EXPECT_EQ(mixtureProperties(r.T, rho, x, s), Status::Ok);
            return (n0 + n1) * s.h;  // J for n in mol
        };
        for (int i = 0; i < 2; ++i) {
            const Fluid fluid = i == 0 ? Fluid::Propane : Fluid::Heptane;
            const double M = fluidConstants(fluid).molarMass;
            const double dn = 1e-4;
            double nUp[2] = {z[0], z[1]}, nDown[2] = {z[0], z[1]};
            nUp[i] += dn;
            nDown[i] -= dn;
            const double partial = (batchEnthalpy(nUp[0], nUp[1]) - batchEnthalpy(nDown[0], nDown[1])) / (2 * dn);
            PureState ideal{};
            ASSERT_EQ(pureProperties(fluid, r.T, 1e-9, ideal), Status::Ok);
            EXPECT_NEAR(L[i], ideal.h - partial / M, 1e-6 * L[i]) << "T " << r.T << " component " << i;
        }
    }
}
