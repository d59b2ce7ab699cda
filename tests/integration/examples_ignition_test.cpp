// The bundled one-step example through its ignition: the droplet heats up, its vapour
// ignites in the hot air, and the integrator carries the flame on to the final time.
// The two programs whose propane vapour pressure makes the vapour rich enough ignite.
// Once the flame stands, the droplet burns by the d^2-law at the rate of quasi-steady
// burning theory.
#include <algorithm>
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gaschem.h"
#include "liquidprops.h"
#include "example_runs.h"

namespace {

const std::string kExample = std::string(SOURCE_DIR) + "/examples/global-propane-heptane";
constexpr double kPressure = 10.0 * 101325.0;  // the example's initialPressure, Pa

// A run of one program on the example up to finalTime.
struct RunTo : ExampleRun {
    RunTo(const char* program, const std::string& finalTime)
        : ExampleRun(kExample, program, withKey(readFile(kExample + "/input.dat"), "finalTime", finalTime)) {}
};

// One profile of output.dat: its time, the surface point and the peak temperature.
struct Profile {
    double time, radius, surfaceT, surfaceFuel, peakT;
};

// Columns of output.dat: psi, time, dpsi, R, T, C3H8, N-C7H16, O2, CO2, H2O, N2, P, Mdot.
std::vector<Profile> profiles(const std::string& path) {
    std::vector<Profile> out;
    for (const std::vector<double>& row : numericRows(path)) {
        if (row.size() != 13) continue;
        if (row[0] == 0.0) out.push_back({row[1], row[3], row[4], row[5] + row[6], row[4]});
        else if (!out.empty()) out.back().peakT = std::max(out.back().peakT, row[4]);
    }
    return out;
}

// Time of the last step the console reports ("...,Time=   1.0e-03 s,...").
double lastReportedTime(const std::string& console) {
    static const std::regex timeField("Time=\\s*([-+0-9.eE]+) s");
    double last = -1.0;
    for (std::sregex_iterator it(console.begin(), console.end(), timeField), end; it != end; ++it)
        last = std::stod((*it)[1].str());
    return last;
}

// Adiabatic flame temperature of stoichiometric n-heptane vapour in air, both at the
// example's far-field 1100 K and 10 atm, from the example's own thermo data: the droplet
// supplies its vapour colder than that, so no point of the flame can be hotter.
double adiabaticBound() {
    gaschem::IdealGasMix gas(kExample + "/global.yaml");
    // C7H16 + 11 O2: 11 / 0.21 moles of air per mole of fuel.
    gas.setState_TPX(1100.0, kPressure, "N-C7H16:1, O2:11, N2:41.381");
    gas.equilibrate("HP");
    return gas.temperature();
}

TEST(ExamplesIgnition, VapourIgnitesAndTheRunReachesItsFinalTime) {
    const double bound = adiabaticBound();
    // Complete combustion with cp rising with temperature: well above 3000 K.
    ASSERT_GT(bound, 3000.0);
    for (const char* program : {"dropletNonIdeal", "dropletIdealAlt"}) {
        SCOPED_TRACE(program);
        const RunTo run(program, "1.5e-3");  // ignition comes at about 0.7 ms
        ASSERT_TRUE(run.succeeded()) << run.consoleTail();
        EXPECT_GE(lastReportedTime(run.console), 1.5e-3);
        double peak = 0.0;
        for (const Profile& p : profiles(run.dir + "/output.dat")) peak = std::max(peak, p.peakT);
        // Ignition by the programs' own criterion (initialTemperature + deltaT = 1300 K)
        // and a flame hot enough to be one, yet below the adiabatic bound.
        EXPECT_GT(peak, 2000.0);
        EXPECT_LT(peak, bound);
    }
}

// Quasi-steady burning of a droplet in an oxidising gas (Spalding; Turns, An
// Introduction to Combustion, ch. 10): K = d(d^2)/dt = 8 Gamma / rho_L ln(1 + B) with
// the transfer number B = (Y_F,s + Y_O,inf / nu) / (1 - Y_F,s) of the surface fuel
// mass fraction (the surface temperature is held at propane's saturation temperature,
// so the vapour pressure, not the heat flux, sets Y_F,s) and nu the oxygen-to-fuel mass
// ratio. Gamma is rho D for the fuel or lambda / c_p for heat, equal for a unit Lewis
// number; the mixture-averaged transport of the programs gives propane a Lewis number
// near 1.8, so the computed rate must lie between the two, both evaluated in air at the
// mean of the surface and flame temperatures.
TEST(ExamplesIgnition, BurningDropletFollowsTheD2LawAtTheQuasiSteadyRate) {
    const RunTo run("dropletNonIdeal", "4e-3");
    ASSERT_TRUE(run.succeeded()) << run.consoleTail();
    const std::vector<Profile> all = profiles(run.dir + "/output.dat");
    std::vector<Profile> burning;
    for (const Profile& p : all)
        if (p.time >= 1.5e-3) burning.push_back(p);  // flame established by then
    ASSERT_GE(burning.size(), 3u);

    // Least-squares slope of d^2 against time, and the largest departure from the line.
    double st = 0, sd = 0, stt = 0, std2 = 0;
    const double n = double(burning.size());
    for (const Profile& p : burning) {
        const double d2 = 4.0 * p.radius * p.radius;
        st += p.time;
        sd += d2;
        stt += p.time * p.time;
        std2 += p.time * d2;
    }
    const double slope = (n * std2 - st * sd) / (n * stt - st * st);
    const double intercept = (sd - slope * st) / n;
    const double K = -slope;
    double worst = 0.0;
    for (const Profile& p : burning)
        worst = std::max(worst, std::fabs(4.0 * p.radius * p.radius - (intercept + slope * p.time)));
    EXPECT_LT(worst, 0.01 * (K * (burning.back().time - burning.front().time)));  // a straight line

    const Profile& last = burning.back();
    const double YO = 0.232909;  // oxygen mass fraction of air (X_O2 = 0.21)
    const double nu = 5.0 * 31.998 / 44.097;  // C3H8 + 5 O2; the vapour is ~96 % propane
    const double B = (last.surfaceFuel + YO / nu) / (1.0 - last.surfaceFuel);
    gaschem::IdealGasMix gas(kExample + "/global.yaml");
    std::unique_ptr<gaschem::Transport> transport(gaschem::newTransportMgr("Mix", &gas, 0, 1));
    gas.setState_TPX(0.5 * (last.surfaceT + last.peakT), kPressure, "O2:0.21, N2:0.79");
    std::vector<double> D(gas.nSpecies());
    transport->getMixDiffCoeffs(D.data());
    const double rhoD = gas.density() * D[gas.speciesIndex("C3H8")];
    const double lambdaOverCp = transport->thermalConductivity() / gas.cp_mass();
    double rhoL = 0.0;
    const double z[2] = {0.3, 0.7};
    ASSERT_EQ(liquid::liquidDensity(last.surfaceT, kPressure, z, rhoL), liquid::Status::Ok);
    const double byDiffusion = 8.0 * rhoD / rhoL * std::log(1.0 + B);
    const double byConduction = 8.0 * lambdaOverCp / rhoL * std::log(1.0 + B);
    EXPECT_GT(K, byDiffusion) << "K = " << K;
    EXPECT_LT(K, byConduction) << "K = " << K;
}

}  // namespace
