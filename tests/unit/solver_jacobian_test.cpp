// The band Jacobian perturbs the columns of one unknown at every third point together
// and spreads the groups over threads with their own gas objects. That is only right
// if a point's residual reads nothing beyond its two neighbours and if the threads'
// residuals equal the integrator's: the grouped, threaded matrix must equal the one
// built column by column with the same increments on one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <sunmatrix/sunmatrix_band.h>

#include "solution.h"
#include "solver_residue_fixture.h"

namespace {

TEST(SolverJacobian, GroupedThreadedColumnsEqualColumnByColumnQuotients) {
    const size_t npts = 8;
    TestRecord record(npts, globalMechanism());
    UserDataTag* data = record.data;
    record.setDroplet("N2", "C3H8", "N-C7H16", 0.3);
    data->metric = 2;
    data->quasiSteady = 0;  // receding surface: the liquid density enters
    data->dirichletInner = 0;  // surface energy balance: liquid cp and heat of vaporisation
    data->gasMass = 1e-9;
    data->nThreads = 2;
    const double P = 10.0 * 101325.0;
    // Droplet surface, vapour front and a burning zone in hot air.
    const char* compositions[npts] = {
        "C3H8:0.30,N-C7H16:0.10,O2:0.12,N2:0.48",       "C3H8:0.15,N-C7H16:0.05,O2:0.16,CO2:0.02,N2:0.62",
        "C3H8:0.05,N-C7H16:0.01,O2:0.15,CO2:0.06,H2O:0.03,N2:0.70", "C3H8:1e-3,O2:0.12,CO2:0.10,H2O:0.05,N2:0.729",
        "C3H8:1e-9,O2:0.17,CO2:0.06,H2O:0.03,N2:0.74",  "O2:0.20,CO2:0.03,H2O:0.015,N2:0.755",
        "O2:0.22,CO2:0.01,H2O:0.005,N2:0.765",          "O2:0.232,N2:0.768"};
    const double temperatures[npts] = {295.0, 600.0, 1200.0, 2300.0, 1900.0, 1500.0, 1200.0, 1100.0};
    for (size_t j = 1; j <= npts; ++j) {
        data->uniformGrid[j - 1] = double(j - 1) / double(npts - 1);
        record.setPoint(j, 5e-5 + 2e-5 * double(j - 1), temperatures[j - 1], P, 3e-11, compositions[j - 1]);
        // Something moving, so that h y' sets some increments.
        record.at(record.Yp(), j, data->nt) = (j % 2 ? 1.0 : -1.0) * 1e3;
    }
    ASSERT_EQ(residue(0.0, record.y, record.ydot, record.res, data), 0);

    const size_t nvar = data->nvar, neq = data->neq;
    const double h = 1e-7, cj = 1.0 / h;
    std::vector<double> weights(neq);
    const double* y = record.Y();
    const double* yp = record.Yp();
    for (size_t i = 0; i < neq; ++i) weights[i] = 1.0 / (1e-5 * std::fabs(y[i]) + 1e-10);

    JacobianWorkers* workers = newJacobianWorkers(data, nullptr, nullptr, TestRecord::context());
    ASSERT_NE(workers, nullptr);
    const sunindextype band = sunindextype(2 * nvar);
    SUNMatrix J = SUNBandMatrix(sunindextype(neq), band, band, TestRecord::context());
    ASSERT_EQ(fillBandJacobian(workers, data, 0.0, cj, h, weights.data(), record.y, record.ydot, record.res, J), 0);

    // Column by column on this thread, with the same increments.
    TestRecord column(npts, globalMechanism());
    std::copy(record.Y(), record.Y() + neq, column.Y());
    std::copy(record.Yp(), record.Yp() + neq, column.Yp());
    UserDataTag copy = *data;
    copy.gas = column.data->gas;
    copy.trans = column.data->trans;
    double worst = 0.0;
    for (size_t c = 0; c < neq; ++c) {
        double inc = std::max(std::sqrt(UNIT_ROUNDOFF) * std::max(std::fabs(y[c]), std::fabs(h * yp[c])),
                              1.0 / weights[c]);
        if (h * yp[c] < 0.0) inc = -inc;
        inc = (y[c] + inc) - y[c];
        column.Y()[c] += inc;
        column.Yp()[c] += cj * inc;
        ASSERT_EQ(residue(0.0, column.y, column.ydot, column.res, &copy), 0);
        column.Y()[c] = y[c];
        column.Yp()[c] = yp[c];
        double scale = 0.0;
        std::vector<double> reference(neq);
        for (size_t i = 0; i < neq; ++i) {
            reference[i] = (column.F()[i] - record.F()[i]) / inc;
            scale = std::max(scale, std::fabs(reference[i]));
        }
        for (size_t i = 0; i < neq; ++i) {
            const long distance = long(i) - long(c);
            const bool inBand = std::labs(distance) <= long(band);
            // Nothing may lie outside the band the matrix stores.
            if (!inBand) {
                ASSERT_EQ(reference[i], 0.0) << "row " << i << " column " << c;
                continue;
            }
            const double grouped = SM_ELEMENT_B(J, sunindextype(i), sunindextype(c));
            worst = std::max(worst, std::fabs(grouped - reference[i]) / (scale > 0.0 ? scale : 1.0));
            ASSERT_NEAR(grouped, reference[i], 1e-9 * scale) << "row " << i << " column " << c;
        }
    }
    // The chemistry and the surface are felt: the matrix is not trivially diagonal.
    EXPECT_NE(SM_ELEMENT_B(J, sunindextype(nvar + data->nt), sunindextype(nvar + data->ny)), 0.0);
    EXPECT_NE(SM_ELEMENT_B(J, sunindextype(data->nm), sunindextype(nvar + data->nt)), 0.0);
    SUNMatDestroy(J);
    freeJacobianWorkers(workers);
}

}  // namespace
