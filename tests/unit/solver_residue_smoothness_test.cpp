// The integrator builds its Jacobian from one-sided difference quotients of the
// residual; where a species sits at trace level its mass fraction straddles zero by
// about the absolute tolerance, and a residual whose slope jumps there makes those
// quotients depend on the side taken and stalls the Newton iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "solver_residue_fixture.h"

// Hot air with fuel at trace level in the middle of three points (the fuel vapour front
// of an evaporating droplet): the slopes of the middle point's temperature and fuel
// equations with respect to its fuel mass fraction, taken by difference quotients to
// either side of zero with the mass-fraction tolerance as increment, must agree, as
// the slope of any continuously differentiable residual does at that scale.
TEST(SolverResidualSmoothness, OneSlopeThroughZeroFuelAtTheIntegratorsIncrement) {
    for (const char* fuel : {"C3H8", "N-C7H16"}) {
        SCOPED_TRACE(fuel);
        TestRecord record(3, globalMechanism());
        UserDataTag* data = record.data;
        record.setDroplet("N2", "C3H8", "N-C7H16", 0.3);
        data->dirichletInner = 1;
        data->innerTemperature = 300.0;
        data->metric = 2;
        data->gasMass = 1e-9;
        const double psi[] = {0.0, 0.5, 1.0};
        for (int i = 0; i < 3; ++i) data->uniformGrid[i] = psi[i];
        const double P = 10.0 * 101325.0;
        record.setPoint(1, 5e-5, 300.0, P, 2e-11, "C3H8:0.003,N-C7H16:0.016,O2:0.22,N2:0.761");
        record.setPoint(2, 1.4e-4, 1000.0, P, 2e-11, "O2:0.228,CO2:0.005,H2O:0.002,N2:0.765");
        record.setPoint(3, 1.8e-4, 1015.0, P, 2e-11, "O2:0.229,CO2:0.0035,H2O:0.0013,N2:0.7662");

        const size_t k = data->ny + record.species(fuel);
        const size_t rows[] = {data->nt, k};
        double& Yfuel = record.at(record.Y(), 2, k);
        auto residualsAt = [&](double value, double out[2]) {
            Yfuel = value;
            ASSERT_EQ(residue(0.0, record.y, record.ydot, record.res, data), 0);
            for (int r = 0; r < 2; ++r) out[r] = record.at(record.F(), 2, rows[r]);
        };
        const double d = data->massFractionTolerance;
        double below[2], zero[2], above[2];
        residualsAt(-d, below);
        residualsAt(0.0, zero);
        residualsAt(d, above);
        for (int r = 0; r < 2; ++r) {
            SCOPED_TRACE(r == 0 ? "temperature equation" : "fuel equation");
            const double left = (zero[r] - below[r]) / d, right = (above[r] - zero[r]) / d;
            // The fuel burns, so both slopes are nonzero: the chemistry is felt.
            EXPECT_NE(left, 0.0);
            EXPECT_NEAR(right, left, 1e-2 * std::fabs(left));
        }
    }
}
