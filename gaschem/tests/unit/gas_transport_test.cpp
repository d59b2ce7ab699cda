// Transport managers: pure-gas properties and binary diffusion against published
// data, the flux laws of every model, and limits the kinetic theory fixes exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "gaschem.h"
#include "../fixture_files.h"
#include "../../src/monchick_mason_table.h"
#include "../../src/stockmayer_table.h"
#include "../../src/transport_internal.h"

namespace gaschem {
namespace {

const std::string gri30 = std::string(DATA_DIR) + "/mechanisms/gri30/gri30.yaml";

std::unique_ptr<Transport> makeTransport(const std::string& model, IdealGasMix& gas) {
    return std::unique_ptr<Transport>(newTransportMgr(model, &gas));
}

// A small mechanism file written for one test.

// A one-phase mechanism of the given species: name, composition, NASA-7 thermo
// entry, transport entry ("" for none).
struct FixtureSpecies {
    std::string name, composition, thermo, transport;
};

std::string fixtureMechanism(const std::vector<FixtureSpecies>& species, const std::string& elements) {
    std::string names, entries;
    for (const FixtureSpecies& s : species) {
        names += (names.empty() ? "" : ", ") + s.name;
        entries += "- name: " + s.name + "\n  composition: " + s.composition + "\n" + s.thermo + s.transport;
    }
    return "phases:\n- name: gas\n  thermo: ideal-gas\n  elements: [" + elements + "]\n  species: [" + names +
           "]\nspecies:\n" + entries;
}

// cp = 5/2 R, and argon's Lennard-Jones parameters (gri30.yaml).
const std::string monatomicThermo =
    "  thermo:\n    model: NASA7\n    temperature-ranges: [200.0, 1000.0, 6000.0]\n    data:\n"
    "    - [2.5, 0.0, 0.0, 0.0, 0.0, -745.375, 4.366]\n    - [2.5, 0.0, 0.0, 0.0, 0.0, -745.375, 4.366]\n";
const std::string argonTransport =
    "  transport: {model: gas, geometry: atom, well-depth: 136.5, diameter: 3.33}\n";
// Nitrogen's thermo and transport entries of gri30.yaml.
const std::string nitrogenThermo =
    "  thermo:\n    model: NASA7\n    temperature-ranges: [300.0, 1000.0, 5000.0]\n    data:\n"
    "    - [3.298677, 1.4082404e-03, -3.963222e-06, 5.641515e-09, -2.444854e-12, -1020.8999, 3.950372]\n"
    "    - [2.92664, 1.4879768e-03, -5.68476e-07, 1.0097038e-10, -6.753351e-15, -922.7977, 5.980528]\n";
const std::string nitrogenTransport =
    "  transport: {model: gas, geometry: linear, well-depth: 97.53, diameter: 3.621, polarizability: 1.76,"
    " rotational-relaxation: 4.0}\n";

double relErr(double value, double reference) { return std::fabs(value / reference - 1.0); }

TEST(GasTransport, PureGasViscosityAndConductivityMatchRecommendedData) {
    // Dilute-gas reference values:
    //  N2, O2, Ar: the dilute-gas correlations of Lemmon & Jacobsen, Int. J.
    //    Thermophys. 25 (2004) 21 (eta0 from their collision-integral fit, lambda0 =
    //    N1 eta0 + N2 tau^t2 + N3 tau^t3), evaluated at T; at 300 K they agree with the
    //    CRC Handbook's N2 table (Younglove 1982: 18.0 uPa s, 25.8 mW/(m K)).
    //  CO2: Vesovic et al., J. Phys. Chem. Ref. Data 19 (1990) 763, rounded.
    // The CHEMKIN-style model is good to a few per cent against these: viscosity
    // within 3 %, conductivity (Eucken-type internal part) within 6 %; the largest
    // departure is N2 at 1000 K, +5 %.
    struct Case {
        const char* species;
        double T, viscosity, conductivity;
    };
    const Case cases[] = {
        {"N2", 300.0, 17.88e-6, 25.94e-3},  {"N2", 1000.0, 41.54e-6, 65.36e-3},
        {"O2", 300.0, 20.63e-6, 26.44e-3},  {"O2", 1000.0, 49.11e-6, 71.53e-3},
        {"AR", 300.0, 22.72e-6, 17.80e-3},  {"AR", 1000.0, 55.68e-6, 43.57e-3},
        {"CO2", 300.0, 15.0e-6, 16.7e-3},   {"CO2", 1000.0, 40.0e-6, 70.0e-3},
    };
    IdealGasMix gas(gri30);
    auto trans = makeTransport("Mix", gas);
    for (const Case& c : cases) {
        gas.setState_TPX(c.T, OneAtm, std::string(c.species) + ":1");
        EXPECT_LT(relErr(trans->viscosity(), c.viscosity), 0.03) << c.species << " at " << c.T << " K";
        EXPECT_LT(relErr(trans->thermalConductivity(), c.conductivity), 0.06) << c.species << " at " << c.T << " K";
    }
}

TEST(GasTransport, PolarViscosityUsesTheOrientationAveragedStockmayerIntegrals) {
    // A polar gas (18.015 kg/kmol, eps/k = 300 K, sigma = 3 Angstrom) with the dipole
    // moment that gives delta* = mu^2 / (4 pi eps0 2 eps sigma^3) = 1 or 2, at table
    // nodes T* = 1, 2, 5. Reference: eta = 5/16 sqrt(pi m k T) / (pi sigma^2 Omega22*),
    // with Omega22* of the Stockmayer potential averaged over dipole orientations as
    // tabulated by Monchick & Mason, J. Chem. Phys. 35 (1961) 1676 (their Omega(2,2)*
    // table, columns delta* = 1.0 and 2.0). The library scales the Lennard-Jones
    // correlation, which meets their delta* = 0 column to 0.1 % at these T*, by the
    // table's polar/non-polar ratio. Brokaw's delta*^2/T* correlation is 1-3 % off
    // here; a wrong unit in delta* or a shifted table column is off by far more.
    const double eps = 300.0, sigma = 3.0e-10, W = 18.015;
    const double kB = GasConstant / 6.02214076e26, debye = 3.33564e-30;
    const double fourPiEps0 = 4.0 * M_PI * 8.8541878128e-12;
    struct Case {
        double tstar, deltaStar, omega22;
    };
    const Case cases[] = {
        {1.0, 1.0, 1.838}, {1.0, 2.0, 2.435}, {2.0, 1.0, 1.307},
        {2.0, 2.0, 1.618}, {5.0, 1.0, 0.9628}, {5.0, 2.0, 1.058},
    };
    for (double deltaStar : {1.0, 2.0}) {
        const double mu = std::sqrt(deltaStar * fourPiEps0 * 2.0 * eps * kB * sigma * sigma * sigma) / debye;
        std::ostringstream transport;
        transport.precision(12);
        transport << "  transport: {model: gas, geometry: nonlinear, well-depth: " << eps
                  << ", diameter: 3.0, dipole: " << mu << "}\n";
        const std::string file = writeFixture("gas_transport_polar.yaml",
                                              fixtureMechanism({{"P", "{O: 1, H: 2}", monatomicThermo, transport.str()}}, "O, H"));
        IdealGasMix gas(file);
        ASSERT_NEAR(gas.molecularWeight(0), W, 1e-9);
        auto trans = makeTransport("Mix", gas);
        for (const Case& c : cases) {
            if (c.deltaStar != deltaStar) continue;
            const double T = c.tstar * eps;
            gas.setState_TPX(T, OneAtm, "P:1");
            const double eta = 5.0 / 16.0 * std::sqrt(M_PI * W / 6.02214076e26 * kB * T) / (M_PI * sigma * sigma * c.omega22);
            EXPECT_LT(relErr(trans->viscosity(), eta), 2e-3) << "T* = " << c.tstar << ", delta* = " << c.deltaStar;
        }
    }
}

TEST(GasTransport, PublishedPolarIntegralsAgreeWithTheQuadrature) {
    // The Omega(2,2)* table of Monchick & Mason (1961) against the quadrature of
    // tools/stockmayer_integrals.cpp on their common nodes, two computations of the
    // same orientation-averaged integral: within 1.3 % for 0.3 <= T* <= 75 (the 1961
    // values are the higher by up to 1.2 % at delta* >= 1, T* < 1; their rows at
    // T* = 0.1, 0.2 and 100 are the roughest). A mistyped leading digit or a shifted
    // column of the transcribed table shows here.
    namespace mm = transport_detail::monchick_mason;
    namespace sm = transport_detail::stockmayer;
    static_assert(mm::NumT == sm::NumT, "the two tables share the T* grid");
    for (int i = 0; i < mm::NumT; ++i) {
        ASSERT_EQ(mm::tstar[i], sm::tstar[i]);
        if (mm::tstar[i] < 0.3 || mm::tstar[i] > 75.0) continue;
        for (int j = 0; j < mm::NumDelta; ++j) {
            const int k = static_cast<int>(mm::deltaStar[j] / 0.25 + 0.5);
            ASSERT_EQ(sm::deltaStar[k], mm::deltaStar[j]);
            EXPECT_LT(relErr(mm::omega22[i][j], sm::omega22[i][k]), 0.013)
                << "T* = " << mm::tstar[i] << ", delta* = " << mm::deltaStar[j];
        }
    }
    // The polar correction fades out continuously: a weak dipole (many species of the
    // large mechanisms carry 0.1-0.4 D, delta* ~ 1e-3) changes Omega22* by its own
    // small amount, not by the residual of a fit at delta* = 0.
    for (double tstar : {0.3, 1.0, 3.0, 30.0}) {
        EXPECT_LT(relErr(transport_detail::omega22(tstar, 1e-6), transport_detail::omega22(tstar, 0.0)), 1e-6)
            << "T* = " << tstar;
    }
}

TEST(GasTransport, FittedViscositiesFollowTheKineticTheory) {
    // Every species of gri30, 300 to 3000 K: the fitted viscosity against the
    // Chapman-Enskog formula evaluated directly with the collision integral,
    // including water's steep dipole term below T* = 1.
    IdealGasMix gas(gri30);
    auto trans = makeTransport("Mix", gas);
    const double kB = GasConstant / 6.02214076e26, fourPiEps0 = 4.0 * M_PI * 8.8541878128e-12;
    for (std::size_t k = 0; k < gas.nSpecies(); ++k) {
        const TransportData& d = gas.transportData(k);
        const double deltaStar = d.dipole * d.dipole / (fourPiEps0 * 2.0 * kB * d.wellDepth * std::pow(d.diameter, 3));
        const double mass = gas.molecularWeight(k) / 6.02214076e26;
        for (double T = 300.0; T <= 3000.0; T *= 1.25) {
            gas.setState_TPX(T, OneAtm, gas.speciesName(k) + ":1");
            const double eta = 5.0 / 16.0 * std::sqrt(M_PI * mass * kB * T) /
                               (M_PI * d.diameter * d.diameter * transport_detail::omega22(T / d.wellDepth, deltaStar));
            EXPECT_LT(relErr(trans->viscosity(), eta), 2e-3) << gas.speciesName(k) << " at " << T << " K";
        }
    }
}

TEST(GasTransport, WaterMatchesAnIndependentImplementation) {
    // Pure H2O (delta* = 1.22, the largest of the common mechanisms) and CH2O at one
    // atmosphere, gri30 transport data. Reference values computed with an independent
    // implementation of the same kinetic theory and the GRI-Mech 3.0 transport data
    // (Stockmayer integrals from the Monchick-Mason tables), to which the same table
    // brings the present viscosity to 0.04 % at 500 K (T* = 0.87, where the dipole
    // raises Omega22* by a third).
    struct Case {
        const char* species;
        double T, viscosity, conductivity;
    };
    const Case cases[] = {
        {"H2O", 500.0, 1.7713e-5, 0.0},
        {"H2O", 800.0, 2.8971e-5, 0.087299},
        {"H2O", 1500.0, 5.3233e-5, 0.0},
        {"CH2O", 800.0, 2.5109e-5, 0.0},
    };
    const double tolerance = 3e-3;
    IdealGasMix gas(gri30);
    auto trans = makeTransport("Mix", gas);
    for (const Case& c : cases) {
        gas.setState_TPX(c.T, OneAtm, std::string(c.species) + ":1");
        EXPECT_LT(relErr(trans->viscosity(), c.viscosity), tolerance) << c.species << " at " << c.T << " K";
        if (c.conductivity > 0.0) {
            EXPECT_LT(relErr(trans->thermalConductivity(), c.conductivity), tolerance) << c.species << " at " << c.T << " K";
        }
    }
}

TEST(GasTransport, BinaryDiffusionMatchesMeasurements) {
    // Equimolar pairs at 101.325 kPa, CRC Handbook "Diffusion in gases", from
    // Marrero & Mason, J. Phys. Chem. Ref. Data 1 (1972) 3, in cm^2/s.
    struct Case {
        const char* a;
        const char* b;
        double T, D;
    };
    const Case cases[] = {
        {"CH4", "N2", 293.15, 0.208}, {"AR", "N2", 293.15, 0.190}, {"AR", "H2", 293.15, 0.794},
        {"CH4", "H2", 293.15, 0.708}, {"CH4", "O2", 293.15, 0.220}, {"CH4", "N2", 373.15, 0.317},
        {"AR", "H2", 373.15, 1.228},
    };
    IdealGasMix gas(gri30);
    auto trans = makeTransport("Mix", gas);
    const std::size_t K = gas.nSpecies();
    std::vector<double> D(K * K);
    for (const Case& c : cases) {
        gas.setState_TPX(c.T, OneAtm, std::string(c.a) + ":0.5, " + c.b + ":0.5");
        trans->getBinaryDiffCoeffs(K, D.data());
        const std::size_t i = gas.speciesIndex(c.a), j = gas.speciesIndex(c.b);
        EXPECT_LT(relErr(D[i + j * K] * 1e4, c.D), 0.05) << c.a << "-" << c.b << " at " << c.T << " K";
        EXPECT_DOUBLE_EQ(D[i + j * K], D[j + i * K]);
        // Binary diffusion coefficients scale as 1/P.
        gas.setState_TP(c.T, 2.0 * OneAtm);
        trans->getBinaryDiffCoeffs(K, D.data());
        EXPECT_NEAR(D[i + j * K] * 1e4, 0.5 * c.D, 0.05 * c.D);
    }
}

TEST(GasTransport, MixAndMultiGiveFicksLawInIsothermalBinary) {
    // In a binary mixture both models reduce to j_1 = -rho W1 W2 / W^2 D12 grad X1.
    IdealGasMix gas(gri30);
    const std::size_t K = gas.nSpecies();
    const std::size_t h2 = gas.speciesIndex("H2"), n2 = gas.speciesIndex("N2");
    std::vector<double> gradX(K, 0.0), J(K), D(K * K);
    gradX[h2] = 20.0;
    gradX[n2] = -20.0;
    const double gradT = 0.0;
    for (const char* model : {"Mix", "Multi"}) {
        auto trans = makeTransport(model, gas);
        for (double T : {300.0, 1500.0}) {
            gas.setState_TPX(T, OneAtm, "H2:0.3, N2:0.7");
            trans->getBinaryDiffCoeffs(K, D.data());
            trans->getSpeciesFluxes(1, &gradT, K, gradX.data(), K, J.data());
            const double W = gas.meanMolecularWeight();
            const double fick = -gas.density() * gas.molecularWeight(h2) * gas.molecularWeight(n2) / (W * W) *
                                D[h2 + n2 * K] * gradX[h2];
            EXPECT_NEAR(J[h2], fick, 1e-9 * std::fabs(fick)) << model << " at " << T << " K";
            EXPECT_NEAR(J[n2], -fick, 1e-9 * std::fabs(fick)) << model << " at " << T << " K";
        }
    }
}

TEST(GasTransport, FluxesSumToZeroForEveryModel) {
    IdealGasMix gas(gri30);
    const std::size_t K = gas.nSpecies();
    std::vector<double> gradX(2 * K), J(2 * K), Y(K, 0.0);
    // A flame-like state whose mass fractions, as the solver hands them over, do
    // not quite sum to one; many species are absent.
    Y[gas.speciesIndex("N2")] = 0.70;
    Y[gas.speciesIndex("H2O")] = 0.12;
    Y[gas.speciesIndex("CO2")] = 0.10;
    Y[gas.speciesIndex("O2")] = 0.05;
    Y[gas.speciesIndex("H2")] = 0.003;
    Y[gas.speciesIndex("OH")] = 0.004;
    Y[gas.speciesIndex("H")] = 1e-5;
    Y[gas.speciesIndex("CH4")] = 0.02;
    const double gradT[2] = {2e5, -3e4};
    for (std::size_t k = 0; k < K; ++k) {
        gradX[k] = std::sin(1.0 + k) * 10.0;
        gradX[K + k] = std::cos(2.0 + k) * 3.0;
    }
    for (std::size_t n = 0; n < 2; ++n) {  // mole-fraction gradients sum to zero
        const double s = std::accumulate(gradX.begin() + n * K, gradX.begin() + (n + 1) * K, 0.0);
        gradX[n * K + gas.speciesIndex("N2")] -= s;
    }
    for (const char* model : {"Mix", "mixture-averaged", "Multi", "multicomponent", "UnityLewis",
                              "unity-Lewis-number", "CK_Mix", "mixture-averaged-CK", "CK_Multi",
                              "multicomponent-CK"}) {
        auto trans = makeTransport(model, gas);
        gas.setTemperature(1700.0);
        gas.setMassFractions_NoNorm(Y.data());
        gas.setPressure(OneAtm);
        trans->getSpeciesFluxes(2, gradT, K, gradX.data(), K, J.data());
        for (std::size_t n = 0; n < 2; ++n) {
            double sum = 0.0, size = 0.0;
            for (std::size_t k = 0; k < K; ++k) {
                EXPECT_TRUE(std::isfinite(J[n * K + k])) << model;
                sum += J[n * K + k];
                size += std::fabs(J[n * K + k]);
            }
            EXPECT_GT(size, 0.0) << model;
            EXPECT_LT(std::fabs(sum), 1e-12 * size) << model << " direction " << n;
        }
    }
}

TEST(GasTransport, UnityLewisDiffusivityIsThermalDiffusivity) {
    IdealGasMix gas(gri30);
    const std::size_t K = gas.nSpecies();
    auto trans = makeTransport("UnityLewis", gas);
    std::vector<double> d(K), gradX(K, 0.0), J(K);
    gas.setState_TPX(1200.0, OneAtm, "CH4:0.05, O2:0.2, N2:0.7, H2O:0.05");
    const double alpha = trans->thermalConductivity() / (gas.density() * gas.cp_mass());
    trans->getMixDiffCoeffs(d.data());
    for (std::size_t k = 0; k < K; ++k) EXPECT_DOUBLE_EQ(d[k], alpha) << gas.speciesName(k);
    // A gradient of one species against N2 then drives j = -rho (W_k/W) alpha grad X_k
    // before the mass correction.
    const std::size_t ch4 = gas.speciesIndex("CH4"), n2 = gas.speciesIndex("N2");
    gradX[ch4] = 5.0;
    gradX[n2] = -5.0;
    const double gradT = 0.0;
    trans->getSpeciesFluxes(1, &gradT, K, gradX.data(), K, J.data());
    const double W = gas.meanMolecularWeight(), rho = gas.density();
    const double jCH4 = -rho * gas.molecularWeight(ch4) / W * alpha * 5.0;
    const double jN2 = rho * gas.molecularWeight(n2) / W * alpha * 5.0;
    EXPECT_NEAR(J[ch4], jCH4 - gas.massFraction(ch4) * (jCH4 + jN2), 1e-9 * std::fabs(jCH4));
}

// Fluxes from given mixture diffusion coefficients, as a Newton matrix with frozen
// transport uses them. With the coefficients of the state itself they are the model's
// fluxes bit for bit. At a perturbed state with the coefficients of the base state
// they lack only the coefficients' own change: the fluxes are linear in the
// coefficients, so the gap divided by the perturbation is the flux of the
// coefficients' derivative, checked here against a central difference of the
// coefficients. A frozen call must not leave stale temperature data behind either.
TEST(GasTransport, FluxesFromFrozenMixtureCoefficientsLackOnlyTheCoefficientsChange) {
    IdealGasMix gas(gri30);
    const std::size_t K = gas.nSpecies();
    const std::size_t h2 = gas.speciesIndex("H2"), oh = gas.speciesIndex("OH"), n2 = gas.speciesIndex("N2");
    const char* base = "N2:0.70, H2O:0.12, CO2:0.08, O2:0.05, H2:0.01, OH:0.004, H:1e-4, CH4:0.02";
    std::vector<double> gradX(K, 0.0);
    for (std::size_t k = 0; k < K; ++k) gradX[k] = std::sin(1.0 + k) * 10.0;
    gradX[n2] -= std::accumulate(gradX.begin(), gradX.end(), 0.0);
    const double gradT = 3e5;
    // Base state 1700 K; perturbed in temperature, or in the H2 and OH mole fractions.
    struct Perturbation {
        const char* what;
        double dT, dX;
    };
    for (const char* model : {"Mix", "CK_Mix", "UnityLewis"}) {
        for (const Perturbation& p : {Perturbation{"temperature", 0.05, 0.0}, Perturbation{"composition", 0.0, 1e-6}}) {
            // twin makes the same calls as trans except the frozen ones.
            auto trans = makeTransport(model, gas), twin = makeTransport(model, gas);
            std::vector<double> X0(K), D0(K), J(K), frozen(K), Dplus(K), Dminus(K), gap(K), reference(K);
            gas.setState_TPX(1700.0, OneAtm, base);
            gas.getMoleFractions(X0.data());
            trans->getMixDiffCoeffs(D0.data());
            trans->getSpeciesFluxes(1, &gradT, K, gradX.data(), K, J.data());
            twin->getMixDiffCoeffs(reference.data());
            twin->getSpeciesFluxes(1, &gradT, K, gradX.data(), K, reference.data());
            trans->getFluxesFromMixDiffCoeffs(D0.data(), 1, K, gradX.data(), K, frozen.data());
            for (std::size_t k = 0; k < K; ++k) ASSERT_EQ(frozen[k], J[k]) << model << " " << gas.speciesName(k);

            const auto setPerturbed = [&](double sign) {
                std::vector<double> X = X0;
                X[h2] += sign * p.dX;
                X[oh] -= sign * p.dX;
                gas.setState_TPX(1700.0 + sign * p.dT, OneAtm, X.data());
            };
            auto probe = makeTransport(model, gas);  // the coefficients either side
            setPerturbed(-1.0);
            probe->getMixDiffCoeffs(Dminus.data());
            setPerturbed(1.0);
            probe->getMixDiffCoeffs(Dplus.data());
            // Frozen at the perturbed state first, then the full model: the full one
            // must not see the base state's temperature data or stale coefficients.
            trans->getFluxesFromMixDiffCoeffs(D0.data(), 1, K, gradX.data(), K, frozen.data());
            trans->getSpeciesFluxes(1, &gradT, K, gradX.data(), K, J.data());
            twin->getSpeciesFluxes(1, &gradT, K, gradX.data(), K, reference.data());
            for (std::size_t k = 0; k < K; ++k) ASSERT_EQ(J[k], reference[k]) << model << " " << gas.speciesName(k);

            // The flux of the coefficients' central-difference derivative, at the
            // perturbed state; the step is 2 dT or 2 dX.
            std::vector<double> dD(K);
            for (std::size_t k = 0; k < K; ++k) dD[k] = 0.5 * (Dplus[k] - Dminus[k]);
            trans->getFluxesFromMixDiffCoeffs(dD.data(), 1, K, gradX.data(), K, gap.data());
            double size = 0.0, largestGap = 0.0;
            for (std::size_t k = 0; k < K; ++k) {
                size = std::max(size, std::fabs(J[k]));
                largestGap = std::max(largestGap, std::fabs(J[k] - frozen[k]));
            }
            // The coefficients move: the frozen fluxes are not the full ones.
            EXPECT_GT(largestGap, 1e-9 * size) << model << " " << p.what;
            // The gap is first order in the step; the difference quotient's own error
            // is second order (relative steps 3e-5 in T, 1e-4 in the smallest X).
            for (std::size_t k = 0; k < K; ++k)
                EXPECT_NEAR(J[k] - frozen[k], gap[k], 1e-3 * largestGap + 1e-12 * size)
                    << model << " " << p.what << " " << gas.speciesName(k);
        }
    }
    auto multi = makeTransport("Multi", gas);
    std::vector<double> D(K, 1e-5), J(K);
    EXPECT_THROW(multi->getFluxesFromMixDiffCoeffs(D.data(), 1, K, gradX.data(), K, J.data()), GasError);
}

TEST(GasTransport, ModelNamesAndErrors) {
    IdealGasMix gas(gri30);
    EXPECT_EQ(makeTransport("mixture-averaged", gas)->transportModel(), "Mix");
    EXPECT_EQ(makeTransport("multicomponent-CK", gas)->transportModel(), "CK_Multi");
    // An empty name takes the phase's own "transport: mixture-averaged".
    EXPECT_EQ(makeTransport("", gas)->transportModel(), "Mix");
    for (const char* model : {"Mix", "CK_Mix", "UnityLewis"})
        EXPECT_TRUE(makeTransport(model, gas)->hasMixDiffCoeffs()) << model;
    for (const char* model : {"Multi", "CK_Multi"})
        EXPECT_FALSE(makeTransport(model, gas)->hasMixDiffCoeffs()) << model;
    try {
        makeTransport("Multicomponent", gas);
        FAIL() << "unknown model accepted";
    } catch (const GasError& e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find("'Multicomponent'"), std::string::npos) << msg;
        EXPECT_NE(msg.find("\"UnityLewis\""), std::string::npos) << msg;
        EXPECT_NE(msg.find("\"mixture-averaged-CK\""), std::string::npos) << msg;
    }
}

TEST(GasTransport, SpeciesWithoutTransportDataIsNamed) {
    const std::string file = writeFixture(
        "gas_transport_missing.yaml",
        fixtureMechanism({{"A", "{Ar: 1}", monatomicThermo, argonTransport}, {"B", "{He: 1}", monatomicThermo, ""}},
                         "Ar, He"));
    IdealGasMix gas(file);
    try {
        makeTransport("Mix", gas);
        FAIL() << "missing transport data accepted";
    } catch (const GasError& e) {
        EXPECT_NE(std::string(e.what()).find("'B'"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).rfind(file + ": transport model 'Mix'", 0), 0u) << e.what();
    }
}

TEST(GasTransport, ConstructionLeavesTheGasStateAlone) {
    IdealGasMix gas(gri30);
    gas.setState_TPX(812.0, 3.0 * OneAtm, "CH4:1, O2:2, N2:7.5");
    const std::size_t K = gas.nSpecies();
    std::vector<double> before(K), after(K);
    gas.getMassFractions(before.data());
    // The CHEMKIN fits read heat capacities on their temperature grid.
    auto trans = makeTransport("CK_Multi", gas);
    gas.getMassFractions(after.data());
    EXPECT_EQ(gas.temperature(), 812.0);
    EXPECT_NEAR(gas.pressure(), 3.0 * OneAtm, 1e-9 * OneAtm);
    for (std::size_t k = 0; k < K; ++k) EXPECT_NEAR(after[k], before[k], 1e-15);
}

TEST(GasTransport, MixtureDiffusionHasThePureAndTraceLimits) {
    // A trace species in a pure bath diffuses with its binary coefficient; the
    // bath species itself keeps a finite coefficient.
    IdealGasMix gas(gri30);
    const std::size_t K = gas.nSpecies();
    auto trans = makeTransport("Mix", gas);
    std::vector<double> d(K), D(K * K);
    gas.setState_TPX(600.0, OneAtm, "N2:1");
    trans->getMixDiffCoeffs(d.data());
    trans->getBinaryDiffCoeffs(K, D.data());
    const std::size_t n2 = gas.speciesIndex("N2");
    for (std::size_t k = 0; k < K; ++k) {
        if (k == n2) continue;
        EXPECT_NEAR(d[k], D[k + n2 * K], 1e-9 * D[k + n2 * K]) << gas.speciesName(k);
    }
    EXPECT_TRUE(std::isfinite(d[n2]));
    EXPECT_GT(d[n2], 0.0);
}

TEST(GasTransport, TwoCopiesOfOneGasBehaveAsThatGas) {
    // Species A and B are one gas under two names, monatomic (argon) or with
    // rotational relaxation and internal energy (nitrogen). Any mixture of them must
    // have the pure gas's viscosity and conductivity, and no thermal diffusion.
    struct Case {
        const char* label;
        std::string thermo, transport, composition, elements;
    };
    const Case cases[] = {
        {"argon", monatomicThermo, argonTransport, "{Ar: 1}", "Ar"},
        {"nitrogen", nitrogenThermo, nitrogenTransport, "{N: 2}", "N"},
    };
    for (const Case& c : cases) {
        const std::string file = writeFixture(
            std::string("gas_transport_copies_") + c.label + ".yaml",
            fixtureMechanism({{"A", c.composition, c.thermo, c.transport}, {"B", c.composition, c.thermo, c.transport}},
                             c.elements));
        IdealGasMix gas(file);
        for (const char* model : {"Mix", "Multi"}) {
            auto trans = makeTransport(model, gas);
            for (double T : {300.0, 1500.0}) {
                gas.setState_TPX(T, OneAtm, "A:1");
                const double eta = trans->viscosity(), lambda = trans->thermalConductivity();
                gas.setState_TPX(T, OneAtm, "A:0.3, B:0.7");
                EXPECT_NEAR(trans->viscosity(), eta, 1e-10 * eta) << c.label << " " << model;
                EXPECT_NEAR(trans->thermalConductivity(), lambda, 1e-9 * lambda) << c.label << " " << model;
                double dt[2];
                trans->getThermalDiffCoeffs(dt);
                EXPECT_NEAR(dt[0], 0.0, 1e-14) << c.label << " " << model;
            }
        }
    }
    // For a monatomic gas Chapman-Enskog gives lambda = 15/4 (R/W) eta in this
    // approximation, by either route.
    const std::string file = writeFixture(
        "gas_transport_argon.yaml", fixtureMechanism({{"A", "{Ar: 1}", monatomicThermo, argonTransport}}, "Ar"));
    IdealGasMix gas(file);
    for (const char* model : {"Mix", "Multi"}) {
        auto trans = makeTransport(model, gas);
        gas.setState_TPX(900.0, OneAtm, "A:1");
        EXPECT_NEAR(trans->thermalConductivity(), 3.75 * GasConstant / gas.molecularWeight(0) * trans->viscosity(),
                    1e-3 * trans->thermalConductivity())
            << model;
    }
}

TEST(GasTransport, MonatomicBinaryConductivityHasTheChapmanEnskogClosedForm) {
    // Helium-argon: the first Chapman-Enskog approximation to the conductivity of a
    // binary mixture of monatomic gases in closed form, Hirschfelder, Curtiss & Bird,
    // Molecular Theory of Gases and Liquids (1954), eq. 8.2-36, with the pure-gas
    // conductivities lambda_i = 15/4 (R/W_i) eta_i and lambda_12 that of a gas of
    // molar mass 2 W1 W2/(W1 + W2) with the pair's potential. Helium's parameters are
    // those of the usual CHEMKIN transport database (10.2 K, 2.576 Angstrom).
    const std::string heliumTransport = "  transport: {model: gas, geometry: atom, well-depth: 10.2, diameter: 2.576}\n";
    const std::string file = writeFixture(
        "gas_transport_helium_argon.yaml",
        fixtureMechanism({{"HE", "{He: 1}", monatomicThermo, heliumTransport},
                          {"AR", "{Ar: 1}", monatomicThermo, argonTransport}},
                         "He, Ar"));
    IdealGasMix gas(file);
    auto multi = makeTransport("Multi", gas);
    const double M1 = gas.molecularWeight(0), M2 = gas.molecularWeight(1);
    const double eps1 = 10.2, eps2 = 136.5, sigma1 = 2.576e-10, sigma2 = 3.33e-10;
    const double kB = GasConstant / 6.02214076e26;
    // Pure-gas conductivity of molar mass W, well depth eps, diameter sigma.
    auto lambdaPure = [&](double W, double eps, double sigma, double T) {
        const double eta = 5.0 / 16.0 * std::sqrt(M_PI * W / 6.02214076e26 * kB * T) /
                           (M_PI * sigma * sigma * transport_detail::omega22(T / eps, 0.0));
        return 3.75 * GasConstant / W * eta;
    };
    for (double T : {300.0, 1000.0, 2500.0})
        for (double x1 : {0.2, 0.5, 0.8}) {
            const double l1 = lambdaPure(M1, eps1, sigma1, T), l2 = lambdaPure(M2, eps2, sigma2, T);
            const double eps12 = std::sqrt(eps1 * eps2), sigma12 = 0.5 * (sigma1 + sigma2);
            const double l12 = lambdaPure(2.0 * M1 * M2 / (M1 + M2), eps12, sigma12, T);
            const transport_detail::CollisionIntegrals c = transport_detail::collisionIntegrals(T / eps12, 0.0);
            const double A = c.astar, B = c.bstar, x2 = 1.0 - x1;
            const double massRatio = (M1 - M2) * (M1 - M2) / (M1 * M2), sumSq = (M1 + M2) * (M1 + M2) / (4.0 * M1 * M2);
            const double U1 = 4.0 / 15.0 * A - (2.4 * B + 1.0) / 12.0 * M1 / M2 + 0.5 * massRatio;
            const double U2 = 4.0 / 15.0 * A - (2.4 * B + 1.0) / 12.0 * M2 / M1 + 0.5 * massRatio;
            const double UY = 4.0 / 15.0 * A * sumSq * l12 * l12 / (l1 * l2) - (2.4 * B + 1.0) / 12.0 -
                              5.0 / (32.0 * A) * (2.4 * B - 5.0) * massRatio;
            const double UZ = 4.0 / 15.0 * A * (sumSq * (l12 / l1 + l12 / l2) - 1.0) - (2.4 * B + 1.0) / 12.0;
            const double X = x1 * x1 / l1 + 2 * x1 * x2 / l12 + x2 * x2 / l2;
            const double Y = x1 * x1 * U1 / l1 + 2 * x1 * x2 * UY / l12 + x2 * x2 * U2 / l2;
            const double Z = x1 * x1 * U1 + 2 * x1 * x2 * UZ + x2 * x2 * U2;
            const double closedForm = (1.0 + Z) / (X + Y);
            gas.setState_TPX(T, OneAtm, "HE:" + std::to_string(x1) + ", AR:" + std::to_string(x2));
            EXPECT_LT(relErr(multi->thermalConductivity(), closedForm), 1e-3) << "T = " << T << ", x_He = " << x1;
        }
}

TEST(GasTransport, MultiAndMixConductivitiesAgreeForARigidRotor) {
    // A pure linear molecule without vibrational heat capacity (cp = 7/2 R,
    // nitrogen's transport data): the L-matrix conductivity of the pure gas reduces
    // algebraically to the Mason-Monchick formula of the pure-species conductivity
    // (Mason & Monchick, J. Chem. Phys. 36 (1962) 1622), with rotational relaxation
    // by Parker's Z_rot(T), at every temperature; the two routes use different fitted
    // quantities (eta and the Mason-Monchick factors; D_kk and A*), consistent to 0.1 %.
    const std::string rigidThermo =
        "  thermo:\n    model: NASA7\n    temperature-ranges: [200.0, 1000.0, 6000.0]\n    data:\n"
        "    - [3.5, 0.0, 0.0, 0.0, 0.0, -1043.9, 3.0]\n    - [3.5, 0.0, 0.0, 0.0, 0.0, -1043.9, 3.0]\n";
    const std::string file = writeFixture("gas_transport_rigid_rotor.yaml",
                                          fixtureMechanism({{"A", "{N: 2}", rigidThermo, nitrogenTransport}}, "N"));
    IdealGasMix gas(file);
    auto multi = makeTransport("Multi", gas);
    auto mix = makeTransport("Mix", gas);
    for (double T : {250.0, 600.0, 1500.0, 4000.0}) {
        gas.setState_TPX(T, OneAtm, "A:1");
        EXPECT_LT(relErr(multi->thermalConductivity(), mix->thermalConductivity()), 2e-3) << "T = " << T;
    }
}

TEST(GasTransport, FrozenInternalEnergyConductsAsHirschfelderEucken) {
    // Nitrogen and hydrogen (gri30 data) whose rotation never relaxes (Z_rot = 1e6):
    // the internal energy then travels by diffusion alone, and the L-matrix's
    // internal-energy part is the Hirschfelder-Eucken sum (Hirschfelder, J. Chem.
    // Phys. 26 (1957) 282; Kee, Coltrin & Glarborg, Chemically Reacting Flow, ch. 12)
    //   lambda_int = sum_i (p/T) c_int,i X_i / sum_k (X_k / D_ik),
    // c_int,i = cp_i/R - 5/2 per molecule in units of k, D_ii the self-diffusion
    // coefficient. It is the difference between the gas and a copy whose species
    // carry no internal energy (cp = 5/2 R), which has the same translational part.
    const std::string hydrogenThermo =
        "  thermo:\n    model: NASA7\n    temperature-ranges: [200.0, 1000.0, 3500.0]\n    data:\n"
        "    - [2.34433112, 7.98052075e-03, -1.9478151e-05, 2.01572094e-08, -7.37611761e-12, -917.935173, 0.683010238]\n"
        "    - [3.3372792, -4.94024731e-05, 4.99456778e-07, -1.79566394e-10, 2.00255376e-14, -950.158922, -3.20502331]\n";
    const std::string frozenNitrogen =
        "  transport: {model: gas, geometry: linear, well-depth: 97.53, diameter: 3.621, polarizability: 1.76,"
        " rotational-relaxation: 1.0e6}\n";
    const std::string frozenHydrogen =
        "  transport: {model: gas, geometry: linear, well-depth: 38.0, diameter: 2.92, polarizability: 0.79,"
        " rotational-relaxation: 1.0e6}\n";
    IdealGasMix gas(writeFixture("gas_transport_frozen_rotors.yaml",
                                 fixtureMechanism({{"N2", "{N: 2}", nitrogenThermo, frozenNitrogen},
                                                   {"H2", "{H: 2}", hydrogenThermo, frozenHydrogen}},
                                                  "N, H")));
    // cp = 5/2 R over the same temperature ranges, so that both gases fit their
    // transport properties over the same interval.
    auto bareThermo = [](const char* ranges) {
        return std::string("  thermo:\n    model: NASA7\n    temperature-ranges: ") + ranges + "\n    data:\n" +
               "    - [2.5, 0.0, 0.0, 0.0, 0.0, -745.375, 4.366]\n    - [2.5, 0.0, 0.0, 0.0, 0.0, -745.375, 4.366]\n";
    };
    IdealGasMix bare(writeFixture(
        "gas_transport_frozen_atoms.yaml",
        fixtureMechanism({{"N2", "{N: 2}", bareThermo("[300.0, 1000.0, 5000.0]"), frozenNitrogen},
                          {"H2", "{H: 2}", bareThermo("[200.0, 1000.0, 3500.0]"), frozenHydrogen}},
                         "N, H")));
    auto multi = makeTransport("Multi", gas);
    auto multiBare = makeTransport("Multi", bare);
    for (double T : {400.0, 800.0, 2000.0})
        for (double xN2 : {0.1, 0.5, 0.9}) {
            const std::string X = "N2:" + std::to_string(xN2) + ", H2:" + std::to_string(1.0 - xN2);
            gas.setState_TPX(T, OneAtm, X);
            bare.setState_TPX(T, OneAtm, X);
            double x[2], cpR[2], D[4];
            gas.getMoleFractions(x);
            gas.getCp_R(cpR);
            multi->getBinaryDiffCoeffs(2, D);
            double hirschfelderEucken = 0.0;
            for (int i = 0; i < 2; ++i)
                hirschfelderEucken += OneAtm / T * (cpR[i] - 2.5) * x[i] / (x[0] / D[i] + x[1] / D[i + 2]);
            const double internal = multi->thermalConductivity() - multiBare->thermalConductivity();
            EXPECT_LT(relErr(internal, hirschfelderEucken), 1e-5) << "T = " << T << ", x_N2 = " << xN2;
        }
}

TEST(GasTransport, MulticomponentConductivityAgainstAnIndependentImplementation) {
    // H2:0.5/N2:0.5 (mole) at 800 K and one atmosphere, gri30 data. Reference: a
    // widely used open-source implementation of the same kinetic theory with the same
    // GRI-Mech 3.0 data, 0.153586 W/(m K). The present value, the first Chapman-Enskog
    // approximation to the conductivity proper (the energy blocks of the L-matrix;
    // Hirschfelder, Curtiss & Bird eq. 8.2-36 for atoms), lies 0.63 % below it; the
    // whole L-matrix, which adds the thermal-diffusion part (the conductivity at zero
    // diffusion forces), lies 0.64 % above. Neither the rotational relaxation (0.16 %
    // of lambda in all) nor the internal-energy diffusion (the Hirschfelder-Eucken
    // sum, above) nor B* (+0.5 % moves lambda +0.18 %) accounts for the difference.
    IdealGasMix gas(gri30);
    auto multi = makeTransport("Multi", gas);
    gas.setState_TPX(800.0, OneAtm, "H2:0.5, N2:0.5");
    EXPECT_LT(relErr(multi->thermalConductivity(), 0.153586), 8e-3);
}

TEST(GasTransport, QuasiIsotopicThermalDiffusionFollowsChapmanCowling) {
    // Two gases with one potential and masses differing by 0.3 per mille (argon and
    // argon with a little hydrogen). To first order in the mass difference
    // (Chapman & Cowling, The Mathematical Theory of Non-Uniform Gases, ch. 9):
    //   k_T = 15/2 (2A*+5)(6C*-5) / (A*(16A*-12B*+55)) (M1-M2)/(M1+M2) x1 x2,
    // with the thermal diffusion coefficient D_T1 = rho (W1 W2 / W^2) D12 k_T.
    const std::string file = writeFixture(
        "gas_transport_isotopes.yaml",
        fixtureMechanism({{"A", "{Ar: 1}", monatomicThermo, argonTransport},
                          {"B", "{Ar: 1, H: 0.01}", monatomicThermo, argonTransport}},
                         "Ar, H"));
    IdealGasMix gas(file);
    auto trans = makeTransport("Multi", gas);
    for (double T : {300.0, 1000.0}) {
        gas.setState_TPX(T, OneAtm, "A:0.3, B:0.7");
        double dt[2], D[4];
        trans->getThermalDiffCoeffs(dt);
        trans->getBinaryDiffCoeffs(2, D);
        EXPECT_NEAR(dt[0] + dt[1], 0.0, 1e-10 * std::fabs(dt[0]));
        const double W1 = gas.molecularWeight(0), W2 = gas.molecularWeight(1), W = gas.meanMolecularWeight();
        const double kT = dt[0] / (gas.density() * W1 * W2 / (W * W) * D[2]);
        const transport_detail::CollisionIntegrals c = transport_detail::collisionIntegrals(T / 136.5, 0.0);
        const double kTtheory = 7.5 * (2 * c.astar + 5) * (6 * c.cstar - 5) /
                                (c.astar * (16 * c.astar - 12 * c.bstar + 55)) * (W1 - W2) / (W1 + W2) * 0.3 * 0.7;
        EXPECT_LT(relErr(kT, kTtheory), 0.03) << "T = " << T;
    }
}

TEST(GasTransport, MulticomponentLimitsOfRealGases) {
    IdealGasMix gas(gri30);
    const std::size_t K = gas.nSpecies();
    auto multi = makeTransport("Multi", gas);
    auto mix = makeTransport("Mix", gas);
    // Pure polyatomic gases: the L-matrix conductivity and the pure-species
    // (Mason-Monchick) formula are two routes to the same quantity.
    for (const char* species : {"N2", "CO2", "CH4", "H2O"})
        for (double T : {300.0, 1500.0}) {
            gas.setState_TPX(T, OneAtm, std::string(species) + ":1");
            EXPECT_LT(relErr(multi->thermalConductivity(), mix->thermalConductivity()), 0.02)
                << species << " at " << T << " K";
        }
    // Light species move to hot regions: negative thermal diffusion coefficient
    // of H2 in N2, balanced by N2.
    gas.setState_TPX(300.0, OneAtm, "H2:0.5, N2:0.5");
    std::vector<double> dt(K);
    multi->getThermalDiffCoeffs(dt.data());
    EXPECT_LT(dt[gas.speciesIndex("H2")], 0.0);
    EXPECT_NEAR(dt[gas.speciesIndex("H2")], -dt[gas.speciesIndex("N2")], 1e-9 * std::fabs(dt[gas.speciesIndex("H2")]));
    // Multicomponent diffusion coefficients of a binary are the binary coefficient.
    std::vector<double> Dm(K * K), D(K * K);
    multi->getMultiDiffCoeffs(K, Dm.data());
    multi->getBinaryDiffCoeffs(K, D.data());
    const std::size_t h2 = gas.speciesIndex("H2"), n2 = gas.speciesIndex("N2");
    EXPECT_NEAR(Dm[h2 + n2 * K], D[h2 + n2 * K], 1e-6 * D[h2 + n2 * K]);
    EXPECT_EQ(Dm[h2 + h2 * K], 0.0);
}

}  // namespace
}  // namespace gaschem
