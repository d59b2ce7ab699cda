// The integrator's vector kernels against the vector library's own OpenMP operations:
// the same quantities computed by two independent implementations, on vectors with the
// zeros, signs and constraint codes the special cases turn on.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <nvector/nvector_openmp.h>
#include <sundials/sundials_context.h>

#include "integratorVectors.h"

namespace {

// 1001 is no multiple of 2, 4 or 8, so a kernel working in blocks of those sizes also has a
// remainder to handle.
constexpr sunindextype length = 1001;

// Copies of a pair hold the same two vectors, so writing through one copy shows in the others.
struct VectorPair {
    N_Vector ours, library;
};

class IntegratorVectors : public ::testing::Test {
protected:
    // Every vector is created in this context, so it has to outlive them all.
    SUNContext context = nullptr;
    std::vector<VectorPair> pairs;
    // The fixture is built afresh for each test, so the sequence restarts from this seed whatever
    // ran before.
    std::mt19937 random{20261221};

    void SetUp() override { SUNContext_Create(nullptr, &context); }
    // The vectors go first, then their context. Tests must not destroy a pair they got from make,
    // or it would be freed twice here.
    void TearDown() override {
        for (VectorPair& p : pairs) {
            N_VDestroy(p.ours);
            N_VDestroy(p.library);
        }
        SUNContext_Free(&context);
    }
    // Random entries, with zeros about one in ten, the same in both vectors. Ours is a
    // clone of a vector given the kernels, as the integrator's own vectors are.
    VectorPair make(double low, double high, bool zeros = true) {
        N_Vector model = N_VNew_OpenMP(length, 1, context);
        useIntegratorKernels(model);
        VectorPair p{N_VClone(model), N_VNew_OpenMP(length, 1, context)};
        N_VDestroy(model);
        std::uniform_real_distribution<double> value(low, high);
        for (sunindextype i = 0; i < length; ++i) {
            // The zeros fall on entries 3, 13, up to 993 in every vector made this way, so they
            // coincide across vectors. The value is drawn once and stored twice; two draws would
            // differ.
            const double v = zeros && i % 10 == 3 ? 0.0 : value(random);
            N_VGetArrayPointer(p.ours)[i] = v;
            N_VGetArrayPointer(p.library)[i] = v;
        }
        pairs.push_back(p);
        return p;
    }
    VectorPair constraintCodes() {
        // The random values are overwritten; make serves to allocate the pair and register it for
        // TearDown.
        VectorPair p = make(0.0, 1.0);
        const double codes[5] = {-2.0, -1.0, 0.0, 1.0, 2.0};
        for (sunindextype i = 0; i < length; ++i) {
            N_VGetArrayPointer(p.ours)[i] = codes[i % 5];
            N_VGetArrayPointer(p.library)[i] = codes[i % 5];
        }
        return p;
    }
    static void expectSame(const VectorPair& p) {
        for (sunindextype i = 0; i < length; ++i) {
            const double a = N_VGetArrayPointer(p.ours)[i], b = N_VGetArrayPointer(p.library)[i];
            // The tolerance is relative to the library's value: 2.0 allows 2e-14, and 0.0 allows
            // nothing, so zeros must match exactly.
            ASSERT_NEAR(a, b, 1e-14 * std::fabs(b)) << "entry " << i;
        }
    }
};

TEST_F(IntegratorVectors, ElementwiseOperationsMatchTheLibrary) {
    const VectorPair x = make(-3.0, 3.0), y = make(-2.0, 5.0), z = make(0.0, 1.0);
    N_VLinearSum(0.7, x.ours, -1.3, y.ours, z.ours);
    N_VLinearSum(0.7, x.library, -1.3, y.library, z.library);
    expectSame(z);
    N_VLinearSum(1.0, x.ours, 1.0, z.ours, z.ours);  // in place
    N_VLinearSum(1.0, x.library, 1.0, z.library, z.library);
    expectSame(z);
    N_VProd(x.ours, y.ours, z.ours);
    N_VProd(x.library, y.library, z.library);
    expectSame(z);
    N_VScale(-4.5, x.ours, z.ours);
    N_VScale(-4.5, x.library, z.library);
    expectSame(z);
    N_VAbs(x.ours, z.ours);
    N_VAbs(x.library, z.library);
    expectSame(z);
    N_VAddConst(x.ours, 2.5, z.ours);
    N_VAddConst(x.library, 2.5, z.library);
    expectSame(z);
    N_VCompare(1.5, x.ours, z.ours);
    N_VCompare(1.5, x.library, z.library);
    expectSame(z);
    N_VConst(0.25, z.ours);
    N_VConst(0.25, z.library);
    expectSame(z);
    // No zeros here, because these entries are divisors below.
    const VectorPair positive = make(0.5, 4.0, false);
    N_VDiv(x.ours, positive.ours, z.ours);
    N_VDiv(x.library, positive.library, z.library);
    expectSame(z);
    // z keeps these inverses for the inverse test below. Where x is zero, as at entry 3, z must
    // afterwards still hold the inverse of positive.
    N_VInv(positive.ours, z.ours);
    N_VInv(positive.library, z.library);
    expectSame(z);
    // x has zeros: the test fails and leaves their entries alone.
    EXPECT_EQ(N_VInvTest(x.ours, z.ours), N_VInvTest(x.library, z.library));
    // Repeating the call is harmless: nonzero entries get the same inverses again and the others
    // stay untouched.
    EXPECT_EQ(N_VInvTest(x.ours, z.ours), SUNFALSE);
    expectSame(z);
}

TEST_F(IntegratorVectors, ReductionsMatchTheLibrary) {
    const VectorPair x = make(-3.0, 3.0), w = make(1e3, 1e6), id = make(-1.0, 1.0);
    EXPECT_NEAR(N_VWrmsNorm(x.ours, w.ours), N_VWrmsNorm(x.library, w.library),
                1e-14 * N_VWrmsNorm(x.library, w.library));
    // Only entries with a positive id count towards the sum, while the mean is still taken over
    // the full length.
    EXPECT_NEAR(N_VWrmsNormMask(x.ours, w.ours, id.ours), N_VWrmsNormMask(x.library, w.library, id.library),
                1e-14 * N_VWrmsNormMask(x.library, w.library, id.library));
    // Maximum and minimum pick an existing entry without accumulating rounding, so exact equality
    // is required.
    EXPECT_EQ(N_VMaxNorm(x.ours), N_VMaxNorm(x.library));
    EXPECT_EQ(N_VMin(x.ours), N_VMin(x.library));
    EXPECT_EQ(N_VMinQuotient(w.ours, x.ours), N_VMinQuotient(w.library, x.library));
    // Only zero denominators: the largest double.
    const VectorPair zero = make(0.0, 0.0);
    EXPECT_EQ(N_VMinQuotient(w.ours, zero.ours), N_VMinQuotient(w.library, zero.library));
}

TEST_F(IntegratorVectors, ConstraintMaskMatchesTheLibrary) {
    const VectorPair codes = constraintCodes(), x = make(-1.0, 1.0), mask = make(0.0, 1.0);
    // The mask starts out random, so an entry that a kernel failed to write would show up as a
    // difference.
    EXPECT_EQ(N_VConstrMask(codes.ours, x.ours, mask.ours), N_VConstrMask(codes.library, x.library, mask.library));
    expectSame(mask);
    // Every entry within its constraint: nothing is flagged.
    for (sunindextype i = 0; i < length; ++i) {
        const double c = N_VGetArrayPointer(codes.ours)[i];
        // Half a unit on the side of the code's sign meets both the strict codes (2, -2) and the
        // others (1, -1). Code 0 constrains nothing.
        const double v = c > 0.0 ? 0.5 : c < 0.0 ? -0.5 : 0.0;
        N_VGetArrayPointer(x.ours)[i] = v;
        N_VGetArrayPointer(x.library)[i] = v;
    }
    EXPECT_EQ(N_VConstrMask(codes.ours, x.ours, mask.ours), SUNTRUE);
    EXPECT_EQ(N_VConstrMask(codes.library, x.library, mask.library), SUNTRUE);
    expectSame(mask);
}

TEST_F(IntegratorVectors, FusedOperationsMatchTheLibrary) {
    const VectorPair a = make(-1.0, 1.0), b = make(-2.0, 2.0), c = make(-3.0, 3.0), z = make(0.0, 1.0);
    realtype weights[3] = {0.5, -1.25, 2.0};
    N_Vector ours[3] = {a.ours, b.ours, c.ours}, library[3] = {a.library, b.library, c.library};
    ASSERT_EQ(N_VLinearCombination(3, weights, ours, z.ours), 0);
    // Called by name because OpenMP vectors have fused operations off by default, and the generic
    // call would fall back to separate linear sums.
    ASSERT_EQ(N_VLinearCombination_OpenMP(3, weights, library, z.library), 0);
    expectSame(z);
    // In place, the target among the terms.
    N_Vector oursInPlace[2] = {z.ours, a.ours}, libraryInPlace[2] = {z.library, a.library};
    // Gives z = 0.5 z - 1.25 a, so the old z must be read before it is overwritten.
    ASSERT_EQ(N_VLinearCombination(2, weights, oursInPlace, z.ours), 0);
    ASSERT_EQ(N_VLinearCombination_OpenMP(2, weights, libraryInPlace, z.library), 0);
    expectSame(z);
    N_Vector oursOut[2] = {b.ours, c.ours}, libraryOut[2] = {b.library, c.library};
    // Adds 0.5 a to b and -1.25 a to c, overwriting both: a = 0.4 and b = 1 give b = 1.2. This
    // comes last because the steps above need b and c unchanged.
    ASSERT_EQ(N_VScaleAddMulti(2, weights, a.ours, oursOut, oursOut), 0);
    ASSERT_EQ(N_VScaleAddMulti_OpenMP(2, weights, a.library, libraryOut, libraryOut), 0);
    expectSame(b);
    expectSame(c);
}

}  // namespace
