// The block-tridiagonal solver of the Newton iteration against LAPACK's dense LU of the
// whole matrix: a random system, a system whose rows differ by twenty orders of
// magnitude, and singular matrices reported as the integrator's recoverable failure;
// each on one thread and on teams of several, whose two sweeps meet at the middle
// point (sweeps of no, one, two and more points before it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <lapack.h>
#include <nvector/nvector_openmp.h>

#include "blockTridiagonalSolver.h"

namespace {

// A block-tridiagonal system of npts x npts blocks of nvar x nvar, with its matrix also
// held dense (column-major) for the reference solution.
struct BlockSystem {
    size_t npts, nvar, n;
    SUNContext context = nullptr;
    SUNMatrix A = nullptr;
    SUNLinearSolver solver = nullptr;
    N_Vector x = nullptr, b = nullptr;
    std::vector<double> dense;

    BlockSystem(size_t npts, size_t nvar, int threads = 1)
        : npts(npts), nvar(nvar), n(npts * nvar), dense(n * n, 0.0) {
        SUNContext_Create(nullptr, &context);
        A = newBlockTridiagonalMatrix(npts, nvar, context);
        solver = newBlockTridiagonalSolver(A, context, threads);
        x = N_VNew_OpenMP(sunindextype(n), 1, context);
        b = N_VNew_OpenMP(sunindextype(n), 1, context);
    }
    ~BlockSystem() {
        SUNLinSolFree(solver);
        SUNMatDestroy(A);
        N_VDestroy(x);
        N_VDestroy(b);
        SUNContext_Free(&context);
    }
    bool inBlocks(size_t i, size_t j) const { return std::labs(long(i / nvar) - long(j / nvar)) <= 1; }
    double& at(size_t i, size_t j) { return dense[j * n + i]; }
    // Copies the dense matrix into the blocks (a factorisation overwrites them).
    void load() {
        SUNMatZero(A);
        for (size_t j = 0; j < n; ++j)
            for (size_t i = 0; i < n; ++i)
                if (inBlocks(i, j)) blockTridiagonalBlock(A, i / nvar, j / nvar)[(j % nvar) * nvar + i % nvar] = at(i, j);
    }
    // LAPACK's dense LU with partial pivoting over whole columns.
    std::vector<double> denseSolution(const std::vector<double>& rhs) const {
        std::vector<double> lu = dense, solution = rhs;
        std::vector<lapack_int> pivots(n);
        const lapack_int size = lapack_int(n), one = 1;
        lapack_int info = 0;
        LAPACK_dgesv(&size, &one, lu.data(), &size, pivots.data(), solution.data(), &size, &info);
        EXPECT_EQ(info, 0);
        return solution;
    }
    std::vector<double> product(const std::vector<double>& v) const {
        std::vector<double> result(n, 0.0);
        for (size_t j = 0; j < n; ++j)
            for (size_t i = 0; i < n; ++i) result[i] += dense[j * n + i] * v[j];
        return result;
    }
    void setRhs(const std::vector<double>& rhs) { std::copy(rhs.begin(), rhs.end(), N_VGetArrayPointer(b)); }
    std::vector<double> solution() const { return {N_VGetArrayPointer(x), N_VGetArrayPointer(x) + n}; }
    // Factors the blocks loaded from the dense matrix and solves for rhs.
    int solve(const std::vector<double>& rhs) {
        load();
        const int setup = SUNLinSolSetup(solver, A);
        if (setup != 0) return setup;
        setRhs(rhs);
        return SUNLinSolSolve(solver, A, x, b, 0.0);
    }
    // The identity, except for the 4 x 4 `rows` on unknowns 0 and 1 of points p and p + 1.
    void embedTwoPoints(const double (&rows)[4][4], size_t p) {
        std::fill(dense.begin(), dense.end(), 0.0);
        for (size_t i = 0; i < n; ++i) at(i, i) = 1.0;
        const size_t index[4] = {p * nvar, p * nvar + 1, (p + 1) * nvar, (p + 1) * nvar + 1};
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = 0; j < 4; ++j) at(index[i], index[j]) = rows[i][j];
    }
};

// Blocks large enough for the solver to share them among threads.
const size_t sharedBlock = 24;

double worstRelativeDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double worst = 0.0, size = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        worst = std::max(worst, std::fabs(a[i] - b[i]));
        size = std::max(size, std::fabs(b[i]));
    }
    return worst / size;
}

TEST(SolverBlockTridiagonal, RandomSystemMatchesDenseLU) {
    BlockSystem system(6, 5);
    ASSERT_NE(system.solver, nullptr);
    std::mt19937 random(12);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    ASSERT_EQ(SUNLinSolInitialize(system.solver), 0);
    // Two matrices through one solver: the factors and scales come from each new matrix.
    for (int matrix = 0; matrix < 2; ++matrix) {
        for (size_t j = 0; j < system.n; ++j)
            for (size_t i = 0; i < system.n; ++i) system.at(i, j) = system.inBlocks(i, j) ? entry(random) : 0.0;
        // Zero diagonal entries: the diagonal blocks cannot be factored without pivoting.
        for (size_t i = 0; i < system.n; i += 2) system.at(i, i) = 0.0;
        system.load();
        std::vector<double> rhs(system.n);
        for (double& r : rhs) r = entry(random);
        const std::vector<double> reference = system.denseSolution(rhs);
        ASSERT_EQ(SUNLinSolSetup(system.solver, system.A), 0);
        system.setRhs(rhs);
        ASSERT_EQ(SUNLinSolSolve(system.solver, system.A, system.x, system.b, 0.0), 0);
        EXPECT_LT(worstRelativeDifference(system.solution(), reference), 1e-10) << matrix;
        // The integrator may hand the same vector as right-hand side and solution.
        system.setRhs(rhs);
        ASSERT_EQ(SUNLinSolSolve(system.solver, system.A, system.b, system.b, 0.0), 0);
        const std::vector<double> inPlace(N_VGetArrayPointer(system.b), N_VGetArrayPointer(system.b) + system.n);
        EXPECT_LT(worstRelativeDifference(inPlace, reference), 1e-10) << matrix;
    }
    EXPECT_EQ(SUNLinSolGetType(system.solver), SUNLINEARSOLVER_DIRECT);
}

// Two points of two unknowns whose first two rows differ in scale by 1e20, like the
// rows of the evaporation rate and of the temperature at one point. Partial pivoting on
// the raw rows takes the large row as pivot and rounds the small row's information
// away; the exact solution is all ones.
TEST(SolverBlockTridiagonal, RowScalingRecoversWhatRawPivotingLoses) {
    BlockSystem system(2, 2);
    const double rows[4][4] = {{2.0, 1e20, 0.0, 0.0}, {1.0, 1.0, 1.0, 0.0}, {0.0, 1.0, 3.0, 1.0}, {0.0, 0.0, 1.0, 2.0}};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j) system.at(i, j) = rows[i][j];
    const std::vector<double> ones(4, 1.0), rhs = system.product(ones);
    // The fault the scaling exists for: the plain LU gets x_0 wrong by O(1).
    EXPECT_GT(worstRelativeDifference(system.denseSolution(rhs), ones), 0.5);

    ASSERT_EQ(SUNLinSolInitialize(system.solver), 0);
    for (int repeat = 0; repeat < 2; ++repeat) {
        system.load();
        ASSERT_EQ(SUNLinSolSetup(system.solver, system.A), 0);
        system.setRhs(rhs);
        ASSERT_EQ(SUNLinSolSolve(system.solver, system.A, system.x, system.b, 0.0), 0);
        EXPECT_LT(worstRelativeDifference(system.solution(), ones), 1e-12) << repeat;
    }
}

// A zero pivot is the recoverable failure of a direct solver (the integrator cuts its
// step), with the failing column as last flag, whether a diagonal block is singular
// itself or only after the elimination of the point before.
TEST(SolverBlockTridiagonal, SingularBlockIsARecoverableFailure) {
    struct Case {
        const char* what;
        double rows[4][4];
        sunindextype failingPoint;
    };
    const Case cases[] = {
        {"zero row in the first block", {{1, 2, 0, 0}, {0, 0, 0, 0}, {0, 1, 3, 1}, {0, 0, 1, 2}}, 0},
        {"singular second block", {{1, 2, 0, 0}, {3, 1, 1, 0}, {0, 0, 2, 4}, {0, 0, 1, 2}}, 1},
        // Both diagonal blocks regular, the whole singular: rows 2 and 3 sum to row 1
        // (entries that the scaling and the elimination keep exact).
        {"singular after elimination", {{1, 0, 0, 0}, {0, 1, 1, 1}, {0, 1, 1, 0}, {0, 0, 0, 1}}, 1},
    };
    for (const Case& c : cases) {
        BlockSystem system(2, 2);
        for (size_t i = 0; i < 4; ++i)
            for (size_t j = 0; j < 4; ++j) system.at(i, j) = c.rows[i][j];
        system.load();
        ASSERT_EQ(SUNLinSolInitialize(system.solver), 0);
        EXPECT_GT(SUNLinSolSetup(system.solver, system.A), 0) << c.what;
        const sunindextype column = SUNLinSolLastFlag(system.solver);
        EXPECT_GT(column, 2 * c.failingPoint) << c.what;
        EXPECT_LE(column, 2 * c.failingPoint + 2) << c.what;
    }
}

// Clearing the matrix on several threads reaches every block.
TEST(SolverBlockTridiagonal, ThreadedClearReachesEveryBlock) {
    SUNContext context = nullptr;
    SUNContext_Create(nullptr, &context);
    for (int threads : {1, 3, 8}) {
        const size_t npts = 7, nvar = 5;
        SUNMatrix A = newBlockTridiagonalMatrix(npts, nvar, context, threads);
        ASSERT_NE(A, nullptr);
        for (size_t q = 0; q < npts; ++q)
            for (size_t p = (q == 0 ? 0 : q - 1); p < std::min(npts, q + 2); ++p)
                std::fill(blockTridiagonalBlock(A, q, p), blockTridiagonalBlock(A, q, p) + nvar * nvar, 1.0);
        ASSERT_EQ(SUNMatZero(A), SUNMAT_SUCCESS);
        for (size_t q = 0; q < npts; ++q)
            for (size_t p = (q == 0 ? 0 : q - 1); p < std::min(npts, q + 2); ++p)
                for (size_t k = 0; k < nvar * nvar; ++k)
                    ASSERT_EQ(blockTridiagonalBlock(A, q, p)[k], 0.0) << threads << " threads, block " << q << ", " << p;
        SUNMatDestroy(A);
    }
    SUNContext_Free(&context);
}

// Teams of one to eight threads on one to ten points: the sweeps from both ends meet at
// point npts / 2, so their lengths run from none to five, equal or one apart. Each
// solution matches the dense LU, and a second factorisation of the same matrix repeats
// it bit for bit (the shares of the team write disjoint columns).
TEST(SolverBlockTridiagonal, TeamsMatchDenseLU) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    for (int threads : {1, 2, 3, 4, 8}) {
        for (size_t npts : {1, 2, 3, 4, 5, 7, 10}) {
            BlockSystem system(npts, sharedBlock, threads);
            ASSERT_NE(system.solver, nullptr);
            ASSERT_EQ(blockTridiagonalTeam(npts, sharedBlock, threads), npts < 2 ? 1 : threads);
            for (size_t j = 0; j < system.n; ++j)
                for (size_t i = 0; i < system.n; ++i) system.at(i, j) = system.inBlocks(i, j) ? entry(random) : 0.0;
            for (size_t i = 0; i < system.n; i += 3) system.at(i, i) = 0.0;
            std::vector<double> rhs(system.n);
            for (double& r : rhs) r = entry(random);
            const std::vector<double> reference = system.denseSolution(rhs);
            ASSERT_EQ(SUNLinSolInitialize(system.solver), 0);
            ASSERT_EQ(system.solve(rhs), 0) << threads << " threads, " << npts << " points";
            const std::vector<double> first = system.solution();
            EXPECT_LT(worstRelativeDifference(first, reference), 1e-9) << threads << " threads, " << npts << " points";
            ASSERT_EQ(system.solve(rhs), 0);
            EXPECT_EQ(system.solution(), first) << threads << " threads, " << npts << " points";
        }
    }
}

// Small blocks stay on one thread whatever the run's thread count.
TEST(SolverBlockTridiagonal, SmallBlocksAreNotShared) {
    EXPECT_EQ(blockTridiagonalTeam(100, 10, 8), 1);
    EXPECT_EQ(blockTridiagonalTeam(100, sharedBlock, 8), 8);
    EXPECT_EQ(blockTridiagonalTeam(1, sharedBlock, 8), 1);
    EXPECT_EQ(blockTridiagonalTeam(100, sharedBlock, 0), 1);
}

// Rows of every point scaled by powers of two from 2^-60 to 2^60 (exact, so the
// solution is that of the unscaled system), and the 1e20 row of the two-point case
// above placed at the end of the top sweep, across the separator and in the bottom
// sweep: on every team the scaling recovers what raw pivoting loses.
TEST(SolverBlockTridiagonal, TeamsScaleRows) {
    std::mt19937 random(3);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    const double rows[4][4] = {{2.0, 1e20, 0.0, 0.0}, {1.0, 1.0, 1.0, 0.0}, {0.0, 1.0, 3.0, 1.0}, {0.0, 0.0, 1.0, 2.0}};
    for (int threads : {1, 2, 4}) {
        BlockSystem system(6, sharedBlock, threads);
        for (size_t j = 0; j < system.n; ++j)
            for (size_t i = 0; i < system.n; ++i) system.at(i, j) = system.inBlocks(i, j) ? entry(random) : 0.0;
        std::vector<double> rhs(system.n);
        for (double& r : rhs) r = entry(random);
        const std::vector<double> reference = system.denseSolution(rhs);
        for (size_t i = 0; i < system.n; ++i) {
            const double factor = std::ldexp(1.0, exponent(random));
            for (size_t j = 0; j < system.n; ++j) system.at(i, j) *= factor;
            rhs[i] *= factor;
        }
        ASSERT_EQ(system.solve(rhs), 0) << threads;
        EXPECT_LT(worstRelativeDifference(system.solution(), reference), 1e-9) << threads;

        // The separator of six points is point 3.
        for (size_t p : {2, 3, 4}) {
            system.embedTwoPoints(rows, p);
            const std::vector<double> ones(system.n, 1.0);
            const std::vector<double> onesRhs = system.product(ones);
            ASSERT_EQ(system.solve(onesRhs), 0) << threads << " threads, points " << p;
            EXPECT_LT(worstRelativeDifference(system.solution(), ones), 1e-12) << threads << " threads, points " << p;
        }
    }
}

// A zero row or column of the whole matrix at one point makes that point's reduced
// diagonal block singular in whichever sweep reaches it, the separator included: a
// recoverable failure with a column of that point as last flag. A matrix whose
// diagonal blocks are all regular but whose whole is singular fails at one of the two
// points involved. Seven points: sweeps of three points meet at point 3.
TEST(SolverBlockTridiagonal, TeamsReportSingularBlocks) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> entry(-1.0, 1.0);
    const size_t npts = 7;
    for (int threads : {1, 2, 4}) {
        for (size_t q : {0, 1, 3, 5, 6}) {
            for (bool column : {false, true}) {
                BlockSystem system(npts, sharedBlock, threads);
                for (size_t j = 0; j < system.n; ++j)
                    for (size_t i = 0; i < system.n; ++i)
                        system.at(i, j) = system.inBlocks(i, j) ? entry(random) + (i == j ? 4.0 : 0.0) : 0.0;
                const size_t zero = q * sharedBlock + 5;
                for (size_t k = 0; k < system.n; ++k) (column ? system.at(k, zero) : system.at(zero, k)) = 0.0;
                ASSERT_EQ(SUNLinSolInitialize(system.solver), 0);
                system.load();
                EXPECT_GT(SUNLinSolSetup(system.solver, system.A), 0) << threads << " threads, point " << q;
                const sunindextype flag = SUNLinSolLastFlag(system.solver);
                EXPECT_GT(flag, sunindextype(q * sharedBlock)) << threads << " threads, point " << q;
                EXPECT_LE(flag, sunindextype((q + 1) * sharedBlock)) << threads << " threads, point " << q;
            }
        }
        // Rows of point p + 1 summing to a row of point p, both blocks regular.
        const double rows[4][4] = {{1, 0, 0, 0}, {0, 1, 1, 1}, {0, 1, 1, 0}, {0, 0, 0, 1}};
        for (size_t p : {2, 3}) {
            BlockSystem system(npts, sharedBlock, threads);
            system.embedTwoPoints(rows, p);
            system.load();
            EXPECT_GT(SUNLinSolSetup(system.solver, system.A), 0) << threads << " threads, points " << p;
            const sunindextype flag = SUNLinSolLastFlag(system.solver);
            EXPECT_GT(flag, sunindextype(p * sharedBlock)) << threads << " threads, points " << p;
            EXPECT_LE(flag, sunindextype((p + 2) * sharedBlock)) << threads << " threads, points " << p;
        }
    }
}

}  // namespace
