// The three programs close the surface vapour pressures differently and otherwise
// solve the same equations: after the consistent initial condition of one evaporation
// case, the ratio of the two vapour mass fractions at the surface is the ratio of the
// programs' partial pressures (times the molar masses), and nothing else differs there.
// The two ideal programs also clip tiny mass fractions of each accepted step before
// writing it.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gaschem.h"
#include "example_runs.h"

namespace {

// First data row of output.dat: the surface point of the starting profile, which the
// driver writes after the consistent initial condition.
std::vector<double> surfaceRow(const std::string& path) {
    const std::vector<std::vector<double>> rows = numericRows(path);
    return rows.empty() ? std::vector<double>() : rows.front();
}

// Antoine form of the programs, Pa: F * 10^(a - b / (T + c)).
double antoine(double a, double b, double c, double F, double T) { return F * std::pow(10.0, a - b / (T + c)); }
double propane(double F, double T) { return antoine(4.53678, 1149.36, 24.906, F, T); }
double heptane(double T) { return antoine(4.02832, 1268.636, -56.199, 1e5, T); }

TEST(SolverPhysicsVariants, SurfaceVapourPressureClosures) {
    // The example's droplet in a one-step mechanism, 20 % propane in the liquid.
    const std::string example = std::string(SOURCE_DIR) + "/examples/global-propane-heptane";
    std::string input = readFile(example + "/input.dat");
    ASSERT_FALSE(input.empty());
    input = withKey(input, "finalTime", "1e-12");
    input = withKey(input, "dropletComposition", "C3H8:0.2,N-C7H16:0.8");
    // Y_d = p_d W_d / (W P) at the surface, with the mechanism's molar masses.
    gaschem::IdealGasMix gas(example + "/global.yaml");
    const double W1 = gas.molecularWeight(gas.speciesIndex("C3H8"));
    const double W2 = gas.molecularWeight(gas.speciesIndex("N-C7H16"));
    struct Case {
        const char* program;
        double (*ratio)(double T);  // p_1 / p_2 at the surface temperature
    } cases[] = {
        // Activity coefficients of the 20/80 liquid from the combinatorial UNIFAC term
        // (propane CH3 CH2 CH3, n-heptane CH3 (CH2)5 CH3; Fredenslund et al. 1975
        // group parameters): 0.865053 and 0.994216.
        {"dropletNonIdeal", [](double T) { return propane(1e5, T) * 0.2 * 0.865053 / (heptane(T) * 0.8 * 0.994216); }},
        {"dropletIdeal", [](double) { return 0.2 / 0.8; }},
        {"dropletIdealAlt", [](double T) { return propane(2e5, T) * 0.2 / (heptane(T) * 0.8); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        const ExampleRun run(example, c.program, input);
        ASSERT_TRUE(run.succeeded()) << run.consoleTail();
        const std::vector<double> row = surfaceRow(run.dir + "/output.dat");
        ASSERT_GE(row.size(), 13u);
        const double T = row[4], Y1 = row[5], Y2 = row[6];
        EXPECT_NEAR((Y1 / W1) / (Y2 / W2), c.ratio(T), 1e-6 * c.ratio(T)) << "T = " << T;
    }
}

// Mass fractions of every profile after the first (the starting one) in output.dat.
std::vector<double> massFractionsAfterStart(const std::string& path) {
    std::vector<double> values;
    for (const std::vector<double>& row : numericRows(path)) {
        // psi, time, dpsi, R, T, six mass fractions, P, Mdot
        if (row.size() == 13 && row[1] > 0.0) values.insert(values.end(), row.begin() + 5, row.begin() + 11);
    }
    return values;
}

TEST(SolverPhysicsVariants, IdealProgramsClipTinyMassFractionsOfEachStep) {
    const std::string example = std::string(SOURCE_DIR) + "/examples/global-propane-heptane";
    std::string input = readFile(example + "/input.dat");
    ASSERT_FALSE(input.empty());
    // A few dozen steps, every one written; the products reach the far field only as
    // traces, far below the mass-fraction tolerance.
    input = withKey(input, "finalTime", "2e-6");
    input = withKey(input, "nSaves", "1");
    const double tolerance = 1e-9;  // massFractionTolerance of the example
    ASSERT_NE(input.find("\nmassFractionTolerance=1e-9"), std::string::npos);
    for (const char* program : {"dropletNonIdeal", "dropletIdeal", "dropletIdealAlt"}) {
        SCOPED_TRACE(program);
        const ExampleRun run(example, program, input);
        ASSERT_TRUE(run.succeeded()) << run.consoleTail();
        const std::vector<double> Y = massFractionsAfterStart(run.dir + "/output.dat");
        ASSERT_FALSE(Y.empty());
        size_t tiny = 0;
        for (double v : Y)
            if (v != 0.0 && std::fabs(v) <= tolerance) ++tiny;
        if (std::string(program) == "dropletNonIdeal")
            EXPECT_GT(tiny, 0u);  // written as integrated
        else
            EXPECT_EQ(tiny, 0u);  // clipped to zero before writing
    }
}

}  // namespace
