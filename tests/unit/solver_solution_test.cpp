// The six integrator vectors: starting values, release messages; the row-scaled band
// solver of the Newton iteration.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <sunlinsol/sunlinsol_band.h>
#include <sunmatrix/sunmatrix_band.h>

#include "solution.h"

namespace {

TEST(SolverSolution, VectorsStartAtZeroExceptTheFourthAndAreReleasedInOrder) {
    SUNContext context = nullptr;
    ASSERT_EQ(SUNContext_Create(nullptr, &context), 0);
    N_Vector y = nullptr, ydot = nullptr, id = nullptr, res = nullptr, atolv = nullptr,
             constraints = nullptr;
    // The driver passes res fourth, so res starts at 1 and the others at 0.
    ASSERT_EQ(allocateSolution(7, 2, &y, &ydot, &id, &res, &atolv, &constraints, context), 0);
    const N_Vector all[] = {y, ydot, id, res, atolv, constraints};
    for (int v = 0; v < 6; ++v) {
        ASSERT_EQ(N_VGetLength(all[v]), 7);
        const double* data = N_VGetArrayPointer_OpenMP(all[v]);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(data[i], v == 3 ? 1.0 : 0.0) << v << " " << i;
    }
    testing::internal::CaptureStdout();
    freeSolution(&y, &ydot, &res, &id, &atolv, &constraints);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "y Destroyed!\nydot Destroyed!\nres Destroyed!\nid Destroyed!\natolv Destroyed!\n"
              "constraints Destroyed!\n\n\n");

    // Null vectors are skipped without a message.
    N_Vector none[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    testing::internal::CaptureStdout();
    freeSolution(&none[0], &none[1], &none[2], &none[3], &none[4], &none[5]);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n");
    SUNContext_Free(&context);
}


// Tridiagonal 4x4 system whose first two rows differ in scale by 1e20, like the rows of
// the evaporation rate and of the temperature at one point. Partial pivoting on the raw
// rows takes the large row as pivot and rounds the small row's information away; the
// exact solution is all ones.
struct BadlyScaledSystem {
    SUNContext context = nullptr;
    N_Vector x = nullptr, b = nullptr;
    SUNMatrix A = nullptr;

    BadlyScaledSystem() {
        SUNContext_Create(nullptr, &context);
        x = N_VNew_OpenMP(4, 1, context);
        b = N_VNew_OpenMP(4, 1, context);
        A = SUNBandMatrix(4, 1, 1, context);
    }
    ~BadlyScaledSystem() {
        SUNMatDestroy(A);
        N_VDestroy(x);
        N_VDestroy(b);
        SUNContext_Free(&context);
    }
    // Fills A (a factorisation overwrites it) and b = A * ones.
    void fill() {
        SUNMatZero(A);
        const double rows[4][4] = {{2.0, 1e20, 0.0, 0.0},
                                   {1.0, 1.0, 1.0, 0.0},
                                   {0.0, 1.0, 3.0, 1.0},
                                   {0.0, 0.0, 1.0, 2.0}};
        double* rhs = N_VGetArrayPointer(b);
        for (int i = 0; i < 4; ++i) {
            rhs[i] = 0.0;
            for (int j = 0; j < 4; ++j) {
                if (rows[i][j] == 0.0) continue;
                SM_ELEMENT_B(A, i, j) = rows[i][j];
                rhs[i] += rows[i][j];
            }
        }
    }
    double worstError() const {
        const double* solution = N_VGetArrayPointer(x);
        double worst = 0.0;
        for (int i = 0; i < 4; ++i) worst = std::fmax(worst, std::fabs(solution[i] - 1.0));
        return worst;
    }
};

TEST(SolverLinearSolver, RowScalingRecoversWhatRawPivotingLoses) {
    BadlyScaledSystem system;
    ASSERT_NE(system.A, nullptr);

    SUNLinearSolver raw = SUNLinSol_Band(system.x, system.A, system.context);
    system.fill();
    ASSERT_EQ(SUNLinSolSetup(raw, system.A), 0);
    ASSERT_EQ(SUNLinSolSolve(raw, system.A, system.x, system.b, 0.0), 0);
    const double rawError = system.worstError();
    SUNLinSolFree(raw);
    // The fault the scaled solver exists for: the plain band LU gets x_0 wrong by O(1).
    EXPECT_GT(rawError, 0.5);

    SUNLinearSolver scaled = newRowScaledBandSolver(system.x, system.A, system.context);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(SUNLinSolGetType(scaled), SUNLINEARSOLVER_DIRECT);
    ASSERT_EQ(SUNLinSolInitialize(scaled), 0);
    // Twice: the row scales are recomputed from each new matrix.
    for (int repeat = 0; repeat < 2; ++repeat) {
        system.fill();
        ASSERT_EQ(SUNLinSolSetup(scaled, system.A), 0);
        ASSERT_EQ(SUNLinSolSolve(scaled, system.A, system.x, system.b, 0.0), 0);
        EXPECT_LT(system.worstError(), 1e-12) << repeat;
    }
    SUNLinSolFree(scaled);
}

TEST(SolverLinearSolver, SingularMatrixIsReportedNotSolved) {
    BadlyScaledSystem system;
    SUNLinearSolver scaled = newRowScaledBandSolver(system.x, system.A, system.context);
    ASSERT_NE(scaled, nullptr);
    SUNMatZero(system.A);  // a zero row scales by one and leaves a zero pivot
    SM_ELEMENT_B(system.A, 0, 0) = 1.0;
    SM_ELEMENT_B(system.A, 2, 2) = 1.0;
    SM_ELEMENT_B(system.A, 3, 3) = 1.0;
    // A zero pivot is the band solver's recoverable failure: the integrator cuts its step.
    EXPECT_GT(SUNLinSolSetup(scaled, system.A), 0);
    SUNLinSolFree(scaled);
}

}  // namespace
