// The bundled one-step example through its ignition: the droplet heats up, its vapour
// ignites in the hot air, and the integrator carries the flame on to the final time.
// The two programs whose propane vapour pressure makes the vapour rich enough ignite.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gaschem.h"

namespace {

const std::string kExample = std::string(SOURCE_DIR) + "/examples/global-propane-heptane";

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Largest temperature (column 5) over every profile of output.dat.
double peakTemperature(const std::string& path) {
    std::istringstream in(readFile(path));
    std::string line;
    double peak = 0.0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double v;
        while (fields >> v) row.push_back(v);
        if (row.size() == 13) peak = std::max(peak, row[4]);
    }
    return peak;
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
    gas.setState_TPX(1100.0, 10.0 * 101325.0, "N-C7H16:1, O2:11, N2:41.381");
    gas.equilibrate("HP");
    return gas.temperature();
}

TEST(ExamplesIgnition, VapourIgnitesAndTheRunReachesItsFinalTime) {
    const double finalTime = 1.5e-3;  // ignition comes at about 0.7 ms
    std::string input = readFile(kExample + "/input.dat");
    ASSERT_FALSE(input.empty());
    input = std::regex_replace(input, std::regex("\nfinalTime=[^\n]*"), "\nfinalTime=1.5e-3");
    const double bound = adiabaticBound();
    // Complete combustion with cp rising with temperature: well above 3000 K.
    ASSERT_GT(bound, 3000.0);

    for (const char* program : {"dropletNonIdeal", "dropletIdealAlt"}) {
        SCOPED_TRACE(program);
        std::string dir = testing::TempDir() + "examples_ignition_XXXXXX";
        ASSERT_NE(mkdtemp(&dir[0]), nullptr);
        ASSERT_EQ(std::system(("cp '" + kExample + "'/* '" + dir + "'/").c_str()), 0);
        std::ofstream(dir + "/input.dat") << input;
        const std::string command = "cd '" + dir + "' && '" + std::string(BINARY_DIR) + "/src/" + program +
                                    "' > console.log 2>&1";
        const int status = std::system(command.c_str());
        const std::string console = readFile(dir + "/console.log");
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << console.substr(console.size() - 2000);
        EXPECT_GE(lastReportedTime(console), finalTime);
        const double peak = peakTemperature(dir + "/output.dat");
        // Ignition by the programs' own criterion (initialTemperature + deltaT = 1300 K)
        // and a flame hot enough to be one, yet below the adiabatic bound.
        EXPECT_GT(peak, 2000.0);
        EXPECT_LT(peak, bound);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
}

}  // namespace
