// Reaction kinetics of IdealGasMix: rate constants computed by hand from the
// published rate expressions, equilibrium constants from the Gibbs energies,
// conservation of mass and elements, and robustness at awkward states.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gaschem.h"
#include "../fixture_files.h"

using gaschem::GasConstant;
using gaschem::IdealGasMix;
using gaschem::OneAtm;

namespace {



const std::string kMech = std::string(DATA_DIR) + "/mechanisms/";
constexpr double kCalPerMol = 4.184 / 8.3144621;  // Ea in cal/mol -> Ea/R in K
constexpr double kAvogadro = 6.02214076e23;       // 1/mol

double arrhenius(double A, double b, double EaR, double T) { return A * std::pow(T, b) * std::exp(-EaR / T); }

// Troe (Gilbert, Luther & Troe, Ber. Bunsenges. Phys. Chem. 87 (1983) 169) broadening.
double troeF(double Pr, double Fcent) {
    const double logFc = std::log10(Fcent);
    const double c = -0.4 - 0.67 * logFc;
    const double n = 0.75 - 1.27 * logFc;
    const double f1 = (std::log10(Pr) + c) / (n - 0.14 * (std::log10(Pr) + c));
    return std::pow(10.0, logFc / (1.0 + f1 * f1));
}

std::size_t reactionIndex(const IdealGasMix& gas, const std::string& equation, int occurrence = 0) {
    for (std::size_t i = 0; i < gas.nReactions(); ++i) {
        if (gas.reactionString(i) == equation && occurrence-- == 0) return i;
    }
    ADD_FAILURE() << "no reaction '" << equation << "'";
    return 0;
}

double forwardRateConstant(const IdealGasMix& gas, std::size_t i) {
    std::vector<double> kf(gas.nReactions());
    gas.getFwdRateConstants(kf.data());
    return kf[i];
}

double concentration(const IdealGasMix& gas, const std::string& species) {
    std::vector<double> c(gas.nSpecies());
    gas.getConcentrations(c.data());
    return c[gas.speciesIndex(species)];
}

// H, O2, HO2 and N2 with constant heat capacities, for falloff reactions of
// H + O2 (+M) <=> HO2 (+M) that the tests append after "reactions:".
const std::string kHydroperoxylMechanism = R"(
units: {length: cm, quantity: mol, activation-energy: cal/mol}
phases:
- name: gas
  thermo: ideal-gas
  elements: [H, O, N]
  species: [H, O2, HO2, N2]
  kinetics: gas
species:
- name: H
  composition: {H: 1}
  thermo: {model: NASA7, temperature-ranges: [200.0, 3500.0], data: [[2.5, 0, 0, 0, 0, 25473.66, -0.446682853]]}
- name: O2
  composition: {O: 2}
  thermo: {model: NASA7, temperature-ranges: [200.0, 3500.0], data: [[3.5, 0, 0, 0, 0, -1063.9, 3.66]]}
- name: HO2
  composition: {H: 1, O: 2}
  thermo: {model: NASA7, temperature-ranges: [200.0, 3500.0], data: [[4.5, 0, 0, 0, 0, 264.0, 3.72]]}
- name: N2
  composition: {N: 2}
  thermo: {model: NASA7, temperature-ranges: [200.0, 3500.0], data: [[3.5, 0, 0, 0, 0, -1020.9, 3.95]]}
reactions:
)";

// Chebyshev polynomial T_n(x) = cos(n arccos x), |x| <= 1.
double chebyshevT(int n, double x) { return std::cos(n * std::acos(x)); }

// "CH2 + CH2 => ..." written as "2 CH2 => ...": repeated species merged in order.
std::string mergeRepeatedSpecies(const std::string& equation) {
    const bool reversible = equation.find(" <=> ") != std::string::npos;
    const std::string arrow = reversible ? " <=> " : " => ";
    const std::size_t at = equation.find(arrow);
    auto side = [](const std::string& text) {
        std::vector<std::pair<std::string, double>> terms;
        std::stringstream in(text);
        std::string term;
        while (std::getline(in, term, '+')) {
            std::stringstream words(term);
            std::string first, second;
            words >> first >> second;
            const bool counted = !second.empty();
            const std::string name = counted ? second : first;
            const double nu = counted ? std::stod(first) : 1.0;
            bool merged = false;
            for (auto& t : terms) {
                if (t.first == name) {
                    t.second += nu;
                    merged = true;
                }
            }
            if (!merged) terms.emplace_back(name, nu);
        }
        std::string out;
        for (const auto& [name, nu] : terms) {
            std::ostringstream coeff;
            coeff << nu;
            out += (out.empty() ? "" : " + ") + (nu == 1.0 ? "" : coeff.str() + " ") + name;
        }
        return out;
    };
    if (equation.find("(+") != std::string::npos) return equation;
    return side(equation.substr(0, at)) + arrow + side(equation.substr(at + arrow.size()));
}


}  // namespace

TEST(GasKinetics, ElementaryAndThreeBodyRateConstantsByHand) {
    IdealGasMix gas(kMech + "gri30/gri30.yaml");
    const double T = 1500.0, P = 2.0 * OneAtm;
    gas.setState_TPX(T, P, "O2:0.2, N2:0.5, H2O:0.15, AR:0.05, H2:0.1");
    // O + H2 <=> H + OH: A = 3.87e4 cm^3/(mol s) = 38.7 m^3/(kmol s), b = 2.7, Ea = 6260 cal/mol.
    EXPECT_NEAR(forwardRateConstant(gas, reactionIndex(gas, "O + H2 <=> H + OH")),
                arrhenius(38.7, 2.7, 6260.0 * kCalPerMol, T), 1e-12 * arrhenius(38.7, 2.7, 6260.0 * kCalPerMol, T));
    // 2 O + M <=> O2 + M: A = 1.2e17 cm^6/(mol^2 s) = 1.2e11 m^6/(kmol^2 s), b = -1;
    // efficiencies H2 2.4, H2O 15.4, AR 0.83, others 1. The rate constant includes [M].
    const double ctot = P / (GasConstant * T);
    const double M = ctot * (0.2 + 0.5 + 15.4 * 0.15 + 0.83 * 0.05 + 2.4 * 0.1);
    const double expected = arrhenius(1.2e11, -1.0, 0.0, T) * M;
    EXPECT_NEAR(forwardRateConstant(gas, reactionIndex(gas, "2 O + M <=> O2 + M")), expected, 1e-12 * expected);
}

TEST(GasKinetics, TroeFalloffRateConstantByHand) {
    IdealGasMix gas(kMech + "gri30/gri30.yaml");
    for (const double T : {600.0, 1500.0, 2500.0}) {
        for (const double P : {0.01 * OneAtm, OneAtm, 100.0 * OneAtm}) {
            SCOPED_TRACE("T " + std::to_string(T) + " P " + std::to_string(P));
            gas.setState_TPX(T, P, "N2:0.6, H2O:0.2, AR:0.1, H2:0.1");
            // H + CH3 (+M) <=> CH4 (+M): low 2.62e33 cm^6/(mol^2 s), b -4.76, Ea 2440 cal/mol;
            // high 1.39e16 cm^3/(mol s), b -0.534, Ea 536 cal/mol; Troe 0.783, 74, 2941, 6964;
            // efficiencies H2 2, H2O 6, AR 0.7.
            const double k0 = arrhenius(2.62e33 * 1e-6, -4.76, 2440.0 * kCalPerMol, T);
            const double kinf = arrhenius(1.39e16 * 1e-3, -0.534, 536.0 * kCalPerMol, T);
            const double M = P / (GasConstant * T) * (0.6 + 6.0 * 0.2 + 0.7 * 0.1 + 2.0 * 0.1);
            const double Pr = k0 * M / kinf;
            const double Fcent = (1 - 0.783) * std::exp(-T / 74.0) + 0.783 * std::exp(-T / 2941.0) + std::exp(-6964.0 / T);
            const double expected = kinf * Pr / (1 + Pr) * troeF(Pr, Fcent);
            EXPECT_NEAR(forwardRateConstant(gas, reactionIndex(gas, "H + CH3 (+M) <=> CH4 (+M)")), expected, 1e-10 * expected);
        }
    }
}

TEST(GasKinetics, SriAndChemicallyActivatedRateConstantsByHand) {
    {
        IdealGasMix gas(kMech + "cantera-test/sri-falloff.yaml");
        const double T = 1100.0, P = 3.0 * OneAtm;
        gas.setState_TPX(T, P, "R2:0.3, H:0.2, R1A:0.3, P1:0.2");
        // H + R2 (+M) <=> P2A + P2B (+M), SI kmol units: high 4e15, b -0.5, Ea 100 cal/mol;
        // low 7e20, b -1; efficiencies P1 0.4, R1A 0, R3 3; SRI a 1.1, b 700, c 1234, d 56, e 0.7
        // (Stewart, Larson & Golden, Combust. Flame 75 (1989) 25).
        const double kinf = arrhenius(4e15, -0.5, 100.0 * kCalPerMol, T);
        const double k0 = arrhenius(7e20, -1.0, 0.0, T);
        const double M = P / (GasConstant * T) * (0.3 + 0.2 + 0.0 * 0.3 + 0.4 * 0.2);
        const double Pr = k0 * M / kinf;
        const double X = 1.0 / (1.0 + std::pow(std::log10(Pr), 2));
        const double F = 56.0 * std::pow(1.1 * std::exp(-700.0 / T) + std::exp(-T / 1234.0), X) * std::pow(T, 0.7);
        const double expected = kinf * Pr / (1 + Pr) * F;
        EXPECT_NEAR(forwardRateConstant(gas, reactionIndex(gas, "H + R2 (+M) <=> P2A + P2B (+M)")), expected, 1e-10 * expected);
    }
    {
        IdealGasMix gas(kMech + "cantera-test/chemically-activated-reaction.yaml");
        const double T = 900.0, P = 0.5 * OneAtm;
        gas.setState_TPX(T, P, "ch3:0.3, oh:0.3, n2:0.4");
        // ch3 + oh (+M) <=> ch2o + h2 (+M): low 282.320078, b 1.46878, Ea -3270.56495 cal/mol;
        // high 5.88e-14, b 6.721, Ea -3022.227 cal/mol; Troe 1.671, 434.782, 2934.21, 3919.
        // k = k0 F / (1 + Pr), Pr = k0 [M] / kinf.
        const double k0 = arrhenius(282.320078, 1.46878, -3270.56495 * kCalPerMol, T);
        const double kinf = arrhenius(5.88e-14, 6.721, -3022.227 * kCalPerMol, T);
        const double Pr = k0 * (P / (GasConstant * T)) / kinf;
        const double Fcent = (1 - 1.671) * std::exp(-T / 434.782) + 1.671 * std::exp(-T / 2934.21) + std::exp(-3919.0 / T);
        const double expected = k0 / (1 + Pr) * troeF(Pr, Fcent);
        EXPECT_NEAR(forwardRateConstant(gas, 0), expected, 1e-10 * expected);
    }
}

TEST(GasKinetics, PressureDependentArrheniusAndChebyshevByHand) {
    IdealGasMix gas(kMech + "cantera-test/pdep-test.yaml");
    const double T = 1000.0;
    auto kAt = [&](double P, const std::string& equation) {
        gas.setState_TPX(T, P, "H:1, R1A:1, R1B:1");
        return forwardRateConstant(gas, reactionIndex(gas, equation));
    };
    // R1A + R1B <=> P1 + H (cm, mol, cal/mol): 0.01 atm: 1.2124e16, -0.5779, 10872.7;
    // 1 atm: 4.9108e31, -4.8507, 24772.8. At 0.1 atm, halfway in ln P: ln k is the mean.
    const double k1 = arrhenius(1.2124e16 * 1e-3, -0.5779, 1.08727e4 * kCalPerMol, T);
    const double k2 = arrhenius(4.9108e31 * 1e-3, -4.8507, 2.47728e4 * kCalPerMol, T);
    EXPECT_NEAR(kAt(0.1 * OneAtm, "R1A + R1B <=> P1 + H"), std::sqrt(k1 * k2), 1e-10 * std::sqrt(k1 * k2));
    EXPECT_NEAR(kAt(0.001 * OneAtm, "R1A + R1B <=> P1 + H"), k1, 1e-12 * k1);  // below the table
    // H + R2 <=> P2A + P2B: two rates at 1 atm are summed.
    const double kSum = arrhenius(1.26e20 * 1e-3, -1.83, 1.5003e4 * kCalPerMol, T) +
                        arrhenius(1.23e4 * 1e-3, 2.68, 6335.0 * kCalPerMol, T);
    EXPECT_NEAR(kAt(OneAtm, "H + R2 <=> P2A + P2B"), kSum, 1e-12 * kSum);
    // H + R4 <=> H + P4: one rate in cm^3/(molec s), independent of pressure.
    const double k4 = arrhenius(2.889338e-17 * 1e-6 * kAvogadro * 1e3, 1.98, 4521.0 * kCalPerMol, T);
    EXPECT_NEAR(kAt(0.2 * OneAtm, "H + R4 <=> H + P4"), k4, 1e-10 * k4);
    EXPECT_NEAR(kAt(50.0 * OneAtm, "H + R4 <=> H + P4"), k4, 1e-10 * k4);

    // Chebyshev (R5 + H <=> P5A + P5B): 300-2000 K, 0.01-100 bar, log10 k in cm^3/(mol s).
    const double a[4][4] = {{8.2883, -1.1397, -0.12059, 0.016034},
                            {1.9764, 1.0037, 7.2865e-03, -0.030432},
                            {0.3177, 0.26889, 0.094806, -7.6385e-03},
                            {-0.031285, -0.039412, 0.044375, 0.014458}};
    const double P = 3.0 * OneAtm;
    const double Tr = (2.0 / T - 1.0 / 300.0 - 1.0 / 2000.0) / (1.0 / 2000.0 - 1.0 / 300.0);
    const double Pred = (2.0 * std::log10(P) - std::log10(1e3) - std::log10(1e7)) / (std::log10(1e7) - std::log10(1e3));
    double log10k = 0.0;
    for (int t = 0; t < 4; ++t) {
        for (int p = 0; p < 4; ++p) log10k += a[t][p] * chebyshevT(t, Tr) * chebyshevT(p, Pred);
    }
    const double k5 = std::pow(10.0, log10k) * 1e-3;
    EXPECT_NEAR(kAt(P, "R5 + H <=> P5A + P5B"), k5, 1e-10 * k5);
    // The same data with local units {quantity: molec}: larger by Avogadro's number.
    EXPECT_NEAR(kAt(P, "R7 + H <=> P7A + P7B"), k5 * kAvogadro, 1e-10 * k5 * kAvogadro);
}

TEST(GasKinetics, TroeLimitsWithZeroOrExtremeTemperatures) {
    // T*** = 0 (as in H + O2 (+M) of krnara158) must switch its term off, and the
    // extreme values 1e-30 / 1e30 / 1e10 must underflow cleanly; both give Fcent = 0.5.
    const std::string path = writeFixture("gas_kinetics_troe.yaml", kHydroperoxylMechanism + R"(
- equation: H + O2 (+M) <=> HO2 (+M)
  type: falloff
  low-P-rate-constant: {A: 6.33e+19, b: -1.4, Ea: 0.0}
  high-P-rate-constant: {A: 5.12e+12, b: 0.44, Ea: 0.0}
  Troe: {A: 0.5, T3: 0.0, T1: 1.0e+10}
  duplicate: true
- equation: H + O2 (+M) <=> HO2 (+M)
  type: falloff
  low-P-rate-constant: {A: 6.33e+19, b: -1.4, Ea: 0.0}
  high-P-rate-constant: {A: 5.12e+12, b: 0.44, Ea: 0.0}
  Troe: {A: 0.5, T3: 1.0e-30, T1: 1.0e+30, T2: 1.0e+10}
  duplicate: true
)");
    IdealGasMix gas(path);
    std::vector<double> kf(2), w(4);
    for (const double T : {250.0, 1000.0, 3400.0}) {
        SCOPED_TRACE(T);
        gas.setState_TPX(T, OneAtm, "H:0.1, O2:0.2, N2:0.7");
        gas.getFwdRateConstants(kf.data());
        const double k0 = arrhenius(6.33e19 * 1e-6, -1.4, 0.0, T);
        const double kinf = arrhenius(5.12e12 * 1e-3, 0.44, 0.0, T);
        const double Pr = k0 * OneAtm / (GasConstant * T) / kinf;
        const double kA = kinf * Pr / (1 + Pr) * troeF(Pr, 0.5 * std::exp(-T / 1e10));
        const double kB = kinf * Pr / (1 + Pr) * troeF(Pr, 0.5);
        EXPECT_NEAR(kf[0], kA, 1e-10 * kA);
        EXPECT_NEAR(kf[1], kB, 1e-10 * kB);
        gas.getNetProductionRates(w.data());
        for (double x : w) EXPECT_TRUE(std::isfinite(x));
    }
}

// Every falloff form side by side in one mechanism, so that the Troe reactions (more
// than one vector's width of them, among reactions of the other forms) are evaluated
// together: each rate constant against the textbook formula, over temperature and
// pressure. Lindemann F = 1; Troe (Gilbert, Luther & Troe 1983) with three and four
// parameters; SRI (Stewart, Larson & Golden, Combust. Flame 75 (1989) 25)
// F = d (a exp(-b/T) + exp(-T/c))^X T^e, X = 1/(1 + log10^2 Pr).
TEST(GasKinetics, EveryFalloffFormMatchesItsFormulaAmongOthers) {
    struct Case {
        bool activated;           // chemically activated: k = k0 F/(1 + Pr), else kinf Pr/(1 + Pr) F
        double lowA, lowB, lowEa;   // cm, mol, cal/mol
        double highA, highB, highEa;
        std::string form;         // "" Lindemann, "Troe", "SRI"
        std::vector<double> params;
        double effN2;             // third-body efficiency of N2 (others 1)
    };
    const std::vector<Case> cases = {
        {false, 6.33e19, -1.4, 0.0, 5.12e12, 0.44, 0.0, "", {}, 1.0},
        {false, 3.5e16, -0.41, -1116.0, 7.4e13, -0.37, 0.0, "Troe", {0.7346, 94.0, 1756.0, 5182.0}, 0.7},
        {false, 6.33e19, -1.4, 0.0, 5.12e12, 0.44, 0.0, "Troe", {0.5, 1e-30, 1e30}, 1.0},
        {false, 2.62e20, -1.76, 0.0, 4.65e12, 0.44, 0.0, "SRI", {0.54, 201.0, 1024.0}, 1.0},
        {false, 2.6e19, -1.2, 500.0, 1.39e13, 0.2, 300.0, "Troe", {0.783, 74.0, 2941.0, 6964.0}, 1.0},
        {true, 282.320078, 1.46878, -3270.56495, 5.88e-14, 6.721, -3022.227, "Troe", {1.671, 434.782, 2934.21, 3919.0}, 1.0},
        {false, 7.0e20, -1.0, 0.0, 4.0e15, -0.5, 100.0, "SRI", {1.1, 700.0, 1234.0, 56.0, 0.7}, 0.4},
        {false, 1.1e19, -1.0, 0.0, 2.0e13, 0.0, 0.0, "Troe", {0.6, 100.0, 90000.0}, 1.0},
        {false, 4.0e18, -0.8, 0.0, 8.0e12, 0.1, 0.0, "Troe", {0.45, 1e-30, 1e30, 1.0e10}, 1.0},
        {false, 9.0e19, -1.5, 200.0, 3.0e12, 0.5, 0.0, "Troe", {0.25, 300.0, 2500.0, 4000.0}, 2.5},
    };
    std::string yaml = kHydroperoxylMechanism;
    const char* troeNames[] = {"A", "T3", "T1", "T2"};
    const char* sriNames[] = {"A", "B", "C", "D", "E"};
    for (const Case& c : cases) {
        std::ostringstream r;
        r << std::setprecision(17);
        r << "- equation: " << (c.activated ? "H + HO2 (+M) <=> O2 + 2 H (+M)" : "H + O2 (+M) <=> HO2 (+M)") << "\n"
          << "  type: " << (c.activated ? "chemically-activated" : "falloff") << "\n"
          << "  low-P-rate-constant: {A: " << c.lowA << ", b: " << c.lowB << ", Ea: " << c.lowEa << "}\n"
          << "  high-P-rate-constant: {A: " << c.highA << ", b: " << c.highB << ", Ea: " << c.highEa << "}\n";
        if (!c.form.empty()) {
            r << "  " << c.form << ": {";
            for (std::size_t j = 0; j < c.params.size(); ++j)
                r << (j ? ", " : "") << (c.form == "Troe" ? troeNames[j] : sriNames[j]) << ": " << c.params[j];
            r << "}\n";
        }
        if (c.effN2 != 1.0) r << "  efficiencies: {N2: " << c.effN2 << "}\n";
        r << "  duplicate: true\n";
        yaml += r.str();
    }
    IdealGasMix gas(writeFixture("gas_kinetics_falloff_forms.yaml", yaml));
    ASSERT_EQ(gas.nReactions(), cases.size());
    std::vector<double> kf(cases.size());
    const double XN2 = 0.65;
    for (const double T : {300.0, 700.0, 1200.0, 2000.0, 3000.0}) {
        for (const double P : {0.01 * OneAtm, OneAtm, 20.0 * OneAtm, 1000.0 * OneAtm}) {
            SCOPED_TRACE("T " + std::to_string(T) + " P " + std::to_string(P));
            gas.setState_TPX(T, P, "H:0.1, O2:0.2, HO2:0.05, N2:0.65");
            gas.getFwdRateConstants(kf.data());
            for (std::size_t i = 0; i < cases.size(); ++i) {
                const Case& c = cases[i];
                // SI kmol: k0 of order 3 (2 when activated), kinf one order less.
                const double k0 = arrhenius(c.lowA * (c.activated ? 1e-3 : 1e-6), c.lowB, c.lowEa * kCalPerMol, T);
                const double kinf = arrhenius(c.highA * (c.activated ? 1.0 : 1e-3), c.highB, c.highEa * kCalPerMol, T);
                const double M = P / (GasConstant * T) * (1.0 - XN2 + c.effN2 * XN2);
                const double Pr = k0 * M / kinf;
                double F = 1.0;
                const auto& p = c.params;
                if (c.form == "Troe") {
                    const double Fcent = (1 - p[0]) * std::exp(-T / p[1]) + p[0] * std::exp(-T / p[2]) +
                                         (p.size() > 3 ? std::exp(-p[3] / T) : 0.0);
                    F = troeF(Pr, Fcent);
                } else if (c.form == "SRI") {
                    const double X = 1.0 / (1.0 + std::pow(std::log10(Pr), 2));
                    F = std::pow(p[0] * std::exp(-p[1] / T) + std::exp(-T / p[2]), X) *
                        (p.size() > 3 ? p[3] * std::pow(T, p[4]) : 1.0);
                }
                const double expected = c.activated ? k0 / (1 + Pr) * F : kinf * Pr / (1 + Pr) * F;
                EXPECT_NEAR(kf[i], expected, 1e-12 * expected) << "reaction " << i << " " << c.form;
            }
        }
    }
}

TEST(GasKinetics, ReverseRatesFollowFromEquilibriumConstants) {
    for (const char* file : {"gri30/gri30.yaml", "krnara158/mechanism.yaml", "cantera-test/pdep-test.yaml"}) {
        SCOPED_TRACE(file);
        IdealGasMix gas(kMech + file);
        const std::size_t n = gas.nSpecies(), nr = gas.nReactions();
        std::vector<double> X(n, 1.0), g(n), kf(nr), kr(nr), Kc(nr), qr(nr);
        const double T = 1700.0;
        gas.setState_TPX(T, 1.5 * OneAtm, X.data());
        gas.getGibbs_RT(g.data());
        gas.getFwdRateConstants(kf.data());
        gas.getRevRateConstants(kr.data());
        gas.getEquilibriumConstants(Kc.data());
        gas.getRevRatesOfProgress(qr.data());
        std::size_t checked = 0;
        for (std::size_t i = 0; i < nr; ++i) {
            // Kc = exp(-sum nu_k g_k/RT) (P0/RT)^(sum nu_k), P0 one atmosphere.
            double dg = 0.0, dnu = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                const double nu = gas.productStoichCoeff(k, i) - gas.reactantStoichCoeff(k, i);
                dg += nu * g[k];
                dnu += nu;
            }
            const double KcRef = std::exp(-dg) * std::pow(OneAtm / (GasConstant * T), dnu);
            EXPECT_NEAR(Kc[i], KcRef, 1e-9 * KcRef) << gas.reactionString(i);
            if (!gas.isReversible(i)) {
                EXPECT_EQ(kr[i], 0.0) << gas.reactionString(i);
                EXPECT_EQ(qr[i], 0.0) << gas.reactionString(i);
                continue;
            }
            ASSERT_GT(kr[i], 0.0) << gas.reactionString(i);
            EXPECT_NEAR(kf[i] / kr[i], KcRef, 1e-9 * KcRef) << gas.reactionString(i);
            ++checked;
        }
        EXPECT_GT(checked, 0u);
    }
}

// kf/kr = Kc over the whole temperature range, in logarithms, so that constants far
// beyond the double range can be compared. At 300 K the species' exp(g/RT) of
// krnara158 reach exp(319) (C8H2), so that a product of four of them leaves the
// double range and 1/Kc has to be assembled from mantissas and binary exponents;
// from about 600 K up the plain values do. Reactions whose 1/Kc is capped at
// exp(690), or whose rate constants under- or overflow, are left out.
TEST(GasKinetics, ReverseRateConstantsFollowKcAtLowAndHighTemperatures) {
    for (const char* file : {"gri30/gri30.yaml", "krnara158/mechanism.yaml", "cantera-test/pdep-test.yaml"}) {
        IdealGasMix gas(kMech + file);
        const std::size_t n = gas.nSpecies(), nr = gas.nReactions();
        std::vector<double> X(n, 1.0), g(n), kf(nr), kr(nr);
        for (double T : {300.0, 450.0, 800.0, 1700.0, 3000.0}) {
            SCOPED_TRACE(std::string(file) + " at " + std::to_string(T) + " K");
            gas.setState_TPX(T, 2.0 * OneAtm, X.data());
            gas.getGibbs_RT(g.data());
            gas.getFwdRateConstants(kf.data());
            gas.getRevRateConstants(kr.data());
            std::size_t checked = 0;
            for (std::size_t i = 0; i < nr; ++i) {
                if (!gas.isReversible(i)) continue;
                // ln Kc = -sum nu_k g_k/RT + (sum nu_k) ln(P0/RT), P0 one atmosphere.
                double dg = 0.0, dnu = 0.0;
                for (std::size_t k = 0; k < n; ++k) {
                    const double nu = gas.productStoichCoeff(k, i) - gas.reactantStoichCoeff(k, i);
                    dg += nu * g[k];
                    dnu += nu;
                }
                const double lnKc = -dg + dnu * std::log(OneAtm / (GasConstant * T));
                const bool representable = kf[i] > 1e-280 && kr[i] > 1e-280 && kf[i] < 1e280 && kr[i] < 1e280;
                if (std::fabs(lnKc) > 680.0 || !representable) continue;
                EXPECT_NEAR(std::log(kf[i]) - std::log(kr[i]), lnKc, 1e-9 * std::max(1.0, std::fabs(lnKc)))
                    << gas.reactionString(i);
                ++checked;
            }
            EXPECT_GT(checked, nr / 2);
        }
    }
}

TEST(GasKinetics, ExplicitReverseRateIsUsedAsGiven) {
    // R1A+R1B <=> P1+H with REV/3.9e12 1.0 6500/ (cm, mol, cal/mol); the three-body
    // reaction's reverse rate is multiplied by [M] as its forward rate is.
    IdealGasMix gas(kMech + "cantera-test/explicit-reverse-rate.inp", "", kMech + "cantera-test/dummy-thermo.dat");
    const double T = 1200.0, P = OneAtm;
    gas.setState_TPX(T, P, "R1A:0.3, R1B:0.3, P1:0.2, H:0.2");
    std::vector<double> kr(gas.nReactions());
    gas.getRevRateConstants(kr.data());
    const double krElementary = arrhenius(3.9e12 * 1e-3, 1.0, 6500.0 * kCalPerMol, T);
    EXPECT_NEAR(kr[reactionIndex(gas, "R1A + R1B <=> P1 + H")], krElementary, 1e-12 * krElementary);
    const double krThreeBody = arrhenius(3.9e12 * 1e-6, 1.0, 6500.0 * kCalPerMol, T) * P / (GasConstant * T);
    EXPECT_NEAR(kr[reactionIndex(gas, "R1A + R1B + M <=> P1 + H + M")], krThreeBody, 1e-12 * krThreeBody);
    EXPECT_EQ(kr[reactionIndex(gas, "R3 + H <=> P3A + P3B")], 0.0);
}

TEST(GasKinetics, ProductionRatesConserveMassAndElements) {
    for (const char* file : {"gri30/gri30.yaml", "krnara158/mechanism.yaml", "cantera-test/pdep-test.yaml"}) {
        SCOPED_TRACE(file);
        IdealGasMix gas(kMech + file);
        const std::size_t n = gas.nSpecies(), nr = gas.nReactions();
        std::vector<double> X(n), w(n), cr(n), de(n), qf(nr), qr(nr), q(nr);
        for (std::size_t k = 0; k < n; ++k) X[k] = 1.0 + 0.01 * static_cast<double>(k % 7);
        gas.setState_TPX(1800.0, 2.0 * OneAtm, X.data());
        gas.getNetProductionRates(w.data());
        gas.getCreationRates(cr.data());
        gas.getDestructionRates(de.data());
        gas.getFwdRatesOfProgress(qf.data());
        gas.getRevRatesOfProgress(qr.data());
        gas.getNetRatesOfProgress(q.data());
        double massSum = 0.0, massScale = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            massSum += gas.molecularWeight(k) * w[k];
            massScale += gas.molecularWeight(k) * (cr[k] + de[k]);
            EXPECT_NEAR(cr[k] - de[k], w[k], 1e-9 * (cr[k] + de[k]));
        }
        EXPECT_NEAR(massSum, 0.0, 1e-12 * massScale);
        for (std::size_t m = 0; m < gas.nElements(); ++m) {
            double sum = 0.0, scale = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                sum += gas.nAtoms(k, m) * w[k];
                scale += gas.nAtoms(k, m) * (cr[k] + de[k]);
            }
            EXPECT_NEAR(sum, 0.0, 1e-12 * scale) << gas.elementName(m);
        }
        for (std::size_t i = 0; i < nr; ++i) EXPECT_DOUBLE_EQ(q[i], qf[i] - qr[i]);
    }
}

TEST(GasKinetics, NegativeConcentrationsGiveFiniteRatesSignedByOrder) {
    IdealGasMix gas(kMech + "cantera-test/frac.yaml");
    const std::size_t n = gas.nSpecies();
    auto index = [&](const char* s) { return gas.speciesIndex(s); };
    std::vector<double> Y(n, 0.0), qf(3), w(n);
    Y[index("H2")] = 0.2;
    Y[index("O2")] = 0.5;
    Y[index("OH")] = 0.1;
    Y[index("H2O")] = 0.2;
    gas.setState_TPY(1000.0, OneAtm, Y.data());
    gas.getFwdRatesOfProgress(qf.data());
    // 0.7 H2 + 0.6 OH + 0.2 O2 => H2O with orders H2 0.8, O2 1, OH 2; A = 3.981072e4 (SI kmol).
    const double expected = 3.981072e4 * std::pow(concentration(gas, "H2"), 0.8) * concentration(gas, "O2") *
                            std::pow(concentration(gas, "OH"), 2.0);
    EXPECT_NEAR(qf[1], expected, 1e-12 * expected);
    // H2 + 0.5 O2 => H2O with O2 order -0.25.
    const double expected3 = 3.981072 * concentration(gas, "H2") * std::pow(concentration(gas, "O2"), -0.25);
    EXPECT_NEAR(qf[2], expected3, 1e-12 * expected3);

    // A negative H2 or O2 mass fraction, as an integrator may produce, gives finite rates
    // everywhere. Positive orders, integer or fractional, keep the sign (mass action);
    // a negative order gives zero. H2 enters reaction 2 with order 0.8 and reaction 3
    // with order 1; O2 enters reaction 2 with order 1 and reaction 3 with order -0.25.
    struct NegativeCase {
        const char* species;
        int signOfReaction2, signOfReaction3;
    };
    auto sign = [](double x) { return (x > 0.0) - (x < 0.0); };
    for (const NegativeCase& c : {NegativeCase{"H2", -1, -1}, NegativeCase{"O2", -1, 0}}) {
        SCOPED_TRACE(c.species);
        std::vector<double> Yn = Y;
        Yn[index(c.species)] = -1e-12;
        gas.setTemperature(1000.0);
        gas.setMassFractions_NoNorm(Yn.data());
        gas.setPressure(OneAtm);
        gas.getFwdRatesOfProgress(qf.data());
        gas.getNetProductionRates(w.data());
        for (double q : qf) EXPECT_TRUE(std::isfinite(q));
        for (double x : w) EXPECT_TRUE(std::isfinite(x));
        EXPECT_EQ(sign(qf[1]), c.signOfReaction2);
        EXPECT_EQ(sign(qf[2]), c.signOfReaction3);
    }

    IdealGasMix neg(kMech + "cantera-test/negative-order.yaml");
    std::vector<double> Yneg(neg.nSpecies(), 0.2);
    Yneg[neg.speciesIndex("R1B")] = -1e-10;
    Yneg[neg.speciesIndex("P1")] = 0.0;
    neg.setTemperature(900.0);
    neg.setMassFractions_NoNorm(Yneg.data());
    neg.setPressure(OneAtm);
    std::vector<double> q(neg.nReactions()), wn(neg.nSpecies());
    neg.getFwdRatesOfProgress(q.data());
    neg.getNetProductionRates(wn.data());
    for (double x : q) EXPECT_TRUE(std::isfinite(x));
    for (double x : wn) EXPECT_TRUE(std::isfinite(x));
    EXPECT_EQ(q[0], 0.0);  // R1B order -0.5 at a negative concentration
}

// A fractional order below one has an infinite slope at zero concentration, and a
// factor cut to zero for negative concentrations has a kink there: either stalls
// implicit integrators wherever the species is at trace level. Below 1e-6 kmol/m^3 the
// factor is rounded off, and below zero it goes on along its slope at zero: it must
// equal c^order above the floor, be continuous with it at the floor, be increasing and
// concave (so that Newton's method cannot oscillate about a root), and pass through
// zero with one slope from both sides.
TEST(GasKinetics, FractionalOrderFactorIsSmoothAtTraceConcentrations) {
    IdealGasMix gas(kMech + "cantera-test/frac.yaml");
    const std::size_t n = gas.nSpecies();
    std::vector<double> qf(3);
    const double floorConc = 1e-6, order = 0.8;  // H2 order of reaction 2 (frac.yaml)
    // The H2 factor of 0.7 H2 + 0.6 OH + 0.2 O2 => H2O at a given H2 concentration.
    auto h2Factor = [&](double cH2, double& c) {
        std::vector<double> Y(n, 0.0);
        Y[gas.speciesIndex("O2")] = 0.5;
        Y[gas.speciesIndex("OH")] = 0.1;
        Y[gas.speciesIndex("H2O")] = 0.4;
        gas.setState_TPY(1000.0, OneAtm, Y.data());
        Y[gas.speciesIndex("H2")] = cH2 * gas.molecularWeight(gas.speciesIndex("H2")) / gas.density();
        gas.setMassFractions_NoNorm(Y.data());
        gas.getFwdRatesOfProgress(qf.data());
        c = concentration(gas, "H2");
        return qf[1] / (3.981072e4 * concentration(gas, "O2") * std::pow(concentration(gas, "OH"), 2.0));
    };
    double c = 0.0;
    const double above = h2Factor(1e3 * floorConc, c);
    EXPECT_NEAR(above, std::pow(c, order), 1e-12 * std::pow(c, order));
    const double below = h2Factor(floorConc * (1.0 - 1e-9), c);
    EXPECT_NEAR(below, std::pow(c, order), 1e-6 * std::pow(c, order));
    // One slope through zero: the secants over [-d, 0] and [0, d] agree.
    const double d = 1e-4 * floorConc;
    double cLeft = 0.0, cZero = 0.0, cRight = 0.0;
    const double fLeft = h2Factor(-d, cLeft), fZero = h2Factor(0.0, cZero), fRight = h2Factor(d, cRight);
    const double slopeLeft = (fZero - fLeft) / (cZero - cLeft), slopeRight = (fRight - fZero) / (cRight - cZero);
    EXPECT_EQ(fZero, 0.0);
    EXPECT_GT(slopeLeft, 0.0);
    EXPECT_NEAR(slopeRight, slopeLeft, 1e-3 * slopeLeft);
    // Below zero, the straight line of that slope, far beyond the floor too.
    double cFar = 0.0;
    const double fFar = h2Factor(-5.0 * floorConc, cFar);
    EXPECT_NEAR(fFar, slopeLeft * cFar, 1e-6 * std::fabs(fFar));
    // Increasing and concave from -2 to 2 floors: the secant slopes never grow.
    double cPrev = 0.0, fPrev = h2Factor(-2.0 * floorConc, cPrev);
    double previousSlope = std::numeric_limits<double>::infinity();
    for (int i = -39; i <= 40; ++i) {
        double ci = 0.0;
        const double f = h2Factor(0.05 * i * floorConc, ci);
        const double slope = (f - fPrev) / (ci - cPrev);
        EXPECT_GT(slope, 0.0) << i;
        EXPECT_LE(slope, previousSlope * (1.0 + 1e-9)) << i;
        previousSlope = slope;
        cPrev = ci;
        fPrev = f;
    }
}

TEST(GasKinetics, CachedTermsFollowEveryStateChange) {
    // Rates after a sequence of state changes equal those of a fresh mixture set
    // directly to the final state.
    const std::string file = kMech + "cantera-test/pdep-test.yaml";
    IdealGasMix gas(file), fresh(file);
    const std::size_t n = gas.nSpecies(), nr = gas.nReactions();
    std::vector<double> X(n, 1.0), a(nr), b(nr), wa(n), wb(n);
    gas.setState_TPX(1200.0, OneAtm, X.data());
    gas.getNetRatesOfProgress(a.data());
    gas.setTemperature(800.0);
    gas.getNetRatesOfProgress(a.data());
    gas.setPressure(20.0 * OneAtm);  // PLOG and Chebyshev depend on pressure alone here
    gas.getNetRatesOfProgress(a.data());
    gas.getNetProductionRates(wa.data());
    fresh.setState_TPX(800.0, 20.0 * OneAtm, X.data());
    fresh.getNetRatesOfProgress(b.data());
    fresh.getNetProductionRates(wb.data());
    for (std::size_t i = 0; i < nr; ++i) EXPECT_DOUBLE_EQ(a[i], b[i]) << fresh.reactionString(i);
    for (std::size_t k = 0; k < n; ++k) EXPECT_DOUBLE_EQ(wa[k], wb[k]);
}

TEST(GasKinetics, EquationStringsMatchTheMechanismText) {
    // Every "- equation:" line of these files is in the usual form already; only the
    // spacing of "(+ M)" is normalised.
    for (const char* file : {"gri30/gri30.yaml", "h2o2/h2o2.yaml", "krnara158/mechanism.yaml",
                             "cantera-test/sri-falloff.yaml", "cantera-test/frac.yaml"}) {
        SCOPED_TRACE(file);
        IdealGasMix gas(kMech + file);
        std::ifstream in(kMech + file);
        std::string line;
        std::size_t i = 0;
        while (std::getline(in, line)) {
            const std::string tag = "- equation: ";
            if (line.rfind(tag, 0) != 0) continue;
            std::string eq = line.substr(tag.size());
            eq = eq.substr(0, eq.find("  #"));
            for (std::size_t p; (p = eq.find("(+ ")) != std::string::npos;) eq.erase(p + 2, 1);
            ASSERT_LT(i, gas.nReactions());
            EXPECT_EQ(gas.reactionString(i), mergeRepeatedSpecies(eq));
            ++i;
        }
        EXPECT_EQ(i, gas.nReactions());
    }
    IdealGasMix gas(kMech + "h2o2/h2o2.yaml");
    const std::size_t i = reactionIndex(gas, "2 OH (+M) <=> H2O2 (+M)");
    EXPECT_DOUBLE_EQ(gas.reactantStoichCoeff(gas.speciesIndex("OH"), i), 2.0);
    EXPECT_DOUBLE_EQ(gas.productStoichCoeff(gas.speciesIndex("H2O2"), i), 1.0);
    EXPECT_DOUBLE_EQ(gas.productStoichCoeff(gas.speciesIndex("OH"), i), 0.0);
}

// A clone is a second, independent mixture: the same state and rates at first, and
// neither follows the other's later state changes (one object per thread).
TEST(GasKinetics, CloneStartsEqualAndThenStandsAlone) {
    IdealGasMix gas(kMech + "gri30/gri30.yaml");
    gas.setState_TPX(1500.0, 2.0e5, "CH4:1, O2:2, N2:7.52, OH:0.01");
    std::unique_ptr<IdealGasMix> copy = gas.clone();
    const std::size_t K = gas.nSpecies();
    std::vector<double> original(K), cloned(K);
    gas.getNetProductionRates(original.data());
    copy->getNetProductionRates(cloned.data());
    EXPECT_EQ(original, cloned);
    EXPECT_EQ(gas.density(), copy->density());

    copy->setState_TPX(900.0, 1.0e5, "H2:2, O2:1");
    gas.getNetProductionRates(cloned.data());
    EXPECT_EQ(original, cloned);
    EXPECT_EQ(gas.temperature(), 1500.0);
    EXPECT_EQ(copy->temperature(), 900.0);
    EXPECT_NE(gas.density(), copy->density());
}
